// CInstaller, the driver of a run: setup information, system checks, then the wizard or the
// unattended install.
#include "framework/winsupport.h"

#include "app/installer.h"

#include <algorithm>
#include <string>

#include "app/checks.h"
#include "core/installscope.h"
#include "core/macros.h"
#include "engine/installed.h"
#include "engine/scope.h"
#include "engine/sequence.h"
#include "engine/systemfolders.h"
#include "engine/target.h"
#include "framework/winapp.h"
#include "framework/winmsgbox.h"
#include "framework/winres.h"
#include "res/resource.h"
#include "wizard/installingpage.h"
#include "wizard/locationpage.h"
#include "wizard/messageboxes.h"
#include "wizard/progresscontrols.h"
#include "wizard/progresswindow.h"
#include "wizard/setupwizard.h"
#include "wizard/welcomepage.h"

namespace {

// Makes a window the application's main window for the object's lifetime,
// so that message boxes and the folder browser are owned by it and no
// pointer to it is left behind.
class CMainWindowScope {
public:
    explicit CMainWindowScope(CWnd* pWnd) : m_pApp(AfxGetApp())
    {
        if (m_pApp)
            m_pApp->m_pMainWnd = pWnd;
    }
    ~CMainWindowScope()
    {
        if (m_pApp)
            m_pApp->m_pMainWnd = nullptr;
    }
    CMainWindowScope(const CMainWindowScope&) = delete;
    CMainWindowScope& operator=(const CMainWindowScope&) = delete;

private:
    CWinApp* m_pApp;
};

} // namespace

CInstaller::CInstaller()
{
    ReadWindowsVersion(m_session.GetSetupInfo());
}

BOOL CInstaller::Run()
{
    CSetupInfo& info = m_session.GetSetupInfo();
    CInstallPackage& package = m_session.GetPackage();
    if (!package.LoadSetupInfo(info)) {
        AfxMessageBox(IDS_SETUPINFO_LOAD_FAILED, MB_OK | MB_ICONSTOP);
        m_nExitCode = EXIT_FAILED;
        return FALSE;
    }
    m_nExitCode = ClaimSingleRun();
    if (m_nExitCode != EXIT_INSTALLED)
        return FALSE;
    BuildTargetFolders(info);
    // The payload is staged in the folder of this run, not the shared one.
    info.SetTempDir(package.GetTempFolder());
    m_nExitCode = ChooseScope();
    if (m_nExitCode != EXIT_INSTALLED)
        return FALSE;
    m_nExitCode = CheckInstalledVersion();
    if (m_nExitCode != EXIT_INSTALLED)
        return FALSE;
    m_nExitCode = m_options.Unattended() ? CheckSystemUnattended() : CheckSystemAsked();
    if (m_nExitCode != EXIT_INSTALLED)
        return FALSE;
    BOOL bDone = FALSE;
    m_nExitCode = m_options.Unattended() ? RunUnattended(bDone) : RunWizard(bDone);
    return bDone;
}

void CInstaller::SetOptions(const SetupOptions& options, const CInstallLog* pLog)
{
    m_options = options;
    m_session.SetLog(pLog);
    m_session.GetRestartPlan().SetNoRestart(options.bNoRestart);
}

// Two setups of the product at once would write the same files and keys
// and count the shared ones twice: the second brings the first to the
// front (unless nothing is to be shown) and ends as cancelled.
int CInstaller::ClaimSingleRun()
{
    std::string strName = "Setup of " + std::string(m_session.GetSetupInfo().GetProductName());
    std::replace(strName.begin(), strName.end(), '\\', '/');
    switch (m_instance.ClaimName(strName.c_str())) {
    case CSingleInstance::CLAIM_OTHER_RUNS:
        m_session.Log("Another setup of the product is running");
        if (!m_options.bVerySilent)
            m_instance.ActivateOther();
        return EXIT_CANCELLED;
    case CSingleInstance::CLAIM_UNGUARDED:
        m_session.Log("Another program holds the name that keeps two setups apart; this one "
                      "runs without that guard");
        break;
    case CSingleInstance::CLAIM_FIRST:
        break;
    }
    return EXIT_INSTALLED;
}

// The switches, else the rights decide (the 95 family has none to lack).
// A package that writes the machine's keys beyond those HKCU mirrors
// cannot be installed for one user: /CURRENTUSER is refused, and a user
// without rights meets the machine-wide checks as before.
int CInstaller::ChooseScope()
{
    CSetupInfo& info = m_session.GetSetupInfo();
    const bool bAdministrator = !info.IsWindowsNT() || IsAdministrator();
    CString strDir = m_options.strDir.c_str();
    EnsureTrailingBackslash(strDir);
    const bool bDirOutsideUserFolders =
        !FolderFitsScope(std::string(strDir), InstallScope::PerUser, UserOwnFolders());
    InstallScope scope = ChooseInstallScope(m_options, bAdministrator, bDirOutsideUserFolders);
    std::string strBlocking;
    if (scope == InstallScope::PerUser && !PackageAllowsPerUser(info, strBlocking)) {
        m_session.Log("The package cannot be installed for one user: it writes " +
                      CString(strBlocking.c_str()));
        if (m_options.bCurrentUser)
            return EXIT_REFUSED;
        scope = InstallScope::PerMachine;
    }
    if (scope == InstallScope::PerUser)
        ApplyPerUserScope(info);
    m_session.SetScope(scope);
    m_session.Log(scope == InstallScope::PerUser ? "Install scope: the current user"
                                                 : "Install scope: all users");
    return EXIT_INSTALLED;
}

// An older setup over a newer install would take back newer files and
// leave two entries whose uninstalls remove each other's product. The same
// version is installed again where it is, counting its shared files once.
int CInstaller::CheckInstalledVersion()
{
    const CSetupInfo& info = m_session.GetSetupInfo();
    const InstallScope scope = m_session.GetScope();
    // Each scope has its own entry and files; the other one's stays as it is.
    const InstalledProduct other = FindInstalledProduct(info, OtherScopeRoot(scope));
    if (other.version != NOT_INSTALLED)
        m_session.Log(CString(scope == InstallScope::PerUser ? "Installed for all users"
                                                             : "Installed for the current user") +
                      " as well: version " + other.strVersionText + " in " +
                      other.strInstallFolder + ", left alone");
    const InstalledProduct installed = FindInstalledProduct(info, ScopeRoot(scope));
    if (installed.version == NEWER_INSTALLED) {
        m_session.Log("Installed already: version " + installed.strVersionText);
        CString strText;
        AfxFormatString2(strText, IDS_NEWER_VERSION_INSTALLED, info.GetProductName(),
                         installed.strVersionText);
        AfxMessageBox(strText, MB_OK | MB_ICONSTOP);
        return EXIT_REFUSED;
    }
    if (installed.version == SAME_INSTALLED) {
        m_session.Log("Installed already, reinstalled: " + installed.strInstallFolder);
        m_session.SetReinstall(TRUE);
        m_strInstalledFolder = installed.strInstallFolder;
    }
    return EXIT_INSTALLED;
}

int CInstaller::CheckSystemAsked()
{
    const CSetupInfo& info = m_session.GetSetupInfo();
    if (CheckSystem(info, m_session.GetScope()))
        return EXIT_INSTALLED;
    return IsWindowsSupported(info) ? EXIT_CANCELLED : EXIT_REFUSED;
}

// Message 1 as the wizard asks it (answered Yes when boxes are suppressed);
// without administrator rights on the NT family an unattended install for
// all users is refused rather than left to fail half-way, and message 17
// is not asked.
int CInstaller::CheckSystemUnattended()
{
    const CSetupInfo& info = m_session.GetSetupInfo();
    if (!IsWindowsSupported(info)) {
        AfxMessageBox(IDS_WINDOWS_TOO_OLD, MB_OK | MB_ICONSTOP);
        m_session.Log("System check: this version of Windows is not supported");
        return EXIT_REFUSED;
    }
    if (m_session.GetScope() == InstallScope::PerMachine && info.IsWindowsNT() &&
        !IsAdministrator()) {
        m_session.Log("System check: no administrator rights");
        return EXIT_REFUSED;
    }
    return AfxMessageBox(ConfirmInstallText(info), MB_YESNO | MB_ICONQUESTION) == IDYES
               ? EXIT_INSTALLED
               : EXIT_CANCELLED;
}

int CInstaller::RunWizard(BOOL& bFinished)
{
    CSetupWizard wizard;
    const CMainWindowScope mainWindow(&wizard);
    // Destroyed in the reverse order: the pages before the frame.
    CInstallingPage installingPage;
    CWelcomePage welcomePage;
    CLocationPage locationPage;
    wizard.AddPage(&welcomePage, IDD_WELCOME);
    wizard.AddPage(&locationPage, IDD_LOCATION);
    wizard.AddPage(&installingPage, IDD_INSTALLING);
    m_session.GetPackage().LoadLicenceText(welcomePage.m_strLicense);
    locationPage.Propose(ProposeTarget(m_session.GetSetupInfo(), m_options, m_strInstalledFolder,
                                       m_session.GetScope()));
    locationPage.m_pSession = &m_session;
    installingPage.m_pSession = &m_session;
    bFinished = wizard.DoModal() == ID_WIZFINISH;
    // Once the sequence has run, its outcome counts however the frame closed.
    const int nInstallResult = installingPage.GetInstallResult();
    return nInstallResult >= 0 ? nInstallResult : EXIT_CANCELLED;
}

// The location page's checks on the proposed folders, then the install
// sequence on the progress window (/SILENT) or on nothing (/VERYSILENT).
int CInstaller::RunUnattended(BOOL& bInstalled)
{
    InstallTarget target = ProposeTarget(m_session.GetSetupInfo(), m_options,
                                         m_strInstalledFolder, m_session.GetScope());
    m_session.Log("Install folder: " + target.strInstallFolder);
    if (target.bInstallShortcuts)
        m_session.Log("Shortcut folder: " + target.strShortcutFolder);
    CMessageBoxes boxes;
    switch (AcceptTarget(m_session, target, boxes)) {
    case TARGET_ACCEPTED:
        break;
    case TARGET_DECLINED:
        return EXIT_CANCELLED;
    default:
        return EXIT_FAILED;
    }

    CProgressWindow window;
    const CMainWindowScope mainWindow(&window);
    int nResult = EXIT_FAILED;
    if (!m_options.bVerySilent && window.Open()) {
        CProgressControls controls(window);
        nResult = InstallAndReport(m_session, &controls, boxes);
    } else {
        nResult = InstallAndReport(m_session, nullptr, boxes);
    }
    bInstalled = TRUE;
    return nResult;
}
