#ifndef SETUP_FRAMEWORK_REGISTRY_H
#define SETUP_FRAMEWORK_REGISTRY_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

// One open registry key: the only way setup and its uninstaller touch the
// registry. Used on the stack for one key at a time: Open, read or write,
// Close (or let the destructor close it).
//
// Every operation that calls the registry sets the thread's last error to
// the registry's return code (0 on success) and returns TRUE exactly when
// that code is 0. An open asks for KEY_ALL_ACCESS unless told otherwise,
// also for reading. An empty or null value name addresses the key's
// default value.
class CRegistryKey {
public:
    CRegistryKey() = default;
    ~CRegistryKey() { Close(); }

    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // With bCreate the key and all missing parents are created. On failure
    // the object stays closed. Call only while closed.
    BOOL Open(HKEY hRoot, LPCSTR pszSubKey, BOOL bCreate, REGSAM samDesired = KEY_ALL_ACCESS);
    void Close();

    // Stores REG_SZ including the terminating zero.
    BOOL SetString(LPCSTR pszName, LPCSTR pszValue);
    BOOL SetDWORD(LPCSTR pszName, DWORD dwValue);

    // Reads the value's bytes whatever its type, as text up to the first
    // zero byte. A missing value gives strDefault and FALSE; a failing read
    // after the size query leaves what was read and gives FALSE.
    BOOL QueryString(CString& strOut, LPCSTR pszName, CString strDefault);
    // Only a REG_DWORD value is read; anything else gives dwDefault and
    // FALSE, with last error 0 when the value exists but has another type.
    BOOL QueryDWORD(DWORD* pdwOut, LPCSTR pszName, DWORD dwDefault);

    // A missing value fails with ERROR_FILE_NOT_FOUND.
    BOOL DeleteValue(LPCSTR pszName);
    // The name of value nIndex, in the registry's order. Names run to 255
    // characters, the limit of the 95 family's registry; a longer one fails
    // with ERROR_MORE_DATA, past the last value ERROR_NO_MORE_ITEMS. On
    // failure strName is left as it was.
    BOOL GetValueName(DWORD nIndex, CString& strName);
    // The name of subkey nIndex, by the same rules.
    BOOL GetSubKeyName(DWORD nIndex, CString& strName);
    // The key holds neither values nor subkeys. FALSE also when it cannot
    // be asked.
    BOOL IsEmpty() const;

    // Deletes the subkey of hRoot; on the NT family only a key without
    // subkeys can go.
    static BOOL DeleteKey(HKEY hRoot, LPCSTR pszSubKey);

    HKEY GetHandle() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

#endif
