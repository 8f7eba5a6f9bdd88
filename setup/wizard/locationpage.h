#ifndef SETUP_WIZARD_LOCATIONPAGE_H
#define SETUP_WIZARD_LOCATIONPAGE_H

#include "framework/cstring.h"
#include "framework/gdi.h"
#include "wizard/wizardpage.h"

class CInstaller;

// Second page: the install folder and, if shortcuts are wanted, their
// folder. Next checks the choices, writes them into the setup information,
// checks the free space and creates the install folder.
class CLocationPage : public CWizardPage {
public:
    CLocationPage();

    void OnSetActive() override;
    int OnWizardNext() override;

    CStatic m_wndTitle;
    CString m_strInstallFolder;
    CString m_strShortcutFolder;
    int m_bInstallShortcuts = 1;
    // Not owned; set by the driver before the wizard runs.
    CInstaller* m_pInstaller = nullptr;
    CBitmap m_bmpLarge;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT nID, UINT nNotifyCode) override;

private:
    void OnInstallShortcuts();
    void OnBrowseInstallFolder();
    void OnBrowseShortcutFolder();
    // Box 1022 and its Browse button follow the check box.
    void EnableShortcutFolder();
};

#endif
