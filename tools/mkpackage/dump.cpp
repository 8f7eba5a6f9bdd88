#include <cstdio>
#include <sstream>

#include "ansi.h"
#include "manifest.h"
#include "names.h"
#include "setupinfo.h"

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
    std::string str = "[";
    for (int i = 0; i < names.nEntries; ++i) {
        if (dwFlags & names.pEntries[i].dwValue) {
            str += (str.size() > 1 ? ", \"" : "\"") + std::string(names.pEntries[i].pszName) + "\"";
            dwFlags &= ~names.pEntries[i].dwValue;
        }
    }
    if (dwFlags)
        str += (str.size() > 1 ? ", " : "") + Hex(dwFlags);
    return str + "]";
}

std::string NameOrNumber(DWORD dw, const NameTable& names)
{
    const char* pszName = names.NameOf(dw);
    return pszName ? "\"" + std::string(pszName) + "\"" : Hex(dw);
}

void Line(std::ostream& out, const char* pszKey, const CString& str)
{
    out << pszKey << " = " << AnsiToTomlString(str.GetString()) << '\n';
}

template <typename T>
void Line(std::ostream& out, const char* pszKey, T value)
{
    out << pszKey << " = " << value << '\n';
}

bool IsDefault(const CSetupShortcut& s)
{
    return s.GetLinkPath().IsEmpty() && s.GetTarget().IsEmpty() && s.GetWorkingDir().IsEmpty() &&
           s.GetDescription().IsEmpty() && s.GetIconFile().IsEmpty() && s.GetArguments().IsEmpty() &&
           s.GetIconIndex() == 0 && s.GetHotkey() == 0 && s.GetShowCmd() == 0;
}

void DumpRegEntry(std::ostream& out, const char* pszHeader, const CSetupRegEntry& entry)
{
    out << '\n' << pszHeader << '\n';
    out << "root = " << NameOrNumber(entry.GetRootKey(), g_rootKeys) << '\n';
    Line(out, "key", entry.GetKey());
    Line(out, "value_name", entry.GetValueName());
    Line(out, "value_data", entry.GetValueData());
    if (entry.GetDwordData() != 0)
        Line(out, "dword_data", static_cast<unsigned long>(entry.GetDwordData()));
    out << "flags = " << FlagList(entry.GetFlags(), g_regEntryFlags) << '\n';
    out << "type = " << NameOrNumber(entry.GetValueType() & 0xFFFF, g_valueTypes) << '\n';
}

void DumpFile(std::ostream& out, const CSetupFile& file)
{
    out << "\n[[files]]\n";
    Line(out, "resource_name", file.GetResourceName());
    Line(out, "file_name", file.GetFileName());
    if (!file.GetFolder().IsEmpty())
        Line(out, "folder", file.GetFolder());
    out << "flags = " << FlagList(file.GetFlags(), g_fileFlags) << '\n';
    const CSetupShortcut& s = file.GetShortcut();
    if (!IsDefault(s)) {
        out << "\n[files.shortcut]\n";
        Line(out, "link_path", s.GetLinkPath());
        Line(out, "target", s.GetTarget());
        Line(out, "working_dir", s.GetWorkingDir());
        Line(out, "description", s.GetDescription());
        Line(out, "icon_file", s.GetIconFile());
        Line(out, "arguments", s.GetArguments());
        Line(out, "icon_index", s.GetIconIndex());
        Line(out, "hotkey", s.GetHotkey());
        Line(out, "show_cmd", s.GetShowCmd());
    }
    for (DWORD i = 0; i < file.GetRegEntryCount(); ++i)
        DumpRegEntry(out, "[[files.registry]]", file.GetRegEntry(i));
}

} // namespace

std::string DumpManifest(const CSetupInfo& info)
{
    std::ostringstream out;
    Line(out, "schema", info.GetSchema());
    Line(out, "product_name", info.GetProductName());
    Line(out, "version_major", info.GetVersionMajor());
    Line(out, "version_minor", info.GetVersionMinor());
    Line(out, "folder_name", info.GetFolderName());
    Line(out, "publisher", info.GetPublisher());
    Line(out, "install_location", info.GetInstallLocation());
    Line(out, "shortcut_folder", info.GetShortcutFolder());
    Line(out, "install_shortcuts", info.GetInstallShortcuts());
    for (DWORD i = 0; i < info.GetFileCount(); ++i)
        DumpFile(out, info.GetFile(i));
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i)
        DumpRegEntry(out, "[[registry]]", info.GetRegEntry(i));
    return out.str();
}
