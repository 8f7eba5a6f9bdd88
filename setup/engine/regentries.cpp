#include "framework/winsupport.h"

#include "engine/regentries.h"

#include <cstdlib>

#include "installer.h"
#include "registry.h"

#ifndef SETUP_HELP_LINK
#error "SETUP_HELP_LINK, the product's support address, is a build setting"
#endif

namespace {

const char APP_PATHS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
const char SHARED_DLLS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char UNINSTALL_DATA_NAME[] = "uninstall.dat";
const char STATUS_UPDATING_REGISTRY[] = "Updating Registry...";

// The roots of the entries this program builds itself.
const DWORD ROOT_LOCAL_MACHINE = 0x80000002;

BOOL WriteMachineString(const CString& strKey, LPCSTR pszName, const CString& strData)
{
    CSetupRegEntry entry;
    entry.SetRootKey(ROOT_LOCAL_MACHINE);
    entry.SetKey(strKey);
    entry.SetValueName(pszName);
    entry.SetValueData(strData);
    return WriteRegistryEntry(entry);
}

BOOL WriteMachineDword(const CString& strKey, LPCSTR pszName, DWORD dwData)
{
    CSetupRegEntry entry;
    entry.SetRootKey(ROOT_LOCAL_MACHINE);
    entry.SetKey(strKey);
    entry.SetValueName(pszName);
    entry.SetDwordData(dwData);
    entry.SetValueType(RVT_DWORD);
    return WriteRegistryEntry(entry);
}

CString Quoted(const CString& strPath)
{
    return "\"" + strPath + "\"";
}

const char SILENT_SWITCH[] = "/S";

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

BOOL WriteRegistryEntry(const CSetupRegEntry& entry)
{
    if (entry.GetFlags() & RF_UNINSTALLONLY)
        return TRUE;
    CRegistryKey key;
    // The stream holds the predefined root as its handle value.
    const HKEY hRoot = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(entry.GetRootKey()));
    if (!key.Open(hRoot, entry.GetKey(), TRUE))
        return FALSE;
    BOOL bResult = FALSE;
    if (entry.GetValueType() == RVT_STRING)
        bResult = key.SetString(entry.GetValueName(), entry.GetValueData());
    else if (entry.GetValueType() == RVT_DWORD)
        bResult = key.SetDWORD(entry.GetValueName(), entry.GetDwordData());
    key.Close();
    return bResult;
}

BOOL WriteAppPath(const CSetupFile& file)
{
    const CString strKey = CString(APP_PATHS_KEY) + "\\" + file.GetFileName();
    const BOOL bDefault = WriteMachineString(strKey, "", file.GetFolder() + file.GetFileName());
    const BOOL bPath = WriteMachineString(strKey, "Path", file.GetFolder());
    return bDefault && bPath;
}

BOOL RaiseSharedDllCount(const CSetupFile& file)
{
    CRegistryKey key;
    if (!key.Open(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, TRUE))
        return FALSE;
    const CString strName = file.GetFolder() + file.GetFileName();
    DWORD dwCount = 0;
    key.QueryDWORD(&dwCount, strName, 0);
    const BOOL bResult = key.SetDWORD(strName, dwCount + 1);
    key.Close();
    return bResult;
}

CString UninstallCommandLine(const CSetupInfo& info, const CSetupFile& file)
{
    return Quoted(file.GetFolder() + file.GetFileName()) + " " +
           Quoted(info.GetInstallLocation() + UNINSTALL_DATA_NAME);
}

CString QuietUninstallCommandLine(const CSetupInfo& info, const CSetupFile& file)
{
    return Quoted(file.GetFolder() + file.GetFileName()) + " " + SILENT_SWITCH + " " +
           Quoted(info.GetInstallLocation() + UNINSTALL_DATA_NAME);
}

BOOL WriteUninstallEntry(const CSetupInfo& info, const CSetupFile& file, DWORD dwSizeKiB)
{
    const CString strKey = info.GetUninstallKey();
    BOOL bResult = TRUE;
    if (!WriteMachineString(strKey, "DisplayName", info.GetDisplayName()))
        bResult = FALSE;
    if (!WriteMachineString(strKey, "UninstallString", UninstallCommandLine(info, file)))
        bResult = FALSE;
    if (!WriteMachineDword(strKey, "VersionMajor", ReadVersionNumber(info.GetVersionMajor())))
        bResult = FALSE;
    if (!WriteMachineDword(strKey, "VersionMinor", ReadVersionNumber(info.GetVersionMinor())))
        bResult = FALSE;
    if (!WriteMachineString(strKey, "Publisher", info.GetPublisher()))
        bResult = FALSE;
    if (!WriteMachineString(strKey, "InstallLocation", info.GetInstallLocation()))
        bResult = FALSE;
    if (!WriteMachineString(strKey, "HelpLink", SETUP_HELP_LINK))
        bResult = FALSE;
    // What the list of installed programs shows beside the name, and the
    // command administrators' tools run to remove the product unattended.
    if (!WriteMachineString(strKey, "DisplayVersion",
                            info.GetVersionMajor() + "." + info.GetVersionMinor()))
        bResult = FALSE;
    const CString strIcon = DisplayIconOf(info);
    if (!strIcon.IsEmpty() && !WriteMachineString(strKey, "DisplayIcon", strIcon))
        bResult = FALSE;
    if (!WriteMachineDword(strKey, "EstimatedSize", dwSizeKiB))
        bResult = FALSE;
    if (!WriteMachineDword(strKey, "NoModify", 1))
        bResult = FALSE;
    if (!WriteMachineDword(strKey, "NoRepair", 1))
        bResult = FALSE;
    if (!WriteMachineString(strKey, "QuietUninstallString",
                            QuietUninstallCommandLine(info, file)))
        bResult = FALSE;
    return bResult;
}

DWORD ReadVersionNumber(LPCSTR pszText)
{
    // strtoul's own rules: white space, sign, digits; ULONG_MAX on overflow.
    return static_cast<DWORD>(std::strtoul(pszText, nullptr, 10));
}

BOOL WritePackageEntries(CInstaller& installer, WORD wShare)
{
    const CSetupInfo& info = installer.GetSetupInfo();
    const DWORD nEntries = info.GetRegEntryCount();
    if (nEntries == 0) {
        installer.StepProgress(wShare);
        return TRUE;
    }
    installer.SetStatusText(STATUS_UPDATING_REGISTRY);
    const WORD wPerEntry = static_cast<WORD>(wShare / nEntries);
    BOOL bResult = TRUE;
    for (DWORD i = 0; i < nEntries; ++i) {
        if (!installer.WriteRegEntry(info.GetRegEntry(i)))
            bResult = FALSE;
        installer.StepProgress(wPerEntry);
    }
    return bResult;
}
