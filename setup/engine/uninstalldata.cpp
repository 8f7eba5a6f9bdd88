#include "framework/winsupport.h"

#include "engine/uninstalldata.h"

#include "framework/archive.h"
#include "framework/file.h"
#include "framework/winmsgbox.h"
#include "setupinfo.h"

namespace {

const char UNINSTALL_DATA_NAME[] = "uninstall.dat";

} // namespace

BOOL StoreUninstallData(CSetupInfo& info)
{
    const CString strPath = info.GetInstallLocation() + UNINSTALL_DATA_NAME;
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
