#include "framework/winsupport.h"

#include "engine/sequence.h"

#include <commctrl.h>

#include "cmdline.h"
#include "contract.h"
#include "framework/winmsgbox.h"
#include "installer.h"
#include "macros.h"
#include "res/resource.h"
#include "wizard/wizarddialog.h"

namespace {

const WORD PROGRESS_END = 100;
const DWORD STEP_PAUSE_MS = 50;

const char STATUS_COPYING_FILES[] = "Copying Files...";
const char STATUS_COPYING[] = "Copying ";
const char STATUS_FINISHED[] = "Finished.";

// The actions that follow a successful install, in the order of the flags
// 0x04, 0x01, 0x20, 0x08, 0x10; each runs whatever the others gave.
BOOL RunFileActions(CInstaller& installer, CSetupFile& file)
{
    const CSetupInfo& info = installer.GetSetupInfo();
    const DWORD dwFlags = file.GetFlags();
    BOOL bResult = TRUE;
    if ((dwFlags & FF_APPPATH) && !installer.RegisterAppPath(file))
        bResult = FALSE;
    if ((dwFlags & FF_SHARED) && !installer.AddSharedDllRef(file))
        bResult = FALSE;
    if ((dwFlags & FF_UNINSTALLER) && !installer.RegisterUninstaller(file))
        bResult = FALSE;
    if (info.GetInstallShortcuts() && (dwFlags & FF_SHORTCUT)) {
        const BOOL bCreated = installer.CreateShortcut(file.GetShortcut());
        installer.Log("Shortcut " + file.GetShortcut().GetLinkPath() + ": " +
                      (bCreated ? "created" : "failed"));
        if (!bCreated)
            bResult = FALSE;
    }
    if (dwFlags & FF_REGISTRY) {
        ExpandRegistryMacros(file);
        for (DWORD i = 0; i < file.GetRegEntryCount(); ++i)
            if (!installer.WriteRegEntry(file.GetRegEntry(i)))
                bResult = FALSE;
    }
    return bResult;
}

// Message 6 and what follows from its answer; under /NORESTART message 7
// at once.
void OfferRestart(CInstaller& installer)
{
    if (installer.GetOptions().bNoRestart ||
        AfxMessageBox(IDS_ASK_RESTART, MB_YESNO | MB_ICONQUESTION) != IDYES) {
        AfxMessageBox(IDS_RESTART_LATER, MB_OK | MB_ICONINFORMATION);
        return;
    }
    installer.Log("Restart of Windows requested");
    if (!installer.RestartWindows(installer.GetSetupInfo().IsWindowsNT()))
        AfxMessageBox(IDS_RESTART_FAILED, MB_OK | MB_ICONERROR);
}

} // namespace

void ResetProgressBar(CWnd& bar)
{
    bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_END));
    bar.SendMessage(PBM_SETSTEP, 1);
    bar.SendMessage(PBM_SETPOS, 0);
}

WORD StepProgressBar(CWnd& bar, WORD wPos, WORD wCount)
{
    const WORD wLeft = wPos < PROGRESS_END ? static_cast<WORD>(PROGRESS_END - wPos) : 0;
    const WORD wSteps = wCount < wLeft ? wCount : wLeft;
    for (WORD i = 0; i < wSteps; ++i) {
        bar.SendMessage(PBM_STEPIT);
        ++wPos;
        Sleep(STEP_PAUSE_MS);
    }
    return wPos;
}

BOOL InstallPackageFiles(CInstaller& installer, WORD wShare)
{
    CSetupInfo& info = installer.GetSetupInfo();
    const DWORD nFiles = info.GetFileCount();
    if (nFiles == 0) {
        installer.StepProgress(wShare);
        return TRUE;
    }
    installer.SetStatusText(STATUS_COPYING_FILES);
    const WORD wPerFile = static_cast<WORD>(wShare / nFiles);
    BOOL bResult = TRUE;
    for (DWORD i = 0; i < nFiles; ++i) {
        CSetupFile& file = info.GetFile(i);
        if (file.GetFlags() & FF_REMOVEONLY) {
            file.SetFolder(info.GetInstallLocation());
        } else {
            installer.SetStatusText(CString(STATUS_COPYING) + file.GetFileName());
            if (!installer.InstallFile(file) || !RunFileActions(installer, file))
                bResult = FALSE;
        }
        installer.StepProgress(wPerFile);
    }
    return bResult;
}

int InstallAndReport(CInstaller& installer, CWnd* pProgress, CWnd* pStatus)
{
    installer.SetProgressCtrl(pProgress);
    installer.SetStatusCtrl(pStatus);
    installer.InitProgress();

    BOOL bOk = TRUE;
    if (!installer.InstallFiles())
        bOk = FALSE;
    if (!installer.UpdateRegistry())
        bOk = FALSE;
    if (!installer.SaveUninstallData())
        bOk = FALSE;
    installer.AdvanceProgressTo(PROGRESS_END);
    installer.SetStatusText(STATUS_FINISHED);
    // The controls belong to the caller; no pointer to them is kept.
    installer.SetProgressCtrl(nullptr);
    installer.SetStatusCtrl(nullptr);

    if (!bOk) {
        AfxMessageBox(IDS_INSTALL_FAILED, MB_OK | MB_ICONERROR);
        return EXIT_FAILED;
    }
    if (!installer.IsRestartRequired()) {
        AfxMessageBox(IDS_INSTALL_SUCCEEDED, MB_OK | MB_ICONINFORMATION);
        return EXIT_INSTALLED;
    }
    OfferRestart(installer);
    return EXIT_RESTART_NEEDED;
}

void RunInstallSequence(CInstaller& installer, CWizardDialog& wizard, CWnd& progress, CWnd& status)
{
    wizard.EnableBack(FALSE);
    wizard.EnableNext(FALSE);
    wizard.EnableFinish(FALSE);
    wizard.GetDlgItem(IDCANCEL).EnableWindow(FALSE);
    installer.SetInstallResult(InstallAndReport(installer, &progress, &status));
    wizard.EnableFinish(TRUE);
}
