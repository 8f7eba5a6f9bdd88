#include "framework/winsupport.h"

#include "engine/uninstalldata.h"

#include <vector>

#include "contract.h"
#include "engine/session.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/registry.h"
#include "framework/sha256.h"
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

BOOL StoreUninstallData(CSetupInfo& info, CString& strDigest)
{
    const CString strPath = UninstallDataPath(info);
    // The same bytes as the file gets, for their digest.
    CMemFile memory;
    {
        CArchive archive(&memory, CArchive::store, CArchive::defaultBufferSize);
        info.Serialize(archive);
        archive.Close();
    }
    const std::vector<BYTE>& bytes = memory.GetData();
    strDigest = Sha256Hex(bytes.data(), bytes.size()).c_str();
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
    CString strDigest;
    BOOL bResult = StoreUninstallData(info, strDigest);
    session.Log("Uninstall data " + UninstallDataPath(info) + ": " + (bResult ? "saved" : "failed"));
    // The entry lies where only administrators write, the data file maybe
    // not: the uninstaller trusts the file only as far as this digest.
    CRegistryKey key;
    if (bResult && key.Open(HKEY_LOCAL_MACHINE, info.GetUninstallKey(), FALSE, KEY_SET_VALUE)) {
        bResult = key.SetString(UNINSTALL_DATA_DIGEST_VALUE, strDigest);
        key.Close();
    }
    progress.Step(wShare);
    return bResult;
}
