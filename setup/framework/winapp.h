#ifndef SETUP_FRAMEWORK_WINAPP_H
#define SETUP_FRAMEWORK_WINAPP_H

#include "framework/winsupport.h"

#include "framework/cstring.h"
#include "framework/object.h"
#include "framework/wnd.h"

// String number of the application title, the caption of every message box.
const UINT AFX_IDS_APP_TITLE = 57344;

// The application object of a dialog-only program. Exactly one derived
// instance exists, built during static initialisation. The entry point
// (winmain.cpp) calls InitInstance and then ExitInstance; there is no
// message loop of the application's own, the dialogs run their own.
class CWinApp : public CObject {
public:
    // With no name the title is string AFX_IDS_APP_TITLE of the resources.
    explicit CWinApp(LPCSTR pszAppName = nullptr);
    ~CWinApp() override;

    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // The program's work. The result tells whether a message loop should
    // follow; dialog-only programs return FALSE.
    virtual BOOL InitInstance();
    // Last call before the process ends; its result is the exit code.
    virtual int ExitInstance();
    // Shows every message box of AfxMessageBox (nIDPrompt is the string
    // number, 0 for a text of its own): titled with the application name,
    // owned by the main window while it exists and centred on it while it
    // is shown. Programs that answer boxes by themselves override it.
    // Returns the button pressed.
    virtual int DoMessageBox(LPCSTR pszText, UINT nType, UINT nIDPrompt);

    CString GetAppName() const { return m_strAppName; }
    HINSTANCE GetInstanceHandle() const { return m_hInstance; }

    // Called by the entry point before InitInstance.
    void AttachInstance(HINSTANCE hInstance);

    // The window that owns the program's message boxes; not owned, null
    // while there is none.
    CWnd* m_pMainWnd = nullptr;

private:
    CString m_strAppName;
    HINSTANCE m_hInstance = nullptr;
};

// The one application object, or null in a program without one (tests).
CWinApp* AfxGetApp();

// The application's main window, or null.
CWnd* AfxGetMainWnd();

// Runs the application object; the result is the process exit code.
int AfxWinMain(HINSTANCE hInstance);

#endif
