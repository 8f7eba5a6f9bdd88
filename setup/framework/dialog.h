#ifndef SETUP_FRAMEWORK_DIALOG_H
#define SETUP_FRAMEWORK_DIALOG_H

#include "framework/winsupport.h"

#include <exception>

#include "framework/ddx.h"
#include "framework/wnd.h"

// A dialog built from a dialog template of the resource module, run
// modally (DoModal) or created modeless as a child or popup (Create).
//
// One static dialog procedure serves every dialog: it binds the object to
// its window at WM_INITDIALOG and hands each message to the virtual
// OnMessage, which routes to OnInitDialog, OnCommand (and from there to
// OnOK and OnCancel), OnCtlColor and OnDestroy. No exception leaves the
// procedure: one thrown by a handler ends the innermost modal dialog that
// the window belongs to, and that dialog's DoModal throws it again once
// its loop is over.
class CDialog : public CWnd {
public:
    CDialog(UINT nIDTemplate, CWnd* pParentWnd);
    // Destroys a window still open without calling its handlers.
    ~CDialog() override;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Creates the window, shows it and runs its message loop until
    // EndDialog; the result is EndDialog's, or -1 when the window could
    // not be created. Keyboard input goes first to the innermost dialog
    // around the focus, so a child dialog's Enter and Escape stay its own;
    // a child dialog with WS_EX_CONTROLPARENT is part of the dialog around
    // it, which takes its keys.
    virtual INT_PTR DoModal();
    // Creates the window modeless, as a child when the template says so;
    // it shows itself only when the template carries WS_VISIBLE.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd);
    void EndDialog(int nResult);

    // Data exchange: TRUE reads the controls into the members, FALSE shows
    // the members in the controls.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // The dialog object bound to a window, or null.
    static CDialog* FromHandle(HWND hWnd);

    // A keyboard message of a modal loop, offered before it is dispatched;
    // TRUE when it was handled. The dialog manager's keys by default.
    virtual BOOL PreTranslateMessage(MSG& msg);

protected:
    // Runs the data exchange into the controls; TRUE lets the system set
    // the focus.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(CDataExchange* pDX);
    // Reads the controls and ends the dialog with IDOK.
    virtual void OnOK();
    // Ends the dialog with IDCANCEL.
    virtual void OnCancel();
    // TRUE when the command was handled. IDOK and IDCANCEL go to OnOK and
    // OnCancel.
    virtual BOOL OnCommand(UINT nID, UINT nNotifyCode);
    // Colours of a control (nCtlColor is a CTLCOLOR_ kind); a null brush
    // leaves the system's colours.
    virtual HBRUSH OnCtlColor(HDC hDC, HWND hWndCtl, UINT nCtlColor);
    virtual void OnDestroy();
    // The dialog procedure's result for one message.
    virtual INT_PTR OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);
    void PassToModalLoop(std::exception_ptr pException);
    void RunModalLoop();

    BOOL m_bContinueModal = FALSE;
    INT_PTR m_nModalResult = -1;
    std::exception_ptr m_pPendingException;
};

#endif
