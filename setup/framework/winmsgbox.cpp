// Message boxes by text or string number, with the application title.
#include "framework/winsupport.h"

#include "framework/winmsgbox.h"

#include "framework/busywait.h"
#include "framework/winapp.h"
#include "framework/winres.h"

namespace {

// Without an application object (test programs): no owner, the title
// from the resources.
int ShowMessageBox(LPCSTR pszText, UINT nType, UINT nIDPrompt)
{
    // A box answers only what comes after it appears: a key pressed while
    // setup worked must not choose a button of a question not yet seen.
    AfxDiscardInput();
    CWinApp* pApp = AfxGetApp();
    if (pApp)
        return pApp->DoMessageBox(pszText, nType | MB_SETFOREGROUND, nIDPrompt);
    return MessageBoxA(nullptr, pszText, AfxLoadString(AFX_IDS_APP_TITLE), nType | MB_SETFOREGROUND);
}

} // namespace

int AfxMessageBox(LPCSTR pszText, UINT nType)
{
    return ShowMessageBox(pszText, nType, 0);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType)
{
    return ShowMessageBox(AfxLoadString(nIDPrompt), nType, nIDPrompt);
}

void AfxReportException(const CException& e)
{
    AfxMessageBox(e.GetErrorMessage(), MB_OK | MB_ICONSTOP);
}
