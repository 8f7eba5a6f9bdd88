#ifndef SETUP_WIZARD_INSTALLINGPAGE_H
#define SETUP_WIZARD_INSTALLINGPAGE_H

#include "framework/gdi.h"
#include "wizard/wizardpage.h"

class CInstallSession;

// Last page: progress bar and status line of the installation, which runs
// as soon as the page has been shown.
class CInstallingPage : public CWizardPage {
public:
    CInstallingPage();

    // The page is made once, right before it is first shown: the frame's
    // buttons go off then, so that none is seen enabled on the page.
    BOOL OnCreatePage() override;
    // The frame calls it once the page is painted.
    void OnSetActive() override;

    // The install sequence's exit code; negative until it has run.
    int GetInstallResult() const { return m_nInstallResult; }

    CStatic m_wndTitle;
    // Not owned; set by the driver before the wizard runs.
    CInstallSession* m_pSession = nullptr;
    CBitmap m_bmpLarge;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    void RunInstall();

    int m_nInstallResult = -1;
};

#endif
