#include "manifest.h"

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <system_error>

#include <toml++/toml.h>

#include "ansi.h"
#include "core/setupinfo.h"
#include "core/setupnames.h"
#include "names.h"

namespace {

// Held in 64 bits so that range checks compare the full TOML integer before anything is narrowed
// to 32 bits.
const std::int64_t DWORD_MAX = 0xFFFFFFFF;
// Paired with DWORD_MAX this gives the range -2147483648..4294967295, which covers both readings
// of a 32-bit field.
const std::int64_t INT_MIN32 = -2147483648LL;

// The build's file behind a payload resource: a key of the manifest only,
// not a field of the stream.
const char PAYLOAD_KEY[] = "payload";

// A 32-bit stream field held as int in memory: either a signed or an
// unsigned reading of the same bits is accepted.
int AsInt(std::int64_t n)
{
    // Going through DWORD keeps the low 32 bits, so 4294967295 and -1 both end up as -1. The
    // caller must have checked the range already.
    return static_cast<int>(static_cast<DWORD>(n));
}

// Walks one manifest; every error names the file, line, column and key.
class ManifestReader {
public:
    explicit ManifestReader(const std::string& strPath) : m_strPath(strPath) {}

    void Read(CSetupInfo& info);

private:
    // Because this never returns, the helpers can use a pointer right after the check that failed
    // on null, with no else branch.
    [[noreturn]] void Fail(const toml::source_region& where, const std::string& strKey,
                           const std::string& strMessage) const;
    // Every key of the table names a field of the record, or is pszExtra.
    template <typename Field>
    void CheckKeys(const toml::table& table, const std::string& strPath,
                   const FieldTable<Field>& fields, const char* pszExtra = nullptr) const;
    static std::string Join(const std::string& strPath, const char* pszKey);
    // The header that starts such a table in a manifest: "files.registry"
    // for the key "registry" of "files[0]".
    static std::string TableHeader(const std::string& strPath, const char* pszKey);

    // The strPath parameter here and in the methods below is the key path of the table within the
    // manifest, not the file path in m_strPath. It is empty for the top level.
    CString String(const toml::table& table, const std::string& strPath, const char* pszKey) const;
    std::int64_t Integer(const toml::table& table, const std::string& strPath, const char* pszKey,
                         std::int64_t nMin, std::int64_t nMax, std::int64_t nDefault) const;
    DWORD Flags(const toml::table& table, const std::string& strPath, const char* pszKey,
                const NameTable& names) const;
    DWORD Named(const toml::table& table, const std::string& strPath, const char* pszKey,
                const NameTable& names, std::int64_t nMax) const;
    // Returns null when the key is absent, so callers must test the result before reading its
    // size.
    const toml::array* Tables(const toml::table& table, const std::string& strPath,
                              const char* pszKey) const;

    void ReadFile(const toml::table& table, const std::string& strPath, CSetupFile& file) const;
    void ReadShortcut(const toml::table& table, const std::string& strPath, CSetupShortcut& shortcut) const;
    void ReadRegEntry(const toml::table& table, const std::string& strPath, CSetupRegEntry& entry) const;

    template <typename Record>
    void ReadRegEntries(const toml::table& table, const std::string& strPath, const char* pszKey,
                        Record& owner) const;

    std::string m_strPath;
};

// Builds messages such as "a.toml:12:9: files[0].flags: expected an array of flag names or
// integers". An empty strKey drops the key part, which parse errors rely on.
void ManifestReader::Fail(const toml::source_region& where, const std::string& strKey,
                          const std::string& strMessage) const
{
    std::ostringstream out;
    out << m_strPath << ':' << where.begin.line << ':' << where.begin.column << ": ";
    if (!strKey.empty())
        out << strKey << ": ";
    out << strMessage;
    throw ManifestError(out.str());
}

// Joins the path and key, then copies everything outside square brackets: "files[0]" and
// "registry" give "files[0].registry" and then "files.registry". TOML headers carry no indexes, so
// the result can be shown to the user as a section header.
std::string ManifestReader::TableHeader(const std::string& strPath, const char* pszKey)
{
    std::string strHeader;
    bool bInIndex = false;
    for (const char ch : Join(strPath, pszKey)) {
        if (ch == '[')
            bInIndex = true;
        else if (ch == ']')
            bInIndex = false;
        else if (!bInIndex)
            strHeader += ch;
    }
    return strHeader;
}

// An empty path adds no leading dot, so top-level keys appear under their bare names.
std::string ManifestReader::Join(const std::string& strPath, const char* pszKey)
{
    return strPath.empty() ? std::string(pszKey) : strPath + "." + pszKey;
}

// Runs before a table's fields are read. The helpers treat most absent keys as defaults, so
// without this check a misspelled key would be silently ignored.
template <typename Field>
void ManifestReader::CheckKeys(const toml::table& table, const std::string& strPath,
                               const FieldTable<Field>& fields, const char* pszExtra) const
{
    for (auto&& [key, value] : table) {
        const std::string strKey(key.str());
        if (!fields.Contains(strKey) && !(pszExtra && strKey == pszExtra))
            Fail(key.source(), Join(strPath, strKey.c_str()), "unknown key");
    }
}

// An absent key gives an empty string, the same as an explicit "". Text that Utf8ToAnsi refuses is
// reported at the value's position with the converter's own message.
CString ManifestReader::String(const toml::table& table, const std::string& strPath, const char* pszKey) const
{
    const toml::node* pNode = table.get(pszKey);
    if (!pNode)
        return CString();
    const std::string strKey = Join(strPath, pszKey);
    const auto* pString = pNode->as_string();
    if (!pString)
        Fail(pNode->source(), strKey, "expected a string");
    std::string strAnsi;
    std::string strError;
    if (!Utf8ToAnsi(pString->get(), strAnsi, &strError))
        Fail(pNode->source(), strKey, strError);
    return CString(strAnsi);
}

// Both bounds are inclusive. nDefault is returned as it is when the key is absent, without a range
// check, so callers must pass one that fits the target field.
std::int64_t ManifestReader::Integer(const toml::table& table, const std::string& strPath, const char* pszKey,
                                     std::int64_t nMin, std::int64_t nMax, std::int64_t nDefault) const
{
    const toml::node* pNode = table.get(pszKey);
    if (!pNode)
        return nDefault;
    const std::string strKey = Join(strPath, pszKey);
    // There is no conversion between TOML types: a float such as 1.0 or a boolean gives null here
    // and is rejected.
    const auto* pInteger = pNode->as_integer();
    if (!pInteger)
        Fail(pNode->source(), strKey, "expected an integer");
    const std::int64_t n = pInteger->get();
    if (n < nMin || n > nMax)
        Fail(pNode->source(), strKey,
             "value " + std::to_string(n) + " is outside " + std::to_string(nMin) + ".." + std::to_string(nMax));
    return n;
}

// Combines the array items with OR, so order and repeats do not matter. An absent key and an empty
// array both give 0. Names and integers may be mixed, which is how FlagList writes bits that have
// no name.
DWORD ManifestReader::Flags(const toml::table& table, const std::string& strPath, const char* pszKey,
                            const NameTable& names) const
{
    const toml::node* pNode = table.get(pszKey);
    if (!pNode)
        return 0;
    const std::string strKey = Join(strPath, pszKey);
    const toml::array* pArray = pNode->as_array();
    if (!pArray)
        Fail(pNode->source(), strKey, "expected an array of flag names or integers");
    DWORD dwFlags = 0;
    for (std::size_t i = 0; i < pArray->size(); ++i) {
        const toml::node& item = *pArray->get(i);
        // Errors point at the single item, for example "files[0].flags[2]", rather than at the
        // whole array.
        const std::string strItem = strKey + "[" + std::to_string(i) + "]";
        std::uint32_t dwBit = 0;
        if (const auto* pName = item.as_string()) {
            if (!names.Find(pName->get().c_str(), dwBit))
                Fail(item.source(), strItem, "unknown flag name \"" + pName->get() + "\"");
        } else if (const auto* pInteger = item.as_integer()) {
            // Checked on the 64-bit value, since the cast below would silently drop higher bits.
            if (pInteger->get() < 0 || pInteger->get() > DWORD_MAX)
                Fail(item.source(), strItem, "flag bits must fit in 32 bits");
            dwBit = static_cast<std::uint32_t>(pInteger->get());
        } else {
            Fail(item.source(), strItem, "expected a flag name or an integer");
        }
        dwFlags |= dwBit;
    }
    return dwFlags;
}

// Unlike the other helpers this one requires the key, because a missing root or type has no
// default. A string must be a known name; anything else goes to Integer, which rejects values that
// are not integers or lie outside 0..nMax.
DWORD ManifestReader::Named(const toml::table& table, const std::string& strPath, const char* pszKey,
                            const NameTable& names, std::int64_t nMax) const
{
    const toml::node* pNode = table.get(pszKey);
    const std::string strKey = Join(strPath, pszKey);
    // There is no node to point at, so the error gives the position of the enclosing table.
    if (!pNode)
        Fail(table.source(), strKey, "missing key");
    std::uint32_t dwValue = 0;
    if (const auto* pName = pNode->as_string()) {
        if (!names.Find(pName->get().c_str(), dwValue))
            Fail(pNode->source(), strKey, "unknown name \"" + pName->get() + "\"");
        return dwValue;
    }
    // The key is known to exist here, so the default of 0 is never returned.
    return static_cast<DWORD>(Integer(table, strPath, pszKey, 0, nMax, 0));
}

const toml::array* ManifestReader::Tables(const toml::table& table, const std::string& strPath,
                                          const char* pszKey) const
{
    const toml::node* pNode = table.get(pszKey);
    if (!pNode)
        return nullptr;
    // An empty array says "none", as leaving the key out does.
    const toml::array* pArray = pNode->as_array();
    // The empty case is tested separately because is_array_of_tables is false for an array without
    // elements. Past this check every element is a table, and callers dereference as_table()
    // without testing it.
    if (!pArray || (!pArray->empty() && !pArray->is_array_of_tables()))
        Fail(pNode->source(), Join(strPath, pszKey),
             "expected an array of tables ([[" + TableHeader(strPath, pszKey) + "]] sections)");
    return pArray;
}

// Absent keys become empty strings or zeros, so every field read here is overwritten and nothing
// set earlier in the shortcut shows through.
void ManifestReader::ReadShortcut(const toml::table& table, const std::string& strPath,
                                  CSetupShortcut& shortcut) const
{
    const FieldTable<ShortcutField>& f = SHORTCUT_FIELDS;
    CheckKeys(table, strPath, f);
    shortcut.SetLinkPath(String(table, strPath, f[ShortcutField::link_path]));
    shortcut.SetTarget(String(table, strPath, f[ShortcutField::target]));
    shortcut.SetWorkingDir(String(table, strPath, f[ShortcutField::working_dir]));
    shortcut.SetDescription(String(table, strPath, f[ShortcutField::description]));
    shortcut.SetIconFile(String(table, strPath, f[ShortcutField::icon_file]));
    shortcut.SetArguments(String(table, strPath, f[ShortcutField::arguments]));
    shortcut.SetIconIndex(
        AsInt(Integer(table, strPath, f[ShortcutField::icon_index], INT_MIN32, DWORD_MAX, 0)));
    // The upper limit of 0xFFFF makes the cast to WORD lossless; 65536 is reported as an error
    // instead of becoming 0.
    shortcut.SetHotkey(
        static_cast<WORD>(Integer(table, strPath, f[ShortcutField::hotkey], 0, 0xFFFF, 0)));
    shortcut.SetShowCmd(
        AsInt(Integer(table, strPath, f[ShortcutField::show_cmd], INT_MIN32, DWORD_MAX, 0)));
}

// Only the root and type keys are required. The remaining fields default to empty text, zero or no
// flags, which matches what DumpRegEntry leaves out.
void ManifestReader::ReadRegEntry(const toml::table& table, const std::string& strPath,
                                  CSetupRegEntry& entry) const
{
    const FieldTable<RegEntryField>& f = REGENTRY_FIELDS;
    CheckKeys(table, strPath, f);
    entry.SetRootKey(Named(table, strPath, f[RegEntryField::root], g_rootKeys, DWORD_MAX));
    entry.SetKey(String(table, strPath, f[RegEntryField::key]));
    entry.SetValueName(String(table, strPath, f[RegEntryField::value_name]));
    entry.SetValueData(String(table, strPath, f[RegEntryField::value_data]));
    entry.SetDwordData(
        static_cast<DWORD>(Integer(table, strPath, f[RegEntryField::dword_data], 0, DWORD_MAX, 0)));
    entry.SetFlags(Flags(table, strPath, f[RegEntryField::flags], g_regEntryFlags));
    // The stream keeps 16 bits of the type.
    entry.SetValueType(Named(table, strPath, f[RegEntryField::type], g_valueTypes, 0xFFFF));
}

// Shared by the package and by each file; Record only needs SetRegEntryCount, GetRegEntryCount and
// GetRegEntry.
template <typename Record>
void ManifestReader::ReadRegEntries(const toml::table& table, const std::string& strPath,
                                    const char* pszKey, Record& owner) const
{
    const toml::array* pEntries = Tables(table, strPath, pszKey);
    // The count must be set before the loop, which writes into the owner's own entries. With no
    // array it is 0, so the loop never touches the null pEntries.
    owner.SetRegEntryCount(pEntries ? static_cast<DWORD>(pEntries->size()) : 0);
    for (DWORD i = 0; i < owner.GetRegEntryCount(); ++i)
        ReadRegEntry(*pEntries->get(i)->as_table(), Join(strPath, pszKey) + "[" + std::to_string(i) + "]",
                     owner.GetRegEntry(i));
}

void ManifestReader::ReadFile(const toml::table& table, const std::string& strPath, CSetupFile& file) const
{
    const FieldTable<FileField>& f = FILE_FIELDS;
    CheckKeys(table, strPath, f, PAYLOAD_KEY);
    // Only presence is required here; an explicit empty string passes. The other file keys may be
    // left out.
    if (!table.get(f[FileField::file_name]))
        Fail(table.source(), Join(strPath, f[FileField::file_name]), "missing key");
    file.SetResourceName(String(table, strPath, f[FileField::resource_name]));
    file.SetFileName(String(table, strPath, f[FileField::file_name]));
    // Binding the folder also fills shortcut fields; the shortcut is set
    // as a whole below, so those stay as the manifest says.
    file.SetFolder(String(table, strPath, f[FileField::folder]));
    file.SetFlags(Flags(table, strPath, f[FileField::flags], g_fileFlags));
    // The payload names the build's file behind the resource; the stream
    // does not carry it, so it only has to make sense.
    if (const toml::node* pPayload = table.get(PAYLOAD_KEY)) {
        if (!pPayload->as_string())
            Fail(pPayload->source(), Join(strPath, PAYLOAD_KEY), "expected a string");
        // This reads the resource name back from file, so SetResourceName has to run before the
        // payload check.
        if (file.GetResourceName().IsEmpty())
            Fail(pPayload->source(), Join(strPath, PAYLOAD_KEY),
                 std::string("a payload needs a ") + f[FileField::resource_name]);
    }
    if (const toml::node* pShortcut = table.get(f[FileField::shortcut])) {
        const std::string strShortcut = Join(strPath, f[FileField::shortcut]);
        if (!pShortcut->as_table())
            Fail(pShortcut->source(), strShortcut, "expected a table ([" + strShortcut + "])");
        ReadShortcut(*pShortcut->as_table(), strShortcut, file.GetShortcut());
    } else {
        // Without a shortcut table the whole record is reset, which discards whatever SetFolder
        // put into it.
        file.GetShortcut() = CSetupShortcut();
    }
    ReadRegEntries(table, strPath, f[FileField::registry], file);
}

// Reads the top level and then descends into files and registry entries. Values go into info as
// they are read, so after an exception it may be partly filled and should be discarded.
void ManifestReader::Read(CSetupInfo& info)
{
    // A folder or a missing file must not read as an empty manifest.
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing, so this path
    // also ends in a ManifestError.
    if (!std::filesystem::is_regular_file(m_strPath, error))
        throw ManifestError(m_strPath + ": not a readable manifest file");
    toml::table root;
    try {
        root = toml::parse_file(m_strPath);
    } catch (const toml::parse_error& e) {
        // Turns the parser's exception into a ManifestError, so callers of LoadManifest handle
        // syntax errors and bad values in the same way.
        Fail(e.source(), std::string(), std::string(e.description()));
    }
    const FieldTable<InfoField>& f = INFO_FIELDS;
    const std::string strTop;
    CheckKeys(root, strTop, f);
    info.SetSchema(
        static_cast<WORD>(Integer(root, strTop, f[InfoField::schema], 0, 0xFFFF, SETUPINFO_SCHEMA)));
    info.SetProductName(String(root, strTop, f[InfoField::product_name]));
    info.SetVersionMajor(String(root, strTop, f[InfoField::version_major]));
    info.SetVersionMinor(String(root, strTop, f[InfoField::version_minor]));
    info.SetFolderName(String(root, strTop, f[InfoField::folder_name]));
    info.SetPublisher(String(root, strTop, f[InfoField::publisher]));
    info.SetInstallLocation(String(root, strTop, f[InfoField::install_location]));
    info.SetShortcutFolder(String(root, strTop, f[InfoField::shortcut_folder]));
    // Defaults to 1 when the key is absent, while the integers in shortcuts and registry entries
    // default to 0.
    info.SetInstallShortcuts(
        AsInt(Integer(root, strTop, f[InfoField::install_shortcuts], INT_MIN32, DWORD_MAX, 1)));

    const toml::array* pFiles = Tables(root, strTop, f[InfoField::files]);
    // Sizes the file list first; the loop then fills each element through the reference passed to
    // ReadFile.
    info.SetFileCount(pFiles ? static_cast<DWORD>(pFiles->size()) : 0);
    for (DWORD i = 0; i < info.GetFileCount(); ++i)
        ReadFile(*pFiles->get(i)->as_table(),
                 Join(strTop, f[InfoField::files]) + "[" + std::to_string(i) + "]", info.GetFile(i));
    ReadRegEntries(root, strTop, f[InfoField::registry], info);
}

} // namespace

void LoadManifest(const std::string& strPath, CSetupInfo& info)
{
    ManifestReader(strPath).Read(info);
}
