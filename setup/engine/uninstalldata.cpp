#include "framework/winsupport.h"

#include "engine/uninstalldata.h"

#include "engine/session.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/winmsgbox.h"
#include "setupinfo.h"

namespace {

const char UNINSTALL_DATA_NAME[] = "uninstall.dat";
const char STATUS_SAVING_UNINSTALL_DATA[] = "Saving Uninstall Data...";

} // namespace

CString UninstallDataPath(const CSetupInfo& info)
{
    return info.GetInstallLocation() + UNINSTALL_DATA_NAME;
}

BOOL StoreUninstallData(CSetupInfo& info)
{
    const CString strPath = UninstallDataPath(info);
    CFile file;
    if (!file.Open(strPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    BOOL bResult = TRUE;
    try {
        CArchive archive(&file, CArchive::store, CArchive::defaultBufferSize);
        info.Serialize(archive);
        archive.Close();
        file.Close();
    } catch (const CException& e) {
        AfxReportException(e);
        file.Abort();
        bResult = FALSE;
    }
    return bResult;
}

BOOL SaveUninstallData(CInstallSession& session, WORD wShare)
{
    CProgress& progress = session.GetProgress();
    progress.SetStatusText(STATUS_SAVING_UNINSTALL_DATA);
    CSetupInfo& info = session.GetSetupInfo();
    const BOOL bResult = StoreUninstallData(info);
    session.Log("Uninstall data " + UninstallDataPath(info) + ": " + (bResult ? "saved" : "failed"));
    progress.Step(wShare);
    return bResult;
}
