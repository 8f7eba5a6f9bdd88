#ifndef SETUP_WIZARD_LOCATIONPAGE_H
#define SETUP_WIZARD_LOCATIONPAGE_H

#include "framework/cstring.h"
#include "framework/gdi.h"
#include "wizard/wizardpage.h"

class CInstallSession;
struct InstallTarget;

// Second page: the install folder and, if shortcuts are wanted, their
// folder. Next checks the choices, writes them into the setup information,
// checks the free space and creates the install folder.
class CLocationPage : public CWizardPage {
public:
    CLocationPage();

    // What the page shows first; before the wizard runs. A target without
    // shortcuts (the package's or /NOSHORTCUTS) shows the check box
    // cleared, so the page says what will happen; the user may still turn
    // them on.
    void Propose(const InstallTarget& target);

    void OnSetActive() override;
    int OnWizardNext() override;

    CStatic m_wndTitle;
    CStatic m_wndScope;
    CString m_strInstallFolder;
    CString m_strShortcutFolder;
    int m_bInstallShortcuts = 1;
    // Not owned; set by the driver before the wizard runs.
    CInstallSession* m_pSession = nullptr;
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
    // A browsed install folder of the other scope is refused like one the
    // code page cannot hold; TRUE when strFolder may be shown.
    BOOL AcceptBrowsedFolder(const CString& strFolder);

    // The proposal as shown when its folder came from a /DIR name the
    // code page cannot hold; empty otherwise.
    CString m_strFolderNotAnsi;
};

#endif
