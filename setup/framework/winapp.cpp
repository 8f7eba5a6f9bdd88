#include "framework/winsupport.h"

#include "framework/winapp.h"

#include "framework/winres.h"

namespace {

CWinApp* g_pApp = nullptr;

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
    return MessageBoxA(hOwner, pszText, m_strAppName, nType);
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
