#ifndef SETUP_WIZARD_WELCOMEPAGE_H
#define SETUP_WIZARD_WELCOMEPAGE_H

#include "framework/cstring.h"
#include "framework/gdi.h"
#include "wizard/wizardpage.h"

// First page: greeting and licence agreement. Next is enabled only while
// "I Accept the Agreement" is selected.
class CWelcomePage : public CWizardPage {
public:
    CWelcomePage();

    void OnSetActive() override;

    CStatic m_wndTitle;
    // Shown read-only; set by the driver before the wizard runs.
    CString m_strLicense;
    CBitmap m_bmpLarge;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT nID, UINT nNotifyCode) override;

private:
    void OnAgreementChoice();
};

#endif
