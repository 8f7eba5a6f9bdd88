#ifndef SETUP_WIZARD_INSTALLINGPAGE_H
#define SETUP_WIZARD_INSTALLINGPAGE_H

#include "framework/gdi.h"
#include "wizard/wizardpage.h"

class CInstaller;

// Last page: progress bar and status line of the installation, which runs
// as soon as the page has been shown.
class CInstallingPage : public CWizardPage {
public:
    CInstallingPage();

    // The frame calls it once the page is painted.
    void OnSetActive() override;

    CStatic m_wndTitle;
    // Not owned; set by the driver before the wizard runs.
    CInstaller* m_pInstaller = nullptr;
    CBitmap m_bmpLarge;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

private:
    void RunInstall();
};

#endif
