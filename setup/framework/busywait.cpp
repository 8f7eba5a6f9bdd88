// Waiting on the interface thread while its windows go on painting and user input is dropped.
#include "framework/winsupport.h"

#include "framework/busywait.h"

namespace {

bool IsNonClientMouseMessage(UINT nMsg)
{
    return nMsg >= WM_NCMOUSEMOVE && nMsg <= WM_NCXBUTTONDBLCLK;
}

// Keyboard and mouse input but moving the pointer over a frame and
// pressing on its caption, which moves the window and nothing else.
bool IsDiscardedInput(const MSG& msg)
{
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
        return true;
    if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST)
        return true;
    if (IsNonClientMouseMessage(msg.message)) {
        if (msg.message == WM_NCMOUSEMOVE)
            return false;
        return !((msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCLBUTTONUP) &&
                 msg.wParam == HTCAPTION);
    }
    return false;
}

void DiscardRange(UINT nFirst, UINT nLast)
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, nFirst, nLast, PM_REMOVE | PM_NOYIELD)) {
    }
}

} // namespace

void AfxBusyWait(DWORD dwMilliseconds)
{
    const DWORD dwStart = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Not ours to take: the loop that owns the thread ends on it.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            if (!IsDiscardedInput(msg))
                ::DispatchMessageA(&msg);
        }
        const DWORD dwElapsed = ::GetTickCount() - dwStart;
        if (dwElapsed >= dwMilliseconds)
            return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, dwMilliseconds - dwElapsed, QS_ALLINPUT);
    }
}

void AfxDiscardInput()
{
    DiscardRange(WM_KEYFIRST, WM_KEYLAST);
    DiscardRange(WM_MOUSEFIRST, WM_MOUSELAST);
    DiscardRange(WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK);
}
