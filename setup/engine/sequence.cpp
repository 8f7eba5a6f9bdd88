// The install sequence: every file with its actions, then the registry and the uninstall data.
#include "framework/winsupport.h"

#include "engine/sequence.h"

#include "core/contract.h"
#include "core/macros.h"
#include "core/setupinfo.h"
#include "engine/diskspace.h"
#include "engine/fileinstall.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/regentries.h"
#include "engine/restart.h"
#include "engine/scope.h"
#include "engine/session.h"
#include "engine/shortcut.h"
#include "engine/uninstalldata.h"

namespace {

// Progress points of the three phases; they add up to PROGRESS_END.
const WORD FILES_SHARE = 80;
const WORD REGISTRY_SHARE = 15;
const WORD UNINSTALL_SHARE = 5;

const char STATUS_COPYING_FILES[] = "Copying Files...";
const char STATUS_COPYING[] = "Copying ";
const char STATUS_FINISHED[] = "Finished.";

// The actions that follow a successful install, in the order of the flags
// 0x04, 0x01, 0x20, 0x08, 0x10; each runs whatever the others gave.
BOOL RunFileActions(CInstallSession& session, CSetupFile& file)
{
    const CSetupInfo& info = session.GetSetupInfo();
    const CInstallLog* pLog = session.GetLog();
    const DWORD dwFlags = file.GetFlags();
    BOOL bResult = TRUE;
    const DWORD dwRoot = ScopeRootKey(session.GetScope());
    if ((dwFlags & FF_APPPATH) && !WriteAppPath(file, dwRoot, pLog))
        bResult = FALSE;
    if ((dwFlags & FF_SHARED) && !(session.IsReinstall() ? KeepSharedDllCounted(file, pLog)
                                                          : RaiseSharedDllCount(file, pLog)))
        bResult = FALSE;
    if ((dwFlags & FF_UNINSTALLER) &&
        !WriteUninstallEntry(info, file, UninstallDataPath(info),
                             PackageSizeKiB(info, session.GetPackage().GetResource()), dwRoot,
                             pLog))
        bResult = FALSE;
    if (info.GetInstallShortcuts() && (dwFlags & FF_SHORTCUT)) {
        const BOOL bCreated = CreateShortcutIn(info.GetShortcutFolder(), file.GetShortcut());
        session.Log("Shortcut " + file.GetShortcut().GetLinkPath() + ": " +
                    (bCreated ? "created" : "failed"));
        if (!bCreated)
            bResult = FALSE;
    }
    if (dwFlags & FF_REGISTRY) {
        ExpandRegistryMacros(file);
        for (DWORD i = 0; i < file.GetRegEntryCount(); ++i)
            if (!WriteRegistryEntry(file.GetRegEntry(i), pLog))
                bResult = FALSE;
    }
    return bResult;
}

// The restart question and what follows from its answer; under
// /NORESTART the advice to restart later at once. The run's temporary
// folder goes before the restart, as the process ends with the system.
void OfferRestart(CInstallSession& session, CMessageSink& messages)
{
    if (!session.GetRestartPlan().MayOffer() || !messages.Ask(SetupMessage::AskRestart)) {
        messages.Tell(SetupMessage::RestartLater);
        return;
    }
    session.Log("Restart of Windows requested");
    const BOOL bWindowsNT = session.GetSetupInfo().IsWindowsNT();
    session.GetPackage().RemoveTempFolder(bWindowsNT);
    if (!RequestRestart(bWindowsNT))
        messages.Tell(SetupMessage::RestartFailed);
}

} // namespace

BOOL InstallPackageFiles(CInstallSession& session, WORD wShare, CMessageSink& messages)
{
    CSetupInfo& info = session.GetSetupInfo();
    CProgress& progress = session.GetProgress();
    return progress.StepThrough(info.GetFileCount(), wShare, STATUS_COPYING_FILES, [&](DWORD i) {
        CSetupFile& file = info.GetFile(i);
        if (file.GetFlags() & FF_REMOVEONLY) {
            file.SetFolder(info.GetInstallLocation());
            return TRUE;
        }
        progress.SetStatusText(CString(STATUS_COPYING) + file.GetFileName());
        return InstallPackageFile(session, file, messages) && RunFileActions(session, file) ? TRUE
                                                                                            : FALSE;
    });
}

int InstallAndReport(CInstallSession& session, CProgressSink* pSink, CMessageSink& messages)
{
    CProgress& progress = session.GetProgress();
    progress.Attach(pSink);
    progress.Init();

    BOOL bOk = ProtectInstallFolder(session);
    if (!InstallPackageFiles(session, FILES_SHARE, messages))
        bOk = FALSE;
    if (!WritePackageEntries(session, REGISTRY_SHARE))
        bOk = FALSE;
    if (!SaveUninstallData(session, UNINSTALL_SHARE))
        bOk = FALSE;
    progress.AdvanceTo(PROGRESS_END);
    progress.SetStatusText(STATUS_FINISHED);
    // The sink belongs to the caller; no pointer to it is kept.
    progress.Attach(nullptr);

    if (!bOk) {
        messages.Tell(SetupMessage::InstallFailed);
        return EXIT_FAILED;
    }
    if (!session.GetRestartPlan().IsRequired()) {
        messages.Tell(SetupMessage::InstallSucceeded);
        return EXIT_INSTALLED;
    }
    OfferRestart(session, messages);
    return EXIT_RESTART_NEEDED;
}
