#ifndef MKPACKAGE_NAMES_H
#define MKPACKAGE_NAMES_H

#include <cstdint>

#include "core/setupnames.h"

// The symbolic names a manifest may use for flag bits, root keys and
// value types, with their stream values.
struct NameTable {
    const NamedValue* pEntries;
    int nEntries;

    // The entry's value by exact name; false if the name is unknown.
    bool Find(const char* pszName, std::uint32_t& dwValue) const;
    // The entry whose value is exactly dwValue, or null.
    const char* NameOf(std::uint32_t dwValue) const;
};

extern const NameTable g_fileFlags;     // FF_ bits
extern const NameTable g_regEntryFlags; // RF_ bits
extern const NameTable g_rootKeys;      // HKEY_ names of the predefined roots (ROOT_KEYS)
extern const NameTable g_valueTypes;    // RVT_ codes

#endif
