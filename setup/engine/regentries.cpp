// Registry entries of an install: the package's values, App Paths, SharedDLLs and the
// uninstall-list entry.
#include "framework/winsupport.h"

#include "engine/regentries.h"

#include <cstdlib>

#include "core/contract.h"
#include "core/setupinfo.h"
#include "core/setupnames.h"
#include "engine/installlog.h"
#include "engine/session.h"
#include "framework/registry.h"

#ifndef SETUP_HELP_LINK
#error "SETUP_HELP_LINK, the product's support address, is a build setting"
#endif

namespace {

const char STATUS_UPDATING_REGISTRY[] = "Updating Registry...";

// The root's name for the log; the stream holds the predefined handles.
LPCSTR RootName(DWORD dwRoot)
{
    const char* pszName = RootKeyName(dwRoot);
    return pszName ? pszName : "(unknown root)";
}

void LogValue(const CInstallLog* pLog, DWORD dwRoot, const CString& strKey, const CString& strName,
              const CString& strData, BOOL bResult)
{
    if (!pLog)
        return;
    pLog->Write(CString("Registry ") + RootName(dwRoot) + "\\" + strKey + " " +
                (strName.IsEmpty() ? CString("(default)") : strName) + " = " + strData + ": " +
                (bResult ? "written" : "failed"));
}

// The stream holds the predefined root as its handle value.
HKEY RootHandle(DWORD dwRoot)
{
    return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(dwRoot));
}

CString DecimalText(DWORD dw)
{
    char sz[16];
    wsprintfA(sz, "%lu", static_cast<unsigned long>(dw));
    return sz;
}

BOOL WriteScopeString(DWORD dwRoot, const CString& strKey, LPCSTR pszName,
                      const CString& strData, const CInstallLog* pLog)
{
    CSetupRegEntry entry;
    entry.SetRootKey(dwRoot);
    entry.SetKey(strKey);
    entry.SetValueName(pszName);
    entry.SetValueData(strData);
    return WriteRegistryEntry(entry, pLog);
}

BOOL WriteScopeDword(DWORD dwRoot, const CString& strKey, LPCSTR pszName, DWORD dwData,
                     const CInstallLog* pLog)
{
    CSetupRegEntry entry;
    entry.SetRootKey(dwRoot);
    entry.SetKey(strKey);
    entry.SetValueName(pszName);
    entry.SetDwordData(dwData);
    entry.SetValueType(RVT_DWORD);
    return WriteRegistryEntry(entry, pLog);
}

CString Quoted(const CString& strPath)
{
    return "\"" + strPath + "\"";
}

// The program the list shows the product's icon of: the first file
// registered under App Paths that is already in place.
CString DisplayIconOf(const CSetupInfo& info)
{
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        if ((file.GetFlags() & FF_APPPATH) && !file.GetFolder().IsEmpty())
            return file.GetFolder() + file.GetFileName() + ",0";
    }
    return CString();
}

} // namespace

BOOL WriteRegistryEntry(const CSetupRegEntry& entry, const CInstallLog* pLog)
{
    if (entry.GetFlags() & RF_UNINSTALLONLY)
        return TRUE;
    CRegistryKey key;
    const HKEY hRoot = RootHandle(entry.GetRootKey());
    BOOL bResult = FALSE;
    if (key.Open(hRoot, entry.GetKey(), TRUE)) {
        if (entry.GetValueType() == RVT_STRING)
            bResult = key.SetString(entry.GetValueName(), entry.GetValueData());
        else if (entry.GetValueType() == RVT_DWORD)
            bResult = key.SetDWORD(entry.GetValueName(), entry.GetDwordData());
        key.Close();
    }
    LogValue(pLog, entry.GetRootKey(), entry.GetKey(), entry.GetValueName(),
             entry.GetValueType() == RVT_DWORD ? DecimalText(entry.GetDwordData())
                                               : entry.GetValueData(),
             bResult);
    return bResult;
}

BOOL WriteAppPath(const CSetupFile& file, DWORD dwRoot, const CInstallLog* pLog)
{
    const CString strKey = CString(KEY_APP_PATHS) + "\\" + file.GetFileName();
    const BOOL bDefault =
        WriteScopeString(dwRoot, strKey, "", file.GetFolder() + file.GetFileName(), pLog);
    const BOOL bPath = WriteScopeString(dwRoot, strKey, "Path", file.GetFolder(), pLog);
    return bDefault && bPath;
}

namespace {

// The SharedDLLs count of the installed file, as fnCount makes it from the
// present one (0 when missing or not a DWORD).
BOOL SetSharedDllCount(const CSetupFile& file, DWORD (*fnCount)(DWORD), const CInstallLog* pLog)
{
    const CString strName = file.GetFolder() + file.GetFileName();
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, KEY_SHARED_DLLS, TRUE)) {
        LogValue(pLog, ROOT_LOCAL_MACHINE, KEY_SHARED_DLLS, strName, "(count)", FALSE);
        return FALSE;
    }
    DWORD dwCount = 0;
    key.QueryDWORD(&dwCount, strName, 0);
    const DWORD dwNew = fnCount(dwCount);
    const BOOL bResult = key.SetDWORD(strName, dwNew);
    key.Close();
    LogValue(pLog, ROOT_LOCAL_MACHINE, KEY_SHARED_DLLS, strName, DecimalText(dwNew), bResult);
    return bResult;
}

} // namespace

BOOL RaiseSharedDllCount(const CSetupFile& file, const CInstallLog* pLog)
{
    return SetSharedDllCount(file, [](DWORD dw) { return dw + 1; }, pLog);
}

BOOL KeepSharedDllCounted(const CSetupFile& file, const CInstallLog* pLog)
{
    return SetSharedDllCount(file, [](DWORD dw) { return dw == 0 ? 1 : dw; }, pLog);
}

CString UninstallCommandLine(const CSetupFile& file, const CString& strDataPath)
{
    return Quoted(file.GetFolder() + file.GetFileName()) + " " + Quoted(strDataPath);
}

CString QuietUninstallCommandLine(const CSetupFile& file, const CString& strDataPath)
{
    return Quoted(file.GetFolder() + file.GetFileName()) + " " + UNINSTALL_SILENT_SWITCH + " " +
           Quoted(strDataPath);
}

BOOL WriteUninstallEntry(const CSetupInfo& info, const CSetupFile& file,
                         const CString& strDataPath, DWORD dwSizeKiB, DWORD dwRoot,
                         const CInstallLog* pLog)
{
    const CString strKey = info.GetUninstallKey();
    BOOL bResult = TRUE;
    if (!WriteScopeString(dwRoot, strKey, "DisplayName", info.GetDisplayName(), pLog))
        bResult = FALSE;
    if (!WriteScopeString(dwRoot, strKey, "UninstallString", UninstallCommandLine(file, strDataPath), pLog))
        bResult = FALSE;
    if (!WriteScopeDword(dwRoot, strKey, "VersionMajor", ReadVersionNumber(info.GetVersionMajor()), pLog))
        bResult = FALSE;
    if (!WriteScopeDword(dwRoot, strKey, "VersionMinor", ReadVersionNumber(info.GetVersionMinor()), pLog))
        bResult = FALSE;
    if (!WriteScopeString(dwRoot, strKey, "Publisher", info.GetPublisher(), pLog))
        bResult = FALSE;
    if (!WriteScopeString(dwRoot, strKey, "InstallLocation", info.GetInstallLocation(), pLog))
        bResult = FALSE;
    if (!WriteScopeString(dwRoot, strKey, "HelpLink", SETUP_HELP_LINK, pLog))
        bResult = FALSE;
    // What the list of installed programs shows beside the name, and the
    // command administrators' tools run to remove the product unattended.
    if (!WriteScopeString(dwRoot, strKey, "DisplayVersion", info.GetVersionText(), pLog))
        bResult = FALSE;
    const CString strIcon = DisplayIconOf(info);
    if (!strIcon.IsEmpty() && !WriteScopeString(dwRoot, strKey, "DisplayIcon", strIcon, pLog))
        bResult = FALSE;
    if (!WriteScopeDword(dwRoot, strKey, "EstimatedSize", dwSizeKiB, pLog))
        bResult = FALSE;
    if (!WriteScopeDword(dwRoot, strKey, "NoModify", 1, pLog))
        bResult = FALSE;
    if (!WriteScopeDword(dwRoot, strKey, "NoRepair", 1, pLog))
        bResult = FALSE;
    if (!WriteScopeString(dwRoot, strKey, "QuietUninstallString",
                            QuietUninstallCommandLine(file, strDataPath), pLog))
        bResult = FALSE;
    return bResult;
}

BOOL WriteUninstallDataDigest(const CSetupInfo& info, const CString& strDigest, DWORD dwRoot,
                              const CInstallLog* pLog)
{
    const CString strKey = info.GetUninstallKey();
    CRegistryKey key;
    // Not created: an entry of the digest alone would name no uninstaller.
    if (!key.Open(RootHandle(dwRoot), strKey, FALSE, KEY_SET_VALUE)) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND)
            return TRUE;
        LogValue(pLog, dwRoot, strKey, UNINSTALL_DATA_DIGEST_VALUE, strDigest, FALSE);
        return FALSE;
    }
    const BOOL bResult = key.SetString(UNINSTALL_DATA_DIGEST_VALUE, strDigest);
    key.Close();
    LogValue(pLog, dwRoot, strKey, UNINSTALL_DATA_DIGEST_VALUE, strDigest, bResult);
    return bResult;
}

DWORD ReadVersionNumber(LPCSTR pszText)
{
    // strtoul's own rules: white space, sign, digits; ULONG_MAX on overflow.
    return static_cast<DWORD>(std::strtoul(pszText, nullptr, 10));
}

BOOL WritePackageEntries(CInstallSession& session, WORD wShare)
{
    const CSetupInfo& info = session.GetSetupInfo();
    return session.GetProgress().StepThrough(
        info.GetRegEntryCount(), wShare, STATUS_UPDATING_REGISTRY,
        [&](DWORD i) { return WriteRegistryEntry(info.GetRegEntry(i), session.GetLog()); });
}
