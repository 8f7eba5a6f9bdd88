#ifndef SETUP_CORE_SETUPNAMES_H
#define SETUP_CORE_SETUPNAMES_H

#include <string>

#include "framework/types.h"

// The names the setup information is spelled in: its fields, one table per
// record in the order of the stream, and the registry roots its entries
// name. The loader names the field a damaged stream fails in by them,
// setup's log names the roots by them, and mkpackage reads and writes them
// as the keys and values of a manifest.

enum class InfoField {
    schema, product_name, version_major, version_minor, folder_name, publisher,
    install_location, shortcut_folder, files, registry, install_shortcuts, count
};
enum class FileField { resource_name, file_name, folder, flags, registry, shortcut, count };
enum class RegEntryField { root, key, value_name, value_data, dword_data, flags, type, count };
enum class ShortcutField {
    link_path, target, working_dir, description, icon_file, arguments, icon_index, hotkey,
    show_cmd, count
};

// The names of one record's fields, indexed by its Field enumeration.
template <typename Field>
struct FieldTable {
    static const int COUNT = static_cast<int>(Field::count);

    const char* operator[](Field field) const { return pszNames[static_cast<int>(field)]; }
    bool Contains(const std::string& strName) const
    {
        for (const char* pszName : pszNames)
            if (strName == pszName)
                return true;
        return false;
    }

    const char* pszNames[COUNT];
};

extern const FieldTable<InfoField> INFO_FIELDS;
extern const FieldTable<FileField> FILE_FIELDS;
extern const FieldTable<RegEntryField> REGENTRY_FIELDS;
extern const FieldTable<ShortcutField> SHORTCUT_FIELDS;

// A symbolic name and the stream value it stands for.
struct NamedValue {
    const char* pszName;
    DWORD dwValue;
};

// The handle values of <winreg.h> the stream holds for the predefined
// roots, HKEY_CLASSES_ROOT to HKEY_DYN_DATA; those setup writes to itself.
const DWORD ROOT_KEY_FIRST = 0x80000000u;
const DWORD ROOT_CURRENT_USER = 0x80000001u;
const DWORD ROOT_LOCAL_MACHINE = 0x80000002u;
const DWORD ROOT_KEY_LAST = 0x80000006u;

// A predefined root of the system: what the uninstaller accepts in its
// data before it checks that an entry is the product's own.
bool IsPredefinedRootKey(DWORD dwRoot);

// The predefined roots an entry may name, by their handle values.
extern const NamedValue ROOT_KEYS[];
extern const int ROOT_KEY_COUNT;

// The name of the root with handle value dwRoot, or null for one that is
// not in the table.
const char* RootKeyName(DWORD dwRoot);

#endif
