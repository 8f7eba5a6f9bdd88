#include "framework/winsupport.h"

#include "framework/winmsgbox.h"

#include "framework/winapp.h"
#include "framework/winres.h"

namespace {

CString Caption()
{
    const CWinApp* pApp = AfxGetApp();
    return pApp ? pApp->GetAppName() : AfxLoadString(AFX_IDS_APP_TITLE);
}

HWND Owner()
{
    const CWnd* pMainWnd = AfxGetMainWnd();
    return pMainWnd && pMainWnd->IsWindow() ? pMainWnd->GetSafeHwnd() : nullptr;
}

} // namespace

int AfxMessageBox(LPCSTR pszText, UINT nType)
{
    return MessageBoxA(Owner(), pszText, Caption(), nType | MB_SETFOREGROUND);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType)
{
    return AfxMessageBox(AfxLoadString(nIDPrompt), nType);
}

void AfxReportException(const CException& e)
{
    AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONSTOP);
}
