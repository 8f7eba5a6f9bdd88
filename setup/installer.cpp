#include "framework/winsupport.h"

#include "installer.h"

#include <new>

#include <shlobj.h>

#include "checks.h"
#include "folders.h"
#include "engine/diskspace.h"
#include "engine/fileinstall.h"
#include "engine/regentries.h"
#include "engine/restart.h"
#include "engine/sequence.h"
#include "engine/shortcut.h"
#include "engine/uninstalldata.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/winapp.h"
#include "framework/winmsgbox.h"
#include "framework/winres.h"
#include "macros.h"
#include "res/resource.h"
#include "wizard/installingpage.h"
#include "wizard/locationpage.h"
#include "wizard/progresswindow.h"
#include "wizard/setupwizard.h"
#include "wizard/welcomepage.h"

namespace {

const char TEMP_FILE_PREFIX[] = "Setup";

// Shorter texts cannot name a folder (the location page's own limit).
const int MIN_FOLDER_LENGTH = 3;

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
    ReadWindowsVersion(m_setupInfo);
}

CInstaller::~CInstaller()
{
    RemoveTempFolder();
}

BOOL CInstaller::Run()
{
    if (!LoadSetupInfo()) {
        AfxMessageBox(IDS_SETUPINFO_LOAD_FAILED, MB_OK | MB_ICONSTOP);
        m_nExitCode = EXIT_FAILED;
        return FALSE;
    }
    BuildTargetFolders(m_setupInfo);
    // The payload is staged in the folder of this run, not the shared one.
    m_setupInfo.SetTempDir(m_tempFolder.GetPath());
    m_nExitCode = m_options.Unattended() ? CheckSystemUnattended() : CheckSystemAsked();
    if (m_nExitCode != EXIT_INSTALLED)
        return FALSE;
    if (m_options.Unattended()) {
        m_nExitCode = RunUnattended();
        return m_nInstallResult >= 0;
    }
    BOOL bFinished = FALSE;
    m_nExitCode = RunWizard(bFinished);
    return bFinished;
}

void CInstaller::SetOptions(const SetupOptions& options, const CInstallLog* pLog)
{
    m_options = options;
    m_pLog = pLog;
}

void CInstaller::Log(const CString& strLine) const
{
    if (m_pLog)
        m_pLog->Write(strLine);
}

CString CInstaller::ProposedInstallFolder() const
{
    CString strFolder = m_options.strDir.empty()
                            ? m_setupInfo.GetProgramFilesDir() + m_setupInfo.GetFolderName()
                            : CString(m_options.strDir.c_str());
    EnsureTrailingBackslash(strFolder);
    return strFolder;
}

CString CInstaller::ProposedShortcutFolder() const
{
    CString strFolder = GetSpecialFolder(CSIDL_PROGRAMS);
    EnsureTrailingBackslash(strFolder);
    return strFolder;
}

BOOL CInstaller::ProposedShortcuts() const
{
    return m_setupInfo.GetInstallShortcuts() && !m_options.bNoShortcuts;
}

int CInstaller::CheckSystemAsked()
{
    if (CheckSystem(m_setupInfo))
        return EXIT_INSTALLED;
    return IsWindowsSupported(m_setupInfo) ? EXIT_CANCELLED : EXIT_REFUSED;
}

// Message 1 as the wizard asks it (answered Yes when boxes are suppressed);
// without administrator rights on the NT family an unattended install is
// refused rather than left to fail half-way, and message 17 is not asked.
int CInstaller::CheckSystemUnattended()
{
    if (!IsWindowsSupported(m_setupInfo)) {
        AfxMessageBox(IDS_WINDOWS_TOO_OLD, MB_OK | MB_ICONSTOP);
        Log("System check: this version of Windows is not supported");
        return EXIT_REFUSED;
    }
    if (m_setupInfo.IsWindowsNT() && !IsAdministrator()) {
        Log("System check: no administrator rights");
        return EXIT_REFUSED;
    }
    return AfxMessageBox(ConfirmInstallText(m_setupInfo), MB_YESNO | MB_ICONQUESTION) == IDYES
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
    LoadLicenceText(welcomePage.m_strLicense);
    installingPage.m_pInstaller = this;
    locationPage.m_pInstaller = this;
    bFinished = wizard.DoModal() == ID_WIZFINISH;
    // Once the sequence has run, its outcome counts however the frame closed.
    return m_nInstallResult >= 0 ? m_nInstallResult : EXIT_CANCELLED;
}

// The location page's checks on the proposed folders, then the install
// sequence on the progress window (/SILENT) or on nothing (/VERYSILENT).
int CInstaller::RunUnattended()
{
    m_setupInfo.SetInstallLocation(ProposedInstallFolder());
    m_setupInfo.SetShortcutFolder(ProposedShortcutFolder());
    m_setupInfo.SetInstallShortcuts(ProposedShortcuts());
    Log("Install folder: " + m_setupInfo.GetInstallLocation());
    if (m_setupInfo.GetInstallShortcuts()) {
        Log("Shortcut folder: " + m_setupInfo.GetShortcutFolder());
        if (m_setupInfo.GetShortcutFolder().GetLength() < MIN_FOLDER_LENGTH) {
            AfxMessageBox(IDS_SELECT_SHORTCUT_LOCATION, MB_OK | MB_ICONINFORMATION);
            return EXIT_FAILED;
        }
    }
    if (!CheckDiskSpace()) {
        AfxMessageBox(IDS_LOCATION_NO_SPACE, MB_OK | MB_ICONEXCLAMATION);
        return EXIT_FAILED;
    }
    BOOL bDeclined = FALSE;
    if (!CreateFolder(m_setupInfo.GetInstallLocation(), TRUE, &bDeclined))
        return bDeclined ? EXIT_CANCELLED : EXIT_FAILED;

    CProgressWindow window;
    const CMainWindowScope mainWindow(&window);
    if (!m_options.bVerySilent && window.Open()) {
        CWnd progress = window.GetDlgItem(IDC_PROGRESS);
        CWnd status = window.GetDlgItem(IDC_STATUS);
        m_nInstallResult = InstallAndReport(*this, &progress, &status);
    } else {
        m_nInstallResult = InstallAndReport(*this, nullptr, nullptr);
    }
    return m_nInstallResult;
}

BOOL CInstaller::LoadSetupInfo()
{
    CString strTempPath;
    if (!ExtractToTempFile(PACKAGE_SETUPINFO, PACKAGE_TYPE_INSTALL, strTempPath))
        return FALSE;
    CTempFileRemover remover(strTempPath);
    try {
        CFile file;
        if (!file.Open(strTempPath, CFile::modeRead | CFile::typeBinary))
            return FALSE;
        CArchive archive(&file, CArchive::load, CArchive::defaultBufferSize);
        m_setupInfo.Serialize(archive);
        archive.Close();
        file.Close();
    } catch (const CException&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CInstaller::ExtractPackageFile(LPCSTR pszResourceName, LPCSTR pszTargetPath, DWORD* pSize)
{
    if (!m_resource.Find(pszResourceName, PACKAGE_TYPE_FILES))
        return FALSE;
    m_resource.GetSize(pSize);
    const BOOL bExtracted = m_resource.ExtractToFile(pszTargetPath);
    m_resource.Release();
    return bExtracted;
}

BOOL CInstaller::ExtractToTempFile(LPCSTR pszName, LPCSTR pszType, CString& strTempPath)
{
    if (!m_tempFolder.Create())
        return FALSE;
    char szTempFile[MAX_PATH];
    if (GetTempFileNameA(m_tempFolder.GetPath(), TEMP_FILE_PREFIX, 0, szTempFile) == 0)
        return FALSE;
    strTempPath = szTempFile;
    CTempFileRemover remover(strTempPath);
    if (!m_resource.Find(pszName, pszType))
        return FALSE;
    const BOOL bExtracted = m_resource.ExtractToFile(strTempPath);
    m_resource.Release();
    if (!bExtracted)
        return FALSE;
    remover.Keep();
    return TRUE;
}

BOOL CInstaller::LoadLicenceText(CString& strText)
{
    CString strTempPath;
    if (!ExtractToTempFile(PACKAGE_LICENCE, PACKAGE_TYPE_INSTALL, strTempPath))
        return TRUE;
    CTempFileRemover remover(strTempPath);
    strText.Empty();
    CStdioFile file;
    if (file.Open(strTempPath, CFile::modeRead | CFile::typeText)) {
        CString strLine;
        while (file.ReadString(strLine)) {
            strText += strLine;
            strText += "\r\n";
        }
        file.Close();
    }
    return TRUE;
}

BOOL CInstaller::CheckDiskSpace()
{
    return HasSpaceForPackage(m_setupInfo, m_resource);
}

void CInstaller::InitProgress()
{
    m_wProgressPos = 0;
    if (m_pProgressCtrl)
        ResetProgressBar(*m_pProgressCtrl);
}

void CInstaller::StepProgress(WORD wCount)
{
    if (m_pProgressCtrl)
        m_wProgressPos = StepProgressBar(*m_pProgressCtrl, m_wProgressPos, wCount);
}

void CInstaller::AdvanceProgressTo(WORD wTarget)
{
    if (m_wProgressPos < wTarget)
        StepProgress(static_cast<WORD>(wTarget - m_wProgressPos));
}

void CInstaller::SetStatusText(LPCSTR pszText)
{
    if (m_pStatusCtrl)
        m_pStatusCtrl->SetWindowText(pszText);
}

BOOL CInstaller::InstallFiles()
{
    return InstallPackageFiles(*this, m_wFilesShare);
}

BOOL CInstaller::UpdateRegistry()
{
    return WritePackageEntries(*this, m_wRegistryShare);
}

BOOL CInstaller::SaveUninstallData()
{
    SetStatusText("Saving Uninstall Data...");
    const BOOL bResult = StoreUninstallData(m_setupInfo);
    Log("Uninstall data " + m_setupInfo.GetInstallLocation() + "uninstall.dat: " +
        (bResult ? "saved" : "failed"));
    StepProgress(m_wUninstallShare);
    return bResult;
}

BOOL CInstaller::RestartWindows(BOOL bWindowsNT)
{
    RemoveTempFolder();
    return RequestRestart(bWindowsNT);
}

void CInstaller::RemoveTempFolder()
{
    const CString strFolder = m_tempFolder.GetPath();
    if (!m_tempFolder.Remove())
        ScheduleRemoval(strFolder, m_setupInfo.IsWindowsNT());
}

BOOL CInstaller::InstallFile(CSetupFile& file)
{
    return InstallPackageFile(*this, file);
}

UINT CInstaller::CopyPackageFile(const CString& strTempName, const CString& strFileName,
                                 const CString& strTempDir, const CString& strDestDir,
                                 DWORD dwNewSize)
{
    return CopyWithVersionCheck(strTempName, strFileName, strTempDir, strDestDir, dwNewSize);
}

BOOL CInstaller::ReplaceAtRestart(CString& strSource, const CString& strDest, BOOL* pbMoved)
{
    const BOOL bScheduled = ScheduleReplacement(strSource, strDest, m_setupInfo.IsWindowsNT(), pbMoved);
    if (bScheduled)
        m_bRestartRequired = TRUE;
    if (bScheduled && !*pbMoved)
        m_tempFolder.Keep(strSource);
    return bScheduled;
}

BOOL CInstaller::WriteRegEntry(const CSetupRegEntry& entry)
{
    return WriteRegistryEntry(entry, m_pLog);
}

BOOL CInstaller::RegisterAppPath(const CSetupFile& file)
{
    return WriteAppPath(file, m_pLog);
}

BOOL CInstaller::AddSharedDllRef(const CSetupFile& file)
{
    return RaiseSharedDllCount(file, m_pLog);
}

BOOL CInstaller::RegisterUninstaller(const CSetupFile& file)
{
    return WriteUninstallEntry(m_setupInfo, file, PackageSizeKiB(m_setupInfo, m_resource), m_pLog);
}

BOOL CInstaller::CreateShortcut(CSetupShortcut& shortcut)
{
    return CreateShortcutIn(m_setupInfo.GetShortcutFolder(), shortcut);
}
