#ifndef SETUP_REGISTRY_H
#define SETUP_REGISTRY_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

// One open registry key: the only way setup touches the registry. Used on
// the stack for one key at a time: Open, read or write, Close (or let the
// destructor close it).
//
// Every operation that calls the registry sets the thread's last error to
// the registry's return code (0 on success) and returns TRUE exactly when
// that code is 0. Every open asks for KEY_ALL_ACCESS, also for reading. An
// empty or null value name addresses the key's default value.
class CRegistryKey {
public:
    CRegistryKey() = default;
    ~CRegistryKey() { Close(); }

    CRegistryKey(const CRegistryKey&) = delete;
    CRegistryKey& operator=(const CRegistryKey&) = delete;

    // With bCreate the key and all missing parents are created. On failure
    // the object stays closed. Call only while closed.
    BOOL Open(HKEY hRoot, LPCSTR pszSubKey, BOOL bCreate);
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

    HKEY GetHandle() const { return m_hKey; }

private:
    HKEY m_hKey = nullptr;
};

#endif
