#include "names.h"

#include <cstring>

#include "core/setupinfo.h"

namespace {

const NamedValue fileFlags[] = {
    {"FF_SHARED", FF_SHARED},         {"FF_SYSTEMDIR", FF_SYSTEMDIR},
    {"FF_APPPATH", FF_APPPATH},       {"FF_SHORTCUT", FF_SHORTCUT},
    {"FF_REGISTRY", FF_REGISTRY},     {"FF_UNINSTALLER", FF_UNINSTALLER},
    {"FF_REMOVEONLY", FF_REMOVEONLY},
};

const NamedValue regEntryFlags[] = {
    {"RF_UNINSTALLONLY", RF_UNINSTALLONLY},
};

const NamedValue valueTypes[] = {
    {"RVT_STRING", RVT_STRING},
    {"RVT_DWORD", RVT_DWORD},
};

// Takes the entry count from the array's type, so adding a row to an array above needs no other
// change.
template <int N>
constexpr NameTable MakeTable(const NamedValue (&entries)[N])
{
    return NameTable{entries, N};
}

} // namespace

const NameTable g_fileFlags = MakeTable(fileFlags);
const NameTable g_regEntryFlags = MakeTable(regEntryFlags);
const NameTable g_rootKeys{ROOT_KEYS, ROOT_KEY_COUNT};
const NameTable g_valueTypes = MakeTable(valueTypes);

// The comparison is case-sensitive, and dwValue is left untouched when nothing matches.
bool NameTable::Find(const char* pszName, std::uint32_t& dwValue) const
{
    for (int i = 0; i < nEntries; ++i) {
        if (std::strcmp(pEntries[i].pszName, pszName) == 0) {
            dwValue = pEntries[i].dwValue;
            return true;
        }
    }
    return false;
}

// If two entries share a value, the first one in the table wins.
const char* NameTable::NameOf(std::uint32_t dwValue) const
{
    for (int i = 0; i < nEntries; ++i) {
        if (pEntries[i].dwValue == dwValue)
            return pEntries[i].pszName;
    }
    return nullptr;
}
