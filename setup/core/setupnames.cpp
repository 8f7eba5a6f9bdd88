// The tables of the setup information's field names and of the registry roots an entry may name.
#include "core/setupnames.h"

const FieldTable<InfoField> INFO_FIELDS = {{
    "schema", "product_name", "version_major", "version_minor", "folder_name", "publisher",
    "install_location", "shortcut_folder", "files", "registry", "install_shortcuts",
}};

const FieldTable<FileField> FILE_FIELDS = {{
    "resource_name", "file_name", "folder", "flags", "registry", "shortcut",
}};

const FieldTable<RegEntryField> REGENTRY_FIELDS = {{
    "root", "key", "value_name", "value_data", "dword_data", "flags", "type",
}};

const FieldTable<ShortcutField> SHORTCUT_FIELDS = {{
    "link_path", "target", "working_dir", "description", "icon_file", "arguments", "icon_index",
    "hotkey", "show_cmd",
}};

const NamedValue ROOT_KEYS[] = {
    {"HKEY_CLASSES_ROOT", ROOT_KEY_FIRST},      {"HKEY_CURRENT_USER", ROOT_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", ROOT_LOCAL_MACHINE}, {"HKEY_USERS", 0x80000003u},
    {"HKEY_CURRENT_CONFIG", 0x80000005u},
};
const int ROOT_KEY_COUNT = sizeof ROOT_KEYS / sizeof ROOT_KEYS[0];

const char* RootKeyName(DWORD dwRoot)
{
    for (const NamedValue& root : ROOT_KEYS)
        if (root.dwValue == dwRoot)
            return root.pszName;
    return nullptr;
}

bool IsPredefinedRootKey(DWORD dwRoot)
{
    return dwRoot >= ROOT_KEY_FIRST && dwRoot <= ROOT_KEY_LAST;
}
