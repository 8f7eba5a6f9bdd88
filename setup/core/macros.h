#ifndef SETUP_CORE_MACROS_H
#define SETUP_CORE_MACROS_H

#include "framework/cstring.h"
#include "framework/types.h"

class CSetupFile;

// Path macros of a file's registry entries; case-sensitive, expanded in
// this order by ExpandRegistryMacros.
extern const char MACRO_INSTALLLOCATION[]; // folder + file name
extern const char MACRO_INSTALLPATH[];     // folder, with trailing backslash
extern const char MACRO_INSTALLNAME[];     // file name
extern const char MACRO_RESOURCENAME[];    // payload resource name

// Appends "\" to a path that is not empty and does not end in one.
void EnsureTrailingBackslash(CString& strPath);

// Replaces the first occurrence of pszName in strText (exact comparison)
// by pszValue; later occurrences stay as written.
void ReplaceMacro(CString& strText, LPCSTR pszName, LPCSTR pszValue);

// Expands the path macros in the value names and string data of the
// file's registry entries, with the folder the file is bound to; every
// entry becomes a string entry. Always TRUE.
BOOL ExpandRegistryMacros(CSetupFile& file);

#endif
