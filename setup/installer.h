#ifndef SETUP_INSTALLER_H
#define SETUP_INSTALLER_H

#include "framework/winsupport.h"

#include "cmdline.h"
#include "contract.h"
#include "engine/installlog.h"
#include "framework/object.h"
#include "framework/tempfolder.h"
#include "framework/wnd.h"
#include "package.h"
#include "setupinfo.h"

// Base of the one installer object of a setup run: holds the accessor
// through which every resource of the package is read, and whether a file
// replacement waits for the next Windows start.
class CInstallerBase : public CObject {
public:
    // TRUE when the user went through the whole wizard to its end.
    virtual BOOL Run() = 0;

    BOOL IsRestartRequired() const { return m_bRestartRequired; }

protected:
    CPackageResource m_resource;
    // Raised by ReplaceAtRestart, never cleared.
    BOOL m_bRestartRequired = FALSE;
};

// The one installer of a setup run: the setup information and the
// operations on the package. The wizard's pages reach it through a
// non-owning pointer.
class CInstaller : public CInstallerBase {
public:
    // Reads the running Windows' version into the setup information.
    CInstaller();
    // Removes the run's temporary folder, on every way out of the run.
    ~CInstaller() override;

    // Loads the setup information (message 14 on failure), works out the
    // target folders, makes the system checks and runs the wizard, or with
    // /SILENT or /VERYSILENT the install sequence alone. TRUE when the
    // wizard ended with Finish or the unattended sequence ran to its end;
    // GetExitCode tells the outcome either way.
    BOOL Run() override;

    // The switches of the run, and the log every step is written to (not
    // owned; null for none). Before Run.
    void SetOptions(const SetupOptions& options, const CInstallLog* pLog);
    const SetupOptions& GetOptions() const { return m_options; }
    void Log(const CString& strLine) const;
    const CInstallLog* GetLog() const { return m_pLog; }
    // One of SetupExitCode, once Run has returned.
    int GetExitCode() const { return m_nExitCode; }
    // The install sequence's outcome: EXIT_INSTALLED, EXIT_FAILED or
    // EXIT_RESTART_NEEDED.
    void SetInstallResult(int nExitCode) { m_nInstallResult = nExitCode; }

    // What the location page proposes and an unattended install takes: the
    // /DIR folder or the product's folder below Program Files, the Start
    // menu's Programs, and the package's shortcut flag unless /NOSHORTCUTS.
    // Folders end in a backslash.
    CString ProposedInstallFolder() const;
    CString ProposedShortcutFolder() const;
    BOOL ProposedShortcuts() const;

    // Reads the package's setup information into m_setupInfo through a
    // temporary file that is gone again on every path. No message.
    BOOL LoadSetupInfo();

    // Extracts payload resource pszResourceName of type "Files" into
    // pszTargetPath and sets *pSize to its size. When the resource is
    // missing, FALSE and *pSize is untouched.
    BOOL ExtractPackageFile(LPCSTR pszResourceName, LPCSTR pszTargetPath, DWORD* pSize);

    // Extracts a resource into a new file named "Setup....tmp" in the run's
    // own temporary folder (made below the system's on first use) and names
    // it in strTempPath; the caller reads and deletes it. On failure (and on
    // an exception passing through) the temporary file is already deleted.
    BOOL ExtractToTempFile(LPCSTR pszName, LPCSTR pszType, CString& strTempPath);

    // Reads the licence text, every line ending in CR LF. Without a licence
    // resource strText stays as it is. Always TRUE.
    BOOL LoadLicenceText(CString& strText);

    // The install drive can hold the payload bound for it. No message: the
    // location page reports a refusal.
    BOOL CheckDiskSpace();

    CSetupInfo& GetSetupInfo() { return m_setupInfo; }

    // Progress of the install sequence (engine/sequence.cpp). Without an
    // attached bar or status line the calls do nothing and make no pauses.
    // The controls are not owned.
    void SetProgressCtrl(CWnd* pWnd) { m_pProgressCtrl = pWnd; }
    void SetStatusCtrl(CWnd* pWnd) { m_pStatusCtrl = pWnd; }
    void InitProgress();
    // Up to wCount single steps of 50 ms each, never past 100.
    void StepProgress(WORD wCount);
    void AdvanceProgressTo(WORD wTarget);
    void SetStatusText(LPCSTR pszText);
    WORD GetProgressPos() const { return m_wProgressPos; }

    // The three phases of the install sequence; each runs to its end and
    // is TRUE when everything it attempted succeeded.
    BOOL InstallFiles();
    BOOL UpdateRegistry();
    BOOL SaveUninstallData();
    // Forced reboot; on the NT family after enabling the shutdown
    // privilege. The run's temporary folder is removed first, as the
    // process ends with the system. TRUE when the system accepted the request.
    BOOL RestartWindows(BOOL bWindowsNT);

    // One file entry (engine/fileinstall.cpp): extraction, version-aware
    // copy, replacement at the next restart for a file in use. Shows its
    // own failure messages; on success the entry is bound to its folder.
    BOOL InstallFile(CSetupFile& file);
    // The copy step of InstallFile; one of the CR_ results.
    UINT CopyPackageFile(const CString& strTempName, const CString& strFileName,
                         const CString& strTempDir, const CString& strDestDir, DWORD dwNewSize);
    // Moves strSource beside strDest as strDest + ".new" (then strSource
    // names it; *pbMoved tells) and schedules it to replace strDest at the
    // next start. TRUE, with the restart flag raised, when scheduled. A
    // source that could not be moved is kept in the temporary folder until
    // the restart.
    BOOL ReplaceAtRestart(CString& strSource, const CString& strDest, BOOL* pbMoved);

    // Registry entries (engine/regentries.cpp). No messages.
    BOOL WriteRegEntry(const CSetupRegEntry& entry);
    BOOL RegisterAppPath(const CSetupFile& file);
    BOOL AddSharedDllRef(const CSetupFile& file);
    // The product's entry in the list of installed programs, with file as
    // its uninstall command.
    BOOL RegisterUninstaller(const CSetupFile& file);

    // The shortcut's link file in the shortcut folder (engine/shortcut.cpp);
    // its link path becomes the full path, also when the save fails.
    BOOL CreateShortcut(CSetupShortcut& shortcut);

private:
    // Run's steps after the setup information is loaded; each gives the
    // exit code, EXIT_INSTALLED from the checks meaning "go on".
    int CheckSystemAsked();
    int CheckSystemUnattended();
    int RunWizard(BOOL& bFinished);
    int RunUnattended();
    // Deletes the temporary folder, or, when a file in it waits for the
    // next start, schedules the folder's deletion after that replacement.
    void RemoveTempFolder();

    CSetupInfo m_setupInfo;
    CPrivateFolder m_tempFolder;
    // Progress points of the three phases; they add up to 100.
    WORD m_wFilesShare = 80;
    WORD m_wRegistryShare = 15;
    WORD m_wUninstallShare = 5;
    CWnd* m_pStatusCtrl = nullptr;
    CWnd* m_pProgressCtrl = nullptr;
    WORD m_wProgressPos = 0;
    SetupOptions m_options;
    const CInstallLog* m_pLog = nullptr;
    int m_nExitCode = EXIT_CANCELLED;
    // Negative until the install sequence has run.
    int m_nInstallResult = -1;
};

#endif
