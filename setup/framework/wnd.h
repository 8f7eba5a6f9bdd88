#ifndef SETUP_FRAMEWORK_WND_H
#define SETUP_FRAMEWORK_WND_H

#include "framework/winsupport.h"

#include "framework/cstring.h"
#include "framework/object.h"

// A window as the code sees it: a handle and thin wrappers of the calls
// made on it. The object does not own the window; copying copies the
// handle, and destroying the object leaves the window alone.
class CWnd : public CObject {
public:
    CWnd() = default;
    explicit CWnd(HWND hWnd) : m_hWnd(hWnd) {}
    CWnd(const CWnd&) = default;
    CWnd& operator=(const CWnd&) = default;

    HWND GetSafeHwnd() const { return m_hWnd; }
    void Attach(HWND hWnd) { m_hWnd = hWnd; }
    HWND Detach();

    BOOL IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL DestroyWindow() { return ::DestroyWindow(m_hWnd); }

    void SetWindowText(LPCSTR pszText) { ::SetWindowTextA(m_hWnd, pszText); }
    // The whole text, however long.
    CString GetWindowText() const;

    void SetFont(HFONT hFont, BOOL bRedraw = TRUE);

    LRESULT SendMessage(UINT nMsg, WPARAM wParam = 0, LPARAM lParam = 0) const
    {
        return ::SendMessageA(m_hWnd, nMsg, wParam, lParam);
    }

    // The child control nID, or a window with no handle when there is none.
    CWnd GetDlgItem(int nID) const { return CWnd(::GetDlgItem(m_hWnd, nID)); }
    void CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck);
    UINT IsDlgButtonChecked(int nID) const { return ::IsDlgButtonChecked(m_hWnd, nID); }

    void GetWindowRect(RECT* pRect) const { ::GetWindowRect(m_hWnd, pRect); }
    // Converts a rectangle from screen to this window's client coordinates.
    void ScreenToClient(RECT* pRect) const;
    BOOL SetWindowPos(HWND hInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
    {
        return ::SetWindowPos(m_hWnd, hInsertAfter, x, y, cx, cy, nFlags);
    }
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }

    void ModifyStyleEx(DWORD dwRemove, DWORD dwAdd);

    HWND m_hWnd = nullptr;
};

// A static control; its image can be replaced.
class CStatic : public CWnd {
public:
    // Shows hBitmap and returns the image shown before (not deleted).
    HBITMAP SetBitmap(HBITMAP hBitmap);
};

#endif
