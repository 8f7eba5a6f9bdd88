#include "setupnames.h"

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
