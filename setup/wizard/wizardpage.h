#ifndef SETUP_WIZARD_WIZARDPAGE_H
#define SETUP_WIZARD_WIZARDPAGE_H

#include "framework/winsupport.h"

#include "framework/dialog.h"
#include "framework/gdi.h"
#include "framework/wnd.h"

class CWizardDialog;

// A page of the wizard: a child dialog that the frame creates the first
// time it is shown and keeps, hidden, when the user moves on. It carries
// the common look (bold title font, white background with black text) and
// the eight hooks through which the frame asks it what to do.
class CWizardPage : public CDialog {
public:
    explicit CWizardPage(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // The hooks, called by the frame (the defaults in brackets):
    // OnCreatePage: once, after the window was created; FALSE makes the
    //   showing fail [TRUE].
    // OnDestroyPage: right before the window is destroyed [nothing].
    // OnKillActive: before the page is hidden or destroyed, and on the
    //   active page at Finish; FALSE keeps things as they are [TRUE].
    // OnSetActive: after the page was placed, shown and painted, before it
    //   is marked active [nothing].
    // OnQueryCancel: on Cancel, for every created page; FALSE keeps the
    //   wizard open [TRUE].
    // OnWizardBack, OnWizardNext: 0 moves to the previous or next page of
    //   the list, -1 stays, any other value moves to the page with that
    //   id [0].
    // OnWizardFinish: on Finish, for every created page; FALSE keeps the
    //   wizard open [TRUE].
    virtual BOOL OnCreatePage();
    virtual void OnDestroyPage();
    virtual BOOL OnKillActive();
    virtual void OnSetActive();
    virtual BOOL OnQueryCancel();
    virtual int OnWizardBack();
    virtual int OnWizardNext();
    virtual BOOL OnWizardFinish();

    UINT GetPageId() const { return m_nPageId; }
    BOOL IsCreated() const { return m_bCreated; }

protected:
    // Data exchange into the controls, then the title font and the white
    // brush. Concrete pages call it first from their own OnInitDialog.
    BOOL OnInitDialog() override;
    INT_PTR OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    // Enter and Escape on a page do nothing: they never end the wizard.
    void OnOK() override;
    void OnCancel() override;
    // Black text on white for the page and all of its controls.
    HBRUSH OnCtlColor(HDC hDC, HWND hWndCtl, UINT nCtlColor) override;

    // Steps every concrete page takes in its OnInitDialog: the title label
    // gets the title font, and on displays of 120 logical pixels per inch
    // and more the picture control shows the page's large picture. Either
    // picture is then fitted to the page's picture column, which the
    // dialog font's size decides, so that it never reaches into the text.
    void SetTitleFont(CStatic& wndTitle);
    void ShowLargePictureOnLargeFonts(CBitmap& bmpLarge, UINT nIDLarge);

    CFont m_fontTitle;
    CBrush m_brushBack;
    // The picture as shown, fitted to the column; empty when the chosen
    // picture has the column's size already.
    CBitmap m_bmpPicture;
    // The frame that created the window; null before.
    CWizardDialog* m_pWizard = nullptr;

private:
    friend class CWizardDialog;

    void FitPictureToColumn(CStatic& picture);

    BOOL m_bCreated = FALSE;
    BOOL m_bActive = FALSE;
    // The page's identity for navigation and the number of its template.
    UINT m_nPageId;
};

#endif
