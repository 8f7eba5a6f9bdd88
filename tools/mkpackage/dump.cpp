#include <cstdio>
#include <sstream>

#include "ansi.h"
#include "core/setupinfo.h"
#include "core/setupnames.h"
#include "manifest.h"
#include "names.h"

namespace {

std::string Hex(DWORD dw)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "0x%lX", static_cast<unsigned long>(dw));
    return sz;
}

// Known bits by name, whatever is left as one integer so it survives.
std::string FlagList(DWORD dwFlags, const NameTable& names)
{
    // Each matched value is cleared from dwFlags, so only unnamed bits remain for the hex item. If
    // 0x100 is left after FF_SHARED, the result is ["FF_SHARED", 0x100]; no flags give [].
    std::string str = "[";
    for (int i = 0; i < names.nEntries; ++i) {
        if (dwFlags & names.pEntries[i].dwValue) {
            // A length above 1 means that an item already follows the opening bracket, so a comma
            // is needed.
            str += (str.size() > 1 ? ", \"" : "\"") + std::string(names.pEntries[i].pszName) + "\"";
            dwFlags &= ~names.pEntries[i].dwValue;
        }
    }
    if (dwFlags)
        str += (str.size() > 1 ? ", " : "") + Hex(dwFlags);
    return str + "]";
}

// The hex fallback has no quotes, because the reader takes a string as a name to look up and an
// integer as the value itself.
std::string NameOrNumber(DWORD dw, const NameTable& names)
{
    const char* pszName = names.NameOf(dw);
    return pszName ? "\"" + std::string(pszName) + "\"" : Hex(dw);
}

// Overload resolution prefers this non-template version for CString, so strings are quoted and
// escaped; other values take the template below and are streamed as they are.
void Line(std::ostream& out, const char* pszKey, const CString& str)
{
    out << pszKey << " = " << AnsiToTomlString(str.GetString()) << '\n';
}

template <typename T>
void Line(std::ostream& out, const char* pszKey, T value)
{
    out << pszKey << " = " << value << '\n';
}

// Decides whether DumpFile may leave the shortcut table out. A new shortcut field must be tested
// here too, or a shortcut that sets only that field would vanish from the dump.
bool IsDefault(const CSetupShortcut& s)
{
    return s.GetLinkPath().IsEmpty() && s.GetTarget().IsEmpty() && s.GetWorkingDir().IsEmpty() &&
           s.GetDescription().IsEmpty() && s.GetIconFile().IsEmpty() && s.GetArguments().IsEmpty() &&
           s.GetIconIndex() == 0 && s.GetHotkey() == 0 && s.GetShowCmd() == 0;
}

// The header of an array of tables: "[[files.registry]]".
std::string ArrayHeader(const std::string& strPath)
{
    return "[[" + strPath + "]]";
}

// Root and type are written even when they are zero, because the reader rejects an entry without
// them. Zero dword data is left out, since the reader defaults it to 0.
void DumpRegEntry(std::ostream& out, const std::string& strPath, const CSetupRegEntry& entry)
{
    out << '\n' << ArrayHeader(strPath) << '\n';
    out << REGENTRY_FIELDS[RegEntryField::root] << " = "
        << NameOrNumber(entry.GetRootKey(), g_rootKeys) << '\n';
    Line(out, REGENTRY_FIELDS[RegEntryField::key], entry.GetKey());
    Line(out, REGENTRY_FIELDS[RegEntryField::value_name], entry.GetValueName());
    Line(out, REGENTRY_FIELDS[RegEntryField::value_data], entry.GetValueData());
    if (entry.GetDwordData() != 0)
        Line(out, REGENTRY_FIELDS[RegEntryField::dword_data],
             static_cast<unsigned long>(entry.GetDwordData()));
    out << REGENTRY_FIELDS[RegEntryField::flags] << " = "
        << FlagList(entry.GetFlags(), g_regEntryFlags) << '\n';
    // Only the low 16 bits are looked up or printed, which keeps a numeric type within the
    // 0..0xFFFF range that the reader accepts.
    out << REGENTRY_FIELDS[RegEntryField::type] << " = "
        << NameOrNumber(entry.GetValueType() & 0xFFFF, g_valueTypes) << '\n';
}

void DumpShortcut(std::ostream& out, const CSetupShortcut& s)
{
    Line(out, SHORTCUT_FIELDS[ShortcutField::link_path], s.GetLinkPath());
    Line(out, SHORTCUT_FIELDS[ShortcutField::target], s.GetTarget());
    Line(out, SHORTCUT_FIELDS[ShortcutField::working_dir], s.GetWorkingDir());
    Line(out, SHORTCUT_FIELDS[ShortcutField::description], s.GetDescription());
    Line(out, SHORTCUT_FIELDS[ShortcutField::icon_file], s.GetIconFile());
    Line(out, SHORTCUT_FIELDS[ShortcutField::arguments], s.GetArguments());
    Line(out, SHORTCUT_FIELDS[ShortcutField::icon_index], s.GetIconIndex());
    Line(out, SHORTCUT_FIELDS[ShortcutField::hotkey], s.GetHotkey());
    Line(out, SHORTCUT_FIELDS[ShortcutField::show_cmd], s.GetShowCmd());
}

void DumpFile(std::ostream& out, const CSetupFile& file)
{
    const std::string strFiles = INFO_FIELDS[InfoField::files];
    // In TOML the later [files.shortcut] and [[files.registry]] headers attach to the most recent
    // [[files]] element. The file's plain keys must therefore come before them, and its sub-tables
    // before the next file.
    out << '\n' << ArrayHeader(strFiles) << '\n';
    Line(out, FILE_FIELDS[FileField::resource_name], file.GetResourceName());
    Line(out, FILE_FIELDS[FileField::file_name], file.GetFileName());
    if (!file.GetFolder().IsEmpty())
        Line(out, FILE_FIELDS[FileField::folder], file.GetFolder());
    out << FILE_FIELDS[FileField::flags] << " = " << FlagList(file.GetFlags(), g_fileFlags)
        << '\n';
    if (!IsDefault(file.GetShortcut())) {
        out << "\n[" << strFiles << '.' << FILE_FIELDS[FileField::shortcut] << "]\n";
        DumpShortcut(out, file.GetShortcut());
    }
    for (DWORD i = 0; i < file.GetRegEntryCount(); ++i)
        DumpRegEntry(out, strFiles + "." + FILE_FIELDS[FileField::registry], file.GetRegEntry(i));
}

} // namespace

// Builds the whole text in memory and returns it, so the caller decides where it goes.
std::string DumpManifest(const CSetupInfo& info)
{
    std::ostringstream out;
    Line(out, INFO_FIELDS[InfoField::schema], info.GetSchema());
    Line(out, INFO_FIELDS[InfoField::product_name], info.GetProductName());
    Line(out, INFO_FIELDS[InfoField::version_major], info.GetVersionMajor());
    Line(out, INFO_FIELDS[InfoField::version_minor], info.GetVersionMinor());
    Line(out, INFO_FIELDS[InfoField::folder_name], info.GetFolderName());
    Line(out, INFO_FIELDS[InfoField::publisher], info.GetPublisher());
    Line(out, INFO_FIELDS[InfoField::install_location], info.GetInstallLocation());
    Line(out, INFO_FIELDS[InfoField::shortcut_folder], info.GetShortcutFolder());
    // TOML wants the plain keys before the first table.
    Line(out, INFO_FIELDS[InfoField::install_shortcuts], info.GetInstallShortcuts());
    for (DWORD i = 0; i < info.GetFileCount(); ++i)
        DumpFile(out, info.GetFile(i));
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i)
        DumpRegEntry(out, INFO_FIELDS[InfoField::registry], info.GetRegEntry(i));
    return out.str();
}
