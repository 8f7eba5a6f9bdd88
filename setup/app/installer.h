#ifndef SETUP_APP_INSTALLER_H
#define SETUP_APP_INSTALLER_H

#include "framework/winsupport.h"

#include "core/cmdline.h"
#include "core/contract.h"
#include "engine/session.h"
#include "framework/singleinstance.h"

class CInstallLog;

// The driver of a setup run: it loads the setup information, makes the
// system checks and takes the install session through the wizard, or with
// /SILENT or /VERYSILENT through the unattended run.
class CInstaller {
public:
    // Reads the running Windows' version into the session's setup
    // information.
    CInstaller();
    CInstaller(const CInstaller&) = delete;
    CInstaller& operator=(const CInstaller&) = delete;

    // Loads the setup information (message 14 on failure), ends at once
    // when another setup of the product runs (bringing that one to the
    // front), works out the target folders and the install scope, refuses
    // to go back from a newer version installed in that scope
    // (message 21), makes the system checks and runs the wizard, or with
    // /SILENT or /VERYSILENT the install sequence alone. TRUE when the
    // wizard ended with Finish or the unattended sequence ran to its end;
    // GetExitCode tells the outcome either way.
    BOOL Run();

    // The switches of the run, and the log every step is written to (not
    // owned; null for none). Before Run.
    void SetOptions(const SetupOptions& options, const CInstallLog* pLog);
    // One of SetupExitCode, once Run has returned.
    int GetExitCode() const { return m_nExitCode; }

private:
    // Run's steps after the setup information is loaded; each gives the
    // exit code, EXIT_INSTALLED from the checks meaning "go on".
    int ClaimSingleRun();
    int ChooseScope();
    int CheckInstalledVersion();
    int CheckSystemAsked();
    int CheckSystemUnattended();
    int RunWizard(BOOL& bFinished);
    int RunUnattended(BOOL& bInstalled);

    CInstallSession m_session;
    SetupOptions m_options;
    // Held for the whole run.
    CSingleInstance m_instance;
    // The folder of the same version installed already; empty for none.
    CString m_strInstalledFolder;
    int m_nExitCode = EXIT_CANCELLED;
};

#endif
