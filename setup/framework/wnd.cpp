// CWnd and the control wrappers: thin calls on a window handle.
#include "framework/winsupport.h"

#include "framework/wnd.h"

#include <vector>

HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    m_hWnd = nullptr;
    return hWnd;
}

CString CWnd::GetWindowText() const
{
    const int nLength = ::GetWindowTextLengthA(m_hWnd);
    if (nLength <= 0)
        return CString();
    // One extra char holds the terminating zero. The reported length can exceed the real text, so
    // the string is built from the count really copied.
    std::vector<char> buffer(static_cast<std::size_t>(nLength) + 1);
    const int nCopied = ::GetWindowTextA(m_hWnd, buffer.data(), nLength + 1);
    return CString(buffer.data(), nCopied > 0 ? nCopied : 0);
}

void CWnd::SetFont(HFONT hFont, BOOL bRedraw)
{
    // The control uses the font without owning it, so hFont must stay valid while the control
    // shows it.
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(hFont), MAKELPARAM(bRedraw, 0));
}

void CWnd::CheckRadioButton(int nIDFirst, int nIDLast, int nIDCheck)
{
    ::CheckRadioButton(m_hWnd, nIDFirst, nIDLast, nIDCheck);
}

void CWnd::ScreenToClient(RECT* pRect) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(pRect), 2);
}

void CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd)
{
    // Removal comes before adding, so a bit named in both arguments ends up set.
    const LONG_PTR nStyle = ::GetWindowLongPtrA(m_hWnd, GWL_EXSTYLE);
    ::SetWindowLongPtrA(m_hWnd, GWL_EXSTYLE, (nStyle & ~static_cast<LONG_PTR>(dwRemove)) | dwAdd);
}

HBITMAP CStatic::SetBitmap(HBITMAP hBitmap)
{
    return reinterpret_cast<HBITMAP>(
        SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
}
