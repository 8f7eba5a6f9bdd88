#ifndef SETUP_FRAMEWORK_GDI_H
#define SETUP_FRAMEWORK_GDI_H

#include "framework/winsupport.h"

#include "framework/object.h"

// Sole owner of one GDI object, deleted with the owner. Empty until one of
// the Create or Load calls of the derived classes succeeds.
class CGdiObject : public CObject {
public:
    CGdiObject() = default;
    ~CGdiObject() override { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    // Deletes the object held, if any; TRUE when one was deleted.
    BOOL DeleteObject();

protected:
    // Takes hObject (null for a failed creation) in place of the one held.
    BOOL Attach(HGDIOBJ hObject);

    HGDIOBJ m_hObject = nullptr;
};

class CFont : public CGdiObject {
public:
    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                    BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                    BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                    BYTE nPitchAndFamily, LPCSTR pszFacename);
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBrush : public CGdiObject {
public:
    BOOL CreateSolidBrush(COLORREF crColor);
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CBitmap : public CGdiObject {
public:
    // Bitmap resource nIDResource of the resource module.
    BOOL LoadBitmap(UINT nIDResource);
    // A bitmap of cx by cy pixels in the format of hDC's device.
    BOOL CreateCompatibleBitmap(HDC hDC, int cx, int cy);
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

#endif
