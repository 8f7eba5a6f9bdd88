#ifndef SETUP_CORE_SETUPINFO_H
#define SETUP_CORE_SETUPINFO_H

#include <memory>

#include "framework/archive.h"
#include "framework/cstring.h"
#include "framework/object.h"
#include "framework/types.h"

// The setup information: the install script of a package (setupinf.dat) and,
// filled in by the installation, the uninstall data (uninstall.dat). One
// stream layout serves both; Serialize loads or stores it byte for byte.

// File flags (CSetupFile). Bits 0x80 and above mean nothing and are carried
// through load and store unchanged.
const DWORD FF_SHARED = 0x01;      // installed into a shared folder, SharedDLLs count raised
const DWORD FF_SYSTEMDIR = 0x02;   // with FF_SHARED: the shared folder is the system directory
const DWORD FF_APPPATH = 0x04;     // registered under App Paths
const DWORD FF_SHORTCUT = 0x08;    // gets its shortcut when shortcuts are installed
const DWORD FF_REGISTRY = 0x10;    // its registry entries are expanded and written
const DWORD FF_UNINSTALLER = 0x20; // the uninstall command of the uninstall list entry
const DWORD FF_REMOVEONLY = 0x40;  // not installed; names a file the uninstaller removes

// Registry entry flags (CSetupRegEntry). Bit 0x02 is carried, not interpreted.
const DWORD RF_UNINSTALLONLY = 0x01; // not written by the installer, only by name for the uninstaller

// Value types of a registry entry: the stream's own codes, not REG_ numbers.
const DWORD RVT_STRING = 1; // written as REG_SZ
const DWORD RVT_DWORD = 2;  // written as REG_DWORD

// The only schema this program reads and writes.
const WORD SETUPINFO_SCHEMA = 2;

// Base of the three record classes; its Serialize does nothing.
class CSetupRecord : public CObject {
public:
    void Serialize(CArchive& ar) override;
};

// A shell shortcut of a file.
class CSetupShortcut : public CSetupRecord {
public:
    void Serialize(CArchive& ar) override;

    CString GetLinkPath() const { return m_strLinkPath; }
    void SetLinkPath(const CString& str) { m_strLinkPath = str; }
    CString GetTarget() const { return m_strTarget; }
    void SetTarget(const CString& str) { m_strTarget = str; }
    CString GetWorkingDir() const { return m_strWorkingDir; }
    void SetWorkingDir(const CString& str) { m_strWorkingDir = str; }
    CString GetDescription() const { return m_strDescription; }
    void SetDescription(const CString& str) { m_strDescription = str; }
    CString GetIconFile() const { return m_strIconFile; }
    void SetIconFile(const CString& str) { m_strIconFile = str; }
    CString GetArguments() const { return m_strArguments; }
    void SetArguments(const CString& str) { m_strArguments = str; }
    int GetIconIndex() const { return m_nIconIndex; }
    void SetIconIndex(int n) { m_nIconIndex = n; }
    WORD GetHotkey() const { return m_wHotkey; }
    void SetHotkey(WORD w) { m_wHotkey = w; }
    int GetShowCmd() const { return m_nShowCmd; }
    void SetShowCmd(int n) { m_nShowCmd = n; }

private:
    CString m_strLinkPath;
    CString m_strTarget;
    CString m_strWorkingDir;
    CString m_strDescription;
    CString m_strIconFile;
    CString m_strArguments;
    int m_nIconIndex = 0;
    WORD m_wHotkey = 0;
    int m_nShowCmd = 0;
};

// One registry value to write (or, with RF_UNINSTALLONLY, to remove later).
class CSetupRegEntry : public CSetupRecord {
public:
    void Serialize(CArchive& ar) override;

    // The predefined root key as its handle value, e.g. 0x80000001.
    DWORD GetRootKey() const { return m_hRootKey; }
    void SetRootKey(DWORD dw) { m_hRootKey = dw; }
    CString GetKey() const { return m_strKey; }
    void SetKey(const CString& str) { m_strKey = str; }
    CString GetValueName() const { return m_strValueName; }
    void SetValueName(const CString& str) { m_strValueName = str; }
    CString GetValueData() const { return m_strValueData; }
    // Also makes the entry a string entry.
    void SetValueData(const CString& str) { m_strValueData = str; m_nValueType = RVT_STRING; }
    DWORD GetDwordData() const { return m_dwValueData; }
    void SetDwordData(DWORD dw) { m_dwValueData = dw; }
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD dw) { m_dwFlags = dw; }
    // Held as 32 bits; the stream keeps the low 16.
    DWORD GetValueType() const { return m_nValueType; }
    void SetValueType(DWORD n) { m_nValueType = n; }

private:
    DWORD m_hRootKey = 0;
    CString m_strKey;
    CString m_strValueName;
    CString m_strValueData;
    DWORD m_dwValueData = 0;
    DWORD m_dwFlags = 0;
    DWORD m_nValueType = 0;
};

// One payload file (or, with FF_REMOVEONLY, a file for the uninstaller to remove).
class CSetupFile : public CSetupRecord {
public:
    CSetupFile() = default;
    CSetupFile(const CSetupFile&) = delete;
    CSetupFile& operator=(const CSetupFile&) = delete;

    void Serialize(CArchive& ar) override;

    CString GetResourceName() const { return m_strResourceName; }
    void SetResourceName(const CString& str) { m_strResourceName = str; }
    CString GetFileName() const { return m_strFileName; }
    void SetFileName(const CString& str) { m_strFileName = str; }
    CString GetFolder() const { return m_strFolder; }
    DWORD GetFlags() const { return m_dwFlags; }
    void SetFlags(DWORD dw) { m_dwFlags = dw; }

    // Binds the file to its destination folder (with trailing backslash):
    // the folder, and the shortcut's target, icon file and working folder.
    // The icon comes from the file the shortcut names as its icon file, a
    // file of the same folder (only the name after the last backslash
    // counts), or from the file itself when it names none: a help file or
    // a text holds no icon of its own.
    void SetFolder(const CString& strFolder);

    CSetupShortcut& GetShortcut() { return m_shortcut; }
    const CSetupShortcut& GetShortcut() const { return m_shortcut; }

    DWORD GetRegEntryCount() const { return m_nRegEntries; }
    CSetupRegEntry& GetRegEntry(DWORD nIndex);
    const CSetupRegEntry& GetRegEntry(DWORD nIndex) const;
    // Replaces the entries by nCount default entries.
    void SetRegEntryCount(DWORD nCount);

private:
    CString m_strResourceName;
    CString m_strFileName;
    CString m_strFolder;
    DWORD m_dwFlags = 0;
    CSetupShortcut m_shortcut;
    DWORD m_nRegEntries = 0;
    std::unique_ptr<CSetupRegEntry[]> m_pRegEntries;
};

// The whole setup information with its run-time fields. Data only: what
// the running system tells is filled in from outside (engine/systemfolders.h, app/checks.h).
class CSetupInfo : public CObject {
public:
    // The version info zeroed, its size field set.
    CSetupInfo();
    CSetupInfo(const CSetupInfo&) = delete;
    CSetupInfo& operator=(const CSetupInfo&) = delete;

    // Load: a schema other than SETUPINFO_SCHEMA, a stream that ends inside
    // a field, or a record count the stream cannot hold throws
    // CArchiveException; a count whose records do not fit in memory throws
    // CMemoryException. The object is then not to be used.
    void Serialize(CArchive& ar) override;

    WORD GetSchema() const { return m_wSchema; }
    // For tools that write other schemas; the loader accepts only its own.
    void SetSchema(WORD w) { m_wSchema = w; }

    CString GetProductName() const { return m_strProductName; }
    void SetProductName(const CString& str) { m_strProductName = str; }
    CString GetVersionMajor() const { return m_strVersionMajor; }
    void SetVersionMajor(const CString& str) { m_strVersionMajor = str; }
    CString GetVersionMinor() const { return m_strVersionMinor; }
    void SetVersionMinor(const CString& str) { m_strVersionMinor = str; }
    // "major.minor", as the product's version is shown and registered; a
    // lone dot when both are empty.
    CString GetVersionText() const { return m_strVersionMajor + "." + m_strVersionMinor; }
    CString GetFolderName() const { return m_strFolderName; }
    void SetFolderName(const CString& str) { m_strFolderName = str; }
    CString GetPublisher() const { return m_strPublisher; }
    void SetPublisher(const CString& str) { m_strPublisher = str; }
    CString GetInstallLocation() const { return m_strInstallLocation; }
    void SetInstallLocation(const CString& str) { m_strInstallLocation = str; }
    CString GetShortcutFolder() const { return m_strShortcutFolder; }
    void SetShortcutFolder(const CString& str) { m_strShortcutFolder = str; }
    BOOL GetInstallShortcuts() const { return m_bInstallShortcuts; }
    void SetInstallShortcuts(BOOL b) { m_bInstallShortcuts = b; }

    DWORD GetFileCount() const { return m_nFiles; }
    CSetupFile& GetFile(DWORD nIndex);
    const CSetupFile& GetFile(DWORD nIndex) const;
    // Replaces the file records by nCount default records.
    void SetFileCount(DWORD nCount);

    DWORD GetRegEntryCount() const { return m_nRegEntries; }
    CSetupRegEntry& GetRegEntry(DWORD nIndex);
    const CSetupRegEntry& GetRegEntry(DWORD nIndex) const;
    // Replaces the package-wide entries by nCount default entries.
    void SetRegEntryCount(DWORD nCount);

    // Run-time fields, never serialised.
    const OSVERSIONINFOA& GetVersionInfo() const { return m_osvi; }
    void SetVersionInfo(const OSVERSIONINFOA& osvi) { m_osvi = osvi; }
    // The platform id of the version info is that of the NT family (2).
    BOOL IsWindowsNT() const { return m_osvi.dwPlatformId == 2; }
    CString GetSystemDir() const { return m_strSystemDir; }
    void SetSystemDir(const CString& str) { m_strSystemDir = str; }
    CString GetSharedDir() const { return m_strSharedDir; }
    void SetSharedDir(const CString& str) { m_strSharedDir = str; }
    CString GetProgramFilesDir() const { return m_strProgramFilesDir; }
    void SetProgramFilesDir(const CString& str) { m_strProgramFilesDir = str; }
    CString GetTempDir() const { return m_strTempDir; }
    void SetTempDir(const CString& str) { m_strTempDir = str; }
    CString GetUninstallKey() const { return m_strUninstallKey; }
    void SetUninstallKey(const CString& str) { m_strUninstallKey = str; }
    CString GetDisplayName() const { return m_strDisplayName; }
    void SetDisplayName(const CString& str) { m_strDisplayName = str; }

private:
    WORD m_wSchema = SETUPINFO_SCHEMA;
    CString m_strProductName;
    CString m_strVersionMajor;
    CString m_strVersionMinor;
    CString m_strFolderName;
    CString m_strPublisher;
    CString m_strInstallLocation;
    CString m_strShortcutFolder;
    DWORD m_nFiles = 0;
    std::unique_ptr<CSetupFile[]> m_pFiles;
    DWORD m_nRegEntries = 0;
    std::unique_ptr<CSetupRegEntry[]> m_pRegEntries;
    BOOL m_bInstallShortcuts = TRUE;

    OSVERSIONINFOA m_osvi;
    CString m_strSystemDir;
    CString m_strSharedDir;
    CString m_strProgramFilesDir;
    CString m_strTempDir;
    CString m_strUninstallKey;
    CString m_strDisplayName;
};

#endif
