#ifndef SETUP_ENGINE_REGENTRIES_H
#define SETUP_ENGINE_REGENTRIES_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

class CInstallLog;
class CInstallSession;
class CSetupFile;
class CSetupInfo;
class CSetupRegEntry;

// Writes one entry; an RF_UNINSTALLONLY entry is left for the uninstaller
// and counts as written. FALSE for a value type other than string or DWORD.
BOOL WriteRegistryEntry(const CSetupRegEntry& entry, const CInstallLog* pLog = nullptr);

// App Paths key of the installed file below dwRoot (HKLM, or HKCU for one
// user): its full path as default value and its folder as "Path"; both
// are attempted.
BOOL WriteAppPath(const CSetupFile& file, DWORD dwRoot, const CInstallLog* pLog = nullptr);

// Raises the SharedDLLs count of the installed file's full path by one; a
// missing or non-DWORD value counts as 0.
BOOL RaiseSharedDllCount(const CSetupFile& file, const CInstallLog* pLog = nullptr);
// The count of a reinstall, whose earlier install counted the file: left
// as it is when it is at least 1, else set to 1.
BOOL KeepSharedDllCounted(const CSetupFile& file, const CInstallLog* pLog = nullptr);

// The values of the product's uninstall-list key below dwRoot (HKLM, or
// HKCU for one user), with file as the
// uninstaller of the data at strDataPath and dwSizeKiB as its estimated
// size; every value is attempted. DisplayIcon names the first App Paths file already in place
// and is left out when there is none.
BOOL WriteUninstallEntry(const CSetupInfo& info, const CSetupFile& file,
                         const CString& strDataPath, DWORD dwSizeKiB, DWORD dwRoot,
                         const CInstallLog* pLog = nullptr);

// Records the SHA-256 of the stored uninstall data (strDigest) in the
// product's uninstall-list entry below dwRoot, where the uninstaller looks
// for it. TRUE also when there is no entry (no uninstaller installed) to
// record it in.
BOOL WriteUninstallDataDigest(const CSetupInfo& info, const CString& strDigest, DWORD dwRoot,
                              const CInstallLog* pLog = nullptr);

// The uninstall command line: the uninstaller and the uninstall data file,
// each in quotation marks, so that a path with spaces cannot be taken for
// a shorter program path.
CString UninstallCommandLine(const CSetupFile& file, const CString& strDataPath);
// The same with the uninstaller's silent switch before the data file.
CString QuietUninstallCommandLine(const CSetupFile& file, const CString& strDataPath);

// A version text as an unsigned decimal number: leading white space and a
// sign are accepted, reading stops at the first non-digit, no digits give
// 0, overflow gives 4294967295 and a minus sign negates modulo 2^32.
DWORD ReadVersionNumber(LPCSTR pszText);

// The registry phase: the package-wide entries as stored, wShare progress
// points spread over them.
BOOL WritePackageEntries(CInstallSession& session, WORD wShare);

#endif
