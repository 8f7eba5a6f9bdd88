#ifndef SETUP_ENGINE_SESSION_H
#define SETUP_ENGINE_SESSION_H

#include "framework/winsupport.h"

#include <vector>

#include "core/installscope.h"
#include "core/setupinfo.h"
#include "engine/package.h"
#include "engine/progress.h"
#include "engine/restart.h"
#include "framework/cstring.h"

class CInstallLog;

// What one installation works on, and every step of the engine takes: the
// setup information, the package it comes from, the log, the progress
// shown and the restart the installation leaves waiting. The driver makes
// one per run; the wizard's pages and the unattended run reach it by
// reference.
class CInstallSession {
public:
    CInstallSession() = default;
    // The run's temporary folder goes, or is scheduled to go after the
    // replacements that wait for the next start.
    ~CInstallSession();
    CInstallSession(const CInstallSession&) = delete;
    CInstallSession& operator=(const CInstallSession&) = delete;

    CSetupInfo& GetSetupInfo() { return m_info; }
    const CSetupInfo& GetSetupInfo() const { return m_info; }
    CInstallPackage& GetPackage() { return m_package; }
    CProgress& GetProgress() { return m_progress; }
    CRestartPlan& GetRestartPlan() { return m_restart; }
    // The folders the installation created, parents first (fileinstall.h).
    std::vector<CString>& GetCreatedFolders() { return m_createdFolders; }
    const std::vector<CString>& GetCreatedFolders() const { return m_createdFolders; }

    // The log every step is written to; not owned, null for none.
    void SetLog(const CInstallLog* pLog) { m_pLog = pLog; }
    const CInstallLog* GetLog() const { return m_pLog; }
    void Log(const CString& strLine) const;

    // The same version of the product is installed already: its shared
    // files are counted, and the install counts them no second time.
    void SetReinstall(BOOL bReinstall) { m_bReinstall = bReinstall; }
    BOOL IsReinstall() const { return m_bReinstall; }

    // For every user (the default) or for the user who runs setup alone;
    // decided before the setup information is looked at for the install.
    void SetScope(InstallScope scope) { m_scope = scope; }
    InstallScope GetScope() const { return m_scope; }

private:
    CSetupInfo m_info;
    CInstallPackage m_package;
    CProgress m_progress;
    CRestartPlan m_restart;
    std::vector<CString> m_createdFolders;
    const CInstallLog* m_pLog = nullptr;
    BOOL m_bReinstall = FALSE;
    InstallScope m_scope = InstallScope::PerMachine;
};

#endif
