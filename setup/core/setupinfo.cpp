// The setup information's records and their stream, loaded and stored byte for byte.
#include "core/setupinfo.h"

#include "core/setupnames.h"

#include <cassert>
#include <cstring>
#include <new>

namespace {

// Smallest stream size of each record (every string empty), used to refuse
// a count the rest of the stream cannot hold before anything is allocated.
const ULONGLONG MIN_SHORTCUT_BYTES = 6 * 1 + 4 + 2 + 4;
const ULONGLONG MIN_REGENTRY_BYTES = 4 + 3 * 1 + 4 + 4 + 2;
const ULONGLONG MIN_FILE_BYTES = 3 * 1 + 4 + 4 + MIN_SHORTCUT_BYTES;

// Largest record array the loader allocates, in bytes: the size must fit
// in 32 bits on every platform the stream is read on.
const ULONGLONG MAX_ARRAY_BYTES = 0xFFFFFFFFULL;

// Loads or stores one field. A failing load names the field and the offset
// at which it starts, unless a nested field already did.
template <typename T>
void Exchange(CArchive& ar, T& value, const char* pszField)
{
    const ULONGLONG ullStart = ar.GetPosition();
    try {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    } catch (CArchiveException& e) {
        if (!e.m_bHasPlace)
            e.SetPlace(pszField, ullStart);
        throw;
    }
}

// A field held in memory as T but encoded as TStream (zero-extended on load,
// cut to the stream's width on store).
template <typename TStream, typename T>
void ExchangeAs(CArchive& ar, T& value, const char* pszField)
{
    TStream stream = static_cast<TStream>(value);
    Exchange(ar, stream, pszField);
    if (ar.IsLoading())
        value = static_cast<T>(stream);
}

// Prefixes the place of a failure inside a record with the record's name.
void NameRecord(CArchiveException& e, const char* pszArray, DWORD nIndex)
{
    CString strPlace;
    strPlace.Format("%s[%lu]", pszArray, static_cast<unsigned long>(nIndex));
    if (!e.m_strField.IsEmpty())
        strPlace += CString(".") + e.m_strField;
    e.m_strField = strPlace;
}

// A record count followed by its records. On load the old records are
// replaced only once the count has been accepted and the array allocated.
template <typename T>
void SerializeRecords(CArchive& ar, std::unique_ptr<T[]>& pRecords, DWORD& nCount,
                      const char* pszArray, ULONGLONG ullMinBytes)
{
    const CString strCountField = CString(pszArray) + " count";
    const ULONGLONG ullCountOffset = ar.GetPosition();
    DWORD nStreamCount = nCount;
    Exchange(ar, nStreamCount, strCountField);
    if (ar.IsLoading()) {
        if (nStreamCount * ullMinBytes > ar.GetBytesLeft()) {
            CArchiveException e = ar.MakeException(CArchiveException::endOfFile);
            e.SetPlace(strCountField, ullCountOffset);
            throw e;
        }
        if (nStreamCount * static_cast<ULONGLONG>(sizeof(T)) > MAX_ARRAY_BYTES)
            throw CMemoryException();
        std::unique_ptr<T[]> pLoaded;
        if (nStreamCount > 0) {
            try {
                pLoaded.reset(new T[nStreamCount]);
            } catch (const std::bad_alloc&) {
                throw CMemoryException();
            }
        }
        pRecords = std::move(pLoaded);
        nCount = nStreamCount;
    }
    for (DWORD i = 0; i < nCount; ++i) {
        try {
            pRecords[i].Serialize(ar);
        } catch (CArchiveException& e) {
            NameRecord(e, pszArray, i);
            throw;
        }
    }
}

template <typename T>
void ReplaceRecords(std::unique_ptr<T[]>& pRecords, DWORD& nCount, DWORD nNewCount)
{
    pRecords.reset(nNewCount > 0 ? new T[nNewCount] : nullptr);
    nCount = nNewCount;
}

} // namespace

void CSetupRecord::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
}

void CSetupShortcut::Serialize(CArchive& ar)
{
    CSetupRecord::Serialize(ar);
    Exchange(ar, m_strLinkPath, SHORTCUT_FIELDS[ShortcutField::link_path]);
    Exchange(ar, m_strTarget, SHORTCUT_FIELDS[ShortcutField::target]);
    Exchange(ar, m_strWorkingDir, SHORTCUT_FIELDS[ShortcutField::working_dir]);
    Exchange(ar, m_strDescription, SHORTCUT_FIELDS[ShortcutField::description]);
    Exchange(ar, m_strIconFile, SHORTCUT_FIELDS[ShortcutField::icon_file]);
    Exchange(ar, m_strArguments, SHORTCUT_FIELDS[ShortcutField::arguments]);
    ExchangeAs<DWORD>(ar, m_nIconIndex, SHORTCUT_FIELDS[ShortcutField::icon_index]);
    Exchange(ar, m_wHotkey, SHORTCUT_FIELDS[ShortcutField::hotkey]);
    ExchangeAs<DWORD>(ar, m_nShowCmd, SHORTCUT_FIELDS[ShortcutField::show_cmd]);
}

void CSetupRegEntry::Serialize(CArchive& ar)
{
    CSetupRecord::Serialize(ar);
    Exchange(ar, m_hRootKey, REGENTRY_FIELDS[RegEntryField::root]);
    Exchange(ar, m_strKey, REGENTRY_FIELDS[RegEntryField::key]);
    Exchange(ar, m_strValueName, REGENTRY_FIELDS[RegEntryField::value_name]);
    Exchange(ar, m_strValueData, REGENTRY_FIELDS[RegEntryField::value_data]);
    Exchange(ar, m_dwValueData, REGENTRY_FIELDS[RegEntryField::dword_data]);
    Exchange(ar, m_dwFlags, REGENTRY_FIELDS[RegEntryField::flags]);
    ExchangeAs<WORD>(ar, m_nValueType, REGENTRY_FIELDS[RegEntryField::type]);
}

void CSetupFile::Serialize(CArchive& ar)
{
    CSetupRecord::Serialize(ar);
    Exchange(ar, m_strResourceName, FILE_FIELDS[FileField::resource_name]);
    Exchange(ar, m_strFileName, FILE_FIELDS[FileField::file_name]);
    Exchange(ar, m_strFolder, FILE_FIELDS[FileField::folder]);
    Exchange(ar, m_dwFlags, FILE_FIELDS[FileField::flags]);
    SerializeRecords(ar, m_pRegEntries, m_nRegEntries, FILE_FIELDS[FileField::registry],
                     MIN_REGENTRY_BYTES);
    try {
        m_shortcut.Serialize(ar);
    } catch (CArchiveException& e) {
        e.m_strField = CString(FILE_FIELDS[FileField::shortcut]) + "." + e.m_strField;
        throw;
    }
}

void CSetupFile::SetFolder(const CString& strFolder)
{
    m_strFolder = strFolder;
    m_shortcut.SetTarget(strFolder + m_strFileName);
    const CString strIconFile = m_shortcut.GetIconFile();
    const CString strIconName = strIconFile.Mid(strIconFile.ReverseFind('\\') + 1);
    m_shortcut.SetIconFile(strFolder + (strIconName.IsEmpty() ? m_strFileName : strIconName));
    m_shortcut.SetWorkingDir(strFolder);
}

CSetupRegEntry& CSetupFile::GetRegEntry(DWORD nIndex)
{
    assert(nIndex < m_nRegEntries);
    return m_pRegEntries[nIndex];
}

const CSetupRegEntry& CSetupFile::GetRegEntry(DWORD nIndex) const
{
    assert(nIndex < m_nRegEntries);
    return m_pRegEntries[nIndex];
}

void CSetupFile::SetRegEntryCount(DWORD nCount)
{
    ReplaceRecords(m_pRegEntries, m_nRegEntries, nCount);
}

CSetupInfo::CSetupInfo()
{
    std::memset(&m_osvi, 0, sizeof m_osvi);
    m_osvi.dwOSVersionInfoSize = sizeof m_osvi;
}

void CSetupInfo::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    WORD wSchema = m_wSchema;
    Exchange(ar, wSchema, INFO_FIELDS[InfoField::schema]);
    if (ar.IsLoading() && wSchema != m_wSchema) {
        CArchiveException e = ar.MakeException(CArchiveException::badSchema);
        e.SetPlace(INFO_FIELDS[InfoField::schema], 0);
        throw e;
    }
    Exchange(ar, m_strProductName, INFO_FIELDS[InfoField::product_name]);
    Exchange(ar, m_strVersionMajor, INFO_FIELDS[InfoField::version_major]);
    Exchange(ar, m_strVersionMinor, INFO_FIELDS[InfoField::version_minor]);
    Exchange(ar, m_strFolderName, INFO_FIELDS[InfoField::folder_name]);
    Exchange(ar, m_strPublisher, INFO_FIELDS[InfoField::publisher]);
    Exchange(ar, m_strInstallLocation, INFO_FIELDS[InfoField::install_location]);
    Exchange(ar, m_strShortcutFolder, INFO_FIELDS[InfoField::shortcut_folder]);
    SerializeRecords(ar, m_pFiles, m_nFiles, INFO_FIELDS[InfoField::files], MIN_FILE_BYTES);
    SerializeRecords(ar, m_pRegEntries, m_nRegEntries, INFO_FIELDS[InfoField::registry],
                     MIN_REGENTRY_BYTES);
    ExchangeAs<DWORD>(ar, m_bInstallShortcuts, INFO_FIELDS[InfoField::install_shortcuts]);
}

CSetupFile& CSetupInfo::GetFile(DWORD nIndex)
{
    assert(nIndex < m_nFiles);
    return m_pFiles[nIndex];
}

const CSetupFile& CSetupInfo::GetFile(DWORD nIndex) const
{
    assert(nIndex < m_nFiles);
    return m_pFiles[nIndex];
}

void CSetupInfo::SetFileCount(DWORD nCount)
{
    ReplaceRecords(m_pFiles, m_nFiles, nCount);
}

CSetupRegEntry& CSetupInfo::GetRegEntry(DWORD nIndex)
{
    assert(nIndex < m_nRegEntries);
    return m_pRegEntries[nIndex];
}

const CSetupRegEntry& CSetupInfo::GetRegEntry(DWORD nIndex) const
{
    assert(nIndex < m_nRegEntries);
    return m_pRegEntries[nIndex];
}

void CSetupInfo::SetRegEntryCount(DWORD nCount)
{
    ReplaceRecords(m_pRegEntries, m_nRegEntries, nCount);
}
