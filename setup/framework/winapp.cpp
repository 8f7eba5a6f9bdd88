// CWinApp, the application object of a dialog-only program, and the entry into it.
#include "framework/winsupport.h"

#include "framework/winapp.h"

#include <algorithm>

#include "framework/winres.h"

namespace {

CWinApp* g_pApp = nullptr;

// The owner of the message box about to open on this thread; the box is
// centred on it when the box activates (the system centres it on the
// screen).
HWND g_hBoxOwner = nullptr;
HHOOK g_hBoxHook = nullptr;

// The work area of the monitor that shows hWnd. The monitor functions came
// with Windows 98 and 2000; before them there is one screen, whose work
// area the system tells.
RECT WorkAreaOf(HWND hWnd)
{
    const auto pfnMonitorFromWindow =
        AfxImportedDllFunction<decltype(::MonitorFromWindow)>("user32.dll", "MonitorFromWindow");
    const auto pfnGetMonitorInfo =
        AfxImportedDllFunction<decltype(::GetMonitorInfoA)>("user32.dll", "GetMonitorInfoA");
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (pfnMonitorFromWindow && pfnGetMonitorInfo &&
        pfnGetMonitorInfo(pfnMonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor))
        return monitor.rcWork;
    RECT rcWork{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcWork, 0);
    return rcWork;
}

LRESULT CALLBACK CentreBoxOnOwner(int nCode, WPARAM wParam, LPARAM lParam)
{
    const HHOOK hHook = g_hBoxHook;
    if (nCode == HCBT_ACTIVATE && g_hBoxOwner) {
        const HWND hBox = reinterpret_cast<HWND>(wParam);
        RECT rcOwner{}, rcBox{};
        ::GetWindowRect(g_hBoxOwner, &rcOwner);
        ::GetWindowRect(hBox, &rcBox);
        const int cx = rcBox.right - rcBox.left;
        const int cy = rcBox.bottom - rcBox.top;
        const RECT rcWork = WorkAreaOf(g_hBoxOwner);
        int x = (rcOwner.left + rcOwner.right - cx) / 2;
        int y = (rcOwner.top + rcOwner.bottom - cy) / 2;
        // Kept on the screen, the top left corner first.
        x = std::max(std::min(x, static_cast<int>(rcWork.right) - cx), static_cast<int>(rcWork.left));
        y = std::max(std::min(y, static_cast<int>(rcWork.bottom) - cy), static_cast<int>(rcWork.top));
        ::SetWindowPos(hBox, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // Once per box.
        g_hBoxOwner = nullptr;
    }
    return ::CallNextHookEx(hHook, nCode, wParam, lParam);
}

} // namespace

CWinApp::CWinApp(LPCSTR pszAppName)
    : m_strAppName(pszAppName ? pszAppName : "")
{
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return FALSE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::DoMessageBox(LPCSTR pszText, UINT nType, UINT)
{
    const HWND hOwner = m_pMainWnd && m_pMainWnd->IsWindow() ? m_pMainWnd->GetSafeHwnd() : nullptr;
    if (!hOwner || !::IsWindowVisible(hOwner))
        return MessageBoxA(hOwner, pszText, m_strAppName, nType);
    const HWND hPreviousOwner = g_hBoxOwner;
    const HHOOK hPreviousHook = g_hBoxHook;
    g_hBoxOwner = hOwner;
    g_hBoxHook = ::SetWindowsHookExA(WH_CBT, &CentreBoxOnOwner, nullptr, ::GetCurrentThreadId());
    const int nResult = MessageBoxA(hOwner, pszText, m_strAppName, nType);
    if (g_hBoxHook)
        ::UnhookWindowsHookEx(g_hBoxHook);
    g_hBoxHook = hPreviousHook;
    g_hBoxOwner = hPreviousOwner;
    return nResult;
}

void CWinApp::AttachInstance(HINSTANCE hInstance)
{
    m_hInstance = hInstance;
    if (m_strAppName.IsEmpty())
        m_strAppName = AfxLoadString(AFX_IDS_APP_TITLE);
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

int AfxWinMain(HINSTANCE hInstance)
{
    CWinApp* pApp = AfxGetApp();
    if (!pApp)
        return -1;
    pApp->AttachInstance(hInstance);
    pApp->InitInstance();
    return pApp->ExitInstance();
}
