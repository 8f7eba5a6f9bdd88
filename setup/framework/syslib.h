#ifndef SETUP_FRAMEWORK_SYSLIB_H
#define SETUP_FRAMEWORK_SYSLIB_H

#include "framework/winsupport.h"

// A program started from a folder that others can write to (a downloads
// folder) must never map a DLL planted there. The import table names only
// the DLLs the system protects (KnownDLLs); every other DLL is loaded here,
// by its full path in the system folder.

// The first call of a program: later loads, its own and those the system
// makes for it, search the system folder only. Where the system lacks that
// (before the update of Windows 7 that brought it) the current folder is at
// least taken out of the search; AfxLoadSystemLibrary never relies on it.
// The DLLs the system binds late by bare name for the program's windows
// are then mapped from the system folder.
void AfxRestrictDllSearch();

// Loads pszFileName (a bare file name such as "VERSION.DLL") from the
// system folder; its own imports are looked up from there too. Null when
// it is missing or the path does not fit.
HMODULE AfxLoadSystemLibrary(LPCSTR pszFileName);

// A system DLL bound for the lifetime of the object, and its functions.
class CSystemLibrary {
public:
    explicit CSystemLibrary(LPCSTR pszFileName) : m_module(AfxLoadSystemLibrary(pszFileName)) {}

    CSystemLibrary(const CSystemLibrary&) = delete;
    CSystemLibrary& operator=(const CSystemLibrary&) = delete;

    // The export pszName as a pointer of type Fn; null when the DLL or
    // the export is missing.
    template <typename Fn>
    Fn* Find(LPCSTR pszName) const
    {
        if (!m_module)
            return nullptr;
        return reinterpret_cast<Fn*>(
            reinterpret_cast<void*>(::GetProcAddress(m_module.Get(), pszName)));
    }

private:
    CScopedModule m_module;
};

#endif
