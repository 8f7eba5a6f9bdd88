#ifndef SETUP_WIZARD_WIZARDDIALOG_H
#define SETUP_WIZARD_WIZARDDIALOG_H

#include "framework/winsupport.h"

#include <vector>

#include "framework/dialog.h"
#include "wizard/wizardpage.h"

// Button ids of a wizard frame's template.
const UINT ID_WIZBACK = 12323;
const UINT ID_WIZNEXT = 12324;
const UINT ID_WIZFINISH = 12325;

// The wizard frame: a modal dialog with Back, Next, Cancel and Finish that
// shows one page at a time where its placeholder control lies. Pages are
// shown in the order they were added; the frame never deletes them, so
// whoever created them destroys them after the frame. DoModal ends with
// ID_WIZFINISH when the user finished the wizard.
class CWizardDialog : public CDialog {
public:
    CWizardDialog(UINT nIDTemplate, CWnd* pParentWnd);

    // Appends the page and gives it the id; before the dialog runs.
    void AddPage(CWizardPage* pPage, UINT nPageId);
    void SetPageFrameId(UINT nId) { m_nPageFrameId = nId; }

    CWizardPage* GetFirstPage() const;
    CWizardPage* GetLastPage() const;
    // The first page of the list marked active, or null.
    CWizardPage* GetActivePage() const;
    // The first page of the list with that id, or null.
    CWizardPage* FindPage(UINT nPageId) const;

    // Creates the page's window when it has none, hides the active page,
    // places the page on the placeholder, shows and paints it, calls its
    // OnSetActive and marks it active. FALSE when a step fails; the page
    // shown before then stays shown.
    BOOL ShowPage(CWizardPage* pPage);
    // FALSE when the active page refuses to be left.
    BOOL HideActivePage();
    // FALSE when the page refuses to be left; TRUE also without a window.
    BOOL DestroyPage(CWizardPage* pPage);
    BOOL ShowFirstPage();

    // Missing buttons are left alone. The default button is Next, or
    // Finish when Next is disabled and Finish is not.
    void EnableBack(BOOL bEnable);
    void EnableNext(BOOL bEnable);
    void EnableFinish(BOOL bEnable);

protected:
    // Shows the first page; FALSE, as the page has the focus.
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG& msg) override;
    BOOL OnCommand(UINT nID, UINT nNotifyCode) override;
    // Ends the wizard unless a created page refuses.
    void OnCancel() override;
    // Destroys every page's window.
    void OnDestroy() override;

    void OnBack();
    void OnNext();
    void OnFinish();

private:
    void EnableButton(UINT nID, BOOL bEnable);
    void UpdateDefaultButton();
    HWND GetDefaultButton() const;
    BOOL IsReadOnlyMultiLineEdit(HWND hWnd) const;
    // As Enter does: the default button, when it is enabled.
    void PressDefaultButton();
    // The first enabled, visible tab stop of the page, in template order.
    void FocusFirstControl(CWizardPage* pPage);
    // As the dialog manager moves the focus; a null or disabled window is
    // left alone.
    void FocusControl(HWND hWnd);
    // The focus is on an enabled, visible control of the frame that takes
    // keys (no static text or picture).
    BOOL HasUsableFocus() const;
    // The page next to pPage in the list (nStep -1 or +1), or null.
    CWizardPage* Neighbour(const CWizardPage* pPage, int nStep) const;
    // The page a hook's answer leads to; null to stay.
    CWizardPage* Target(const CWizardPage* pActive, int nAnswer, int nStep) const;

    std::vector<CWizardPage*> m_pages;
    UINT m_nPageFrameId = 0;
};

#endif
