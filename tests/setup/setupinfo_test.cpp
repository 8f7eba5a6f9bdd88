#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "stream_util.h"

namespace {

// The 21-byte stream of the right schema with every string empty and no records.
Bytes EmptyStream()
{
    Bytes b;
    PutWord(b, 2);
    b.insert(b.end(), 7, 0);
    PutDword(b, 0);
    PutDword(b, 0);
    PutDword(b, 1);
    return b;
}

// Offset of the file count in EmptyStream().
const std::size_t FILE_COUNT_OFFSET = 9;
const std::size_t REGISTRY_COUNT_OFFSET = 13;

void SetDword(Bytes& b, std::size_t nOffset, DWORD dw)
{
    for (int i = 0; i < 4; ++i)
        b[nOffset + i] = static_cast<BYTE>(dw >> (8 * i));
}

TEST(SetupInfo, ShippedStreamStoresBackByteForByte)
{
    const Bytes shipped = ShippedStream();
    ASSERT_EQ(shipped.size(), 1346u);
    CSetupInfo info;
    LoadFrom(shipped, info);
    EXPECT_EQ(StoreToBytes(info), shipped);
}

TEST(SetupInfo, ShippedStreamHoldsThePackage)
{
    CSetupInfo info;
    LoadFrom(ShippedStream(), info);
    EXPECT_EQ(info.GetSchema(), 2);
    EXPECT_EQ(info.GetFolderName(), "Kronvik");
    EXPECT_TRUE(info.GetInstallLocation().IsEmpty());
    EXPECT_TRUE(info.GetShortcutFolder().IsEmpty());
    EXPECT_EQ(info.GetInstallShortcuts(), 1);

    struct Case {
        const char* pszFileName;
        bool bHasResource;
        DWORD dwFlags;
        DWORD nRegEntries;
    };
    const Case cases[] = {
        {"kronvik.exe", true, 0x0C, 1},        {"kronvik.hlp", true, 0x08, 0},
        {"kronvik.cnt", true, 0, 0},           {"servers.txt", true, 0, 0},
        {"kronvik.dll", true, 0, 0},           {"HandLong.bmp.sample", true, 0, 0},
        {"HandShort.bmp.sample", true, 0, 0},  {"zkuninstall.exe", true, 0x23, 0},
        {"servers.txt.old", false, 0x40, 0},   {"kronvik.gid", false, 0x40, 0},
        {"kronvik.fts", false, 0x40, 0},       {"kronlog.txt", false, 0x40, 0},
    };
    ASSERT_EQ(info.GetFileCount(), std::size(cases));
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        SCOPED_TRACE(cases[i].pszFileName);
        const CSetupFile& file = info.GetFile(i);
        EXPECT_EQ(file.GetFileName(), cases[i].pszFileName);
        EXPECT_EQ(file.GetResourceName(), cases[i].bHasResource ? cases[i].pszFileName : "");
        EXPECT_EQ(file.GetFlags(), cases[i].dwFlags);
        EXPECT_EQ(file.GetRegEntryCount(), cases[i].nRegEntries);
    }
    const CSetupRegEntry& run = info.GetFile(0).GetRegEntry(0);
    EXPECT_EQ(run.GetRootKey(), 0x80000001u);
    EXPECT_EQ(run.GetKey(), "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    EXPECT_EQ(run.GetValueName(), "Kronvik");
    EXPECT_EQ(run.GetFlags(), RF_UNINSTALLONLY);
    EXPECT_EQ(run.GetValueType(), RVT_STRING);

    const CString strProduct = "Software\\" + info.GetPublisher() + "\\Kronvik";
    const CString strPublisher = "Software\\" + info.GetPublisher();
    struct EntryCase {
        DWORD hRoot;
        CString strKey;
        const char* pszValueName;
        DWORD dwFlags;
    };
    const EntryCase entries[] = {
        {0x80000001, strProduct, "", 0},
        {0x80000002, strProduct, "", 0},
        {0x80000001, strPublisher, "", 3},
        {0x80000002, strPublisher, "", 3},
        {0x80000001, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Kronvik", 1},
    };
    ASSERT_EQ(info.GetRegEntryCount(), std::size(entries));
    for (DWORD i = 0; i < info.GetRegEntryCount(); ++i) {
        SCOPED_TRACE(i);
        const CSetupRegEntry& entry = info.GetRegEntry(i);
        EXPECT_EQ(entry.GetRootKey(), entries[i].hRoot);
        EXPECT_EQ(entry.GetKey(), entries[i].strKey);
        EXPECT_EQ(entry.GetValueName(), entries[i].pszValueName);
        EXPECT_TRUE(entry.GetValueData().IsEmpty());
        EXPECT_EQ(entry.GetFlags(), entries[i].dwFlags);
        EXPECT_EQ(entry.GetValueType(), RVT_STRING);
    }
}

TEST(SetupInfo, LoadsFromADiskFileThroughTheBufferedArchive)
{
    const Bytes shipped = ShippedStream();
    const TempFolder folder;
    const std::string strPath = folder.Path("setupinf.dat");
    WriteBinaryFile(strPath, shipped);

    CSetupInfo info;
    {
        CFile file(strPath.c_str(), CFile::modeRead | CFile::typeBinary);
        CArchive ar(&file, CArchive::load, 4096);
        info.Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(info.GetFileCount(), 12u);
    EXPECT_EQ(StoreToBytes(info), shipped);
}

TEST(SetupInfo, EmptyStreamIs21BytesAndInstallsNothing)
{
    CSetupInfo fresh;
    EXPECT_EQ(StoreToBytes(fresh), EmptyStream());

    CSetupInfo info;
    LoadFrom(EmptyStream(), info);
    EXPECT_EQ(info.GetFileCount(), 0u);
    EXPECT_EQ(info.GetRegEntryCount(), 0u);
    EXPECT_TRUE(info.GetProductName().IsEmpty());
    EXPECT_EQ(StoreToBytes(info), EmptyStream());
}

TEST(SetupInfo, OnlySchemaTwoLoads)
{
    for (WORD wSchema : {0, 1, 3, 0x0200, 0xFFFF}) {
        SCOPED_TRACE(wSchema);
        Bytes b = EmptyStream();
        b[0] = static_cast<BYTE>(wSchema);
        b[1] = static_cast<BYTE>(wSchema >> 8);
        CSetupInfo info;
        try {
            LoadFrom(b, info);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
            EXPECT_EQ(e.m_strField, "schema");
        }
    }
}

TEST(SetupInfo, EveryTruncationFailsAsEndOfFile)
{
    const Bytes shipped = ShippedStream();
    for (std::size_t n = 0; n < shipped.size(); ++n) {
        SCOPED_TRACE(n);
        const Bytes prefix(shipped.begin(), shipped.begin() + static_cast<std::ptrdiff_t>(n));
        CSetupInfo info;
        try {
            LoadFrom(prefix, info);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            EXPECT_TRUE(e.m_bHasPlace);
            EXPECT_LE(e.m_ullOffset, n);
        }
    }
}

TEST(SetupInfo, TrailingBytesAreIgnored)
{
    Bytes b = ShippedStream();
    const std::size_t nSize = b.size();
    b.insert(b.end(), {0xDE, 0xAD, 0xBE, 0xEF});
    CSetupInfo info;
    LoadFrom(b, info);
    EXPECT_EQ(StoreToBytes(info).size(), nSize);
}

TEST(SetupInfo, FailurePlaceNamesTheRecordAndField)
{
    CSetupInfo info;
    info.SetFileCount(1);
    info.GetFile(0).GetShortcut().SetDescription(CString('x', 100));
    Bytes b = StoreToBytes(info);
    // Schema, seven empty strings, file count, three empty strings, flags,
    // entry count, three empty shortcut strings: the description starts at 27.
    const std::size_t nDescriptionOffset = 2 + 7 + 4 + 3 + 4 + 4 + 3;
    ASSERT_EQ(b[nDescriptionOffset], 100);
    b.resize(nDescriptionOffset + 50);
    CSetupInfo loaded;
    try {
        LoadFrom(b, loaded);
        ADD_FAILURE() << "loaded";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_strField, "files[0].shortcut.description");
        EXPECT_EQ(e.m_ullOffset, nDescriptionOffset);
        const std::string strMessage(e.GetErrorMessage());
        EXPECT_NE(strMessage.find("files[0].shortcut.description at byte offset 27"), std::string::npos)
            << strMessage;
    }
}

// Counts that the stream cannot hold are refused before anything is
// allocated; the place names the count.
TEST(SetupInfo, CountsBeyondTheStreamFailWithoutAllocating)
{
    struct Case {
        const char* pszName;
        std::size_t nOffset;
        DWORD nCount;
        const char* pszField;
    };
    const Case cases[] = {
        {"all files", FILE_COUNT_OFFSET, 0xFFFFFFFF, "files count"},
        {"one file too many", FILE_COUNT_OFFSET, 1, "files count"},
        {"huge file count", FILE_COUNT_OFFSET, 0x10000000, "files count"},
        {"all entries", REGISTRY_COUNT_OFFSET, 0xFFFFFFFF, "registry count"},
        {"large entry count", REGISTRY_COUNT_OFFSET, 0x08000000, "registry count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Bytes b = EmptyStream();
        SetDword(b, c.nOffset, c.nCount);
        CSetupInfo info;
        try {
            LoadFrom(b, info);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
            EXPECT_EQ(e.m_strField, c.pszField);
            EXPECT_EQ(e.m_ullOffset, c.nOffset);
        }
    }
}

// A file that says it is huge and reads as zeros after a given prefix, so a
// count can pass the bytes-left test without a huge stream in memory.
class CHugeFile : public CMemFile {
public:
    CHugeFile(const Bytes& prefix, ULONGLONG ullLength) : CMemFile(prefix.data(), prefix.size()), m_ullLength(ullLength) {}

    UINT Read(void* pBuf, UINT nCount) override
    {
        const ULONGLONG ullHere = GetPosition();
        UINT nRead = CMemFile::Read(pBuf, nCount);
        if (nRead < nCount) {
            const ULONGLONG ullZeros = std::min<ULONGLONG>(nCount - nRead, m_ullLength - (ullHere + nRead));
            std::memset(static_cast<BYTE*>(pBuf) + nRead, 0, static_cast<std::size_t>(ullZeros));
            nRead += static_cast<UINT>(ullZeros);
            Seek(static_cast<LONGLONG>(ullHere + nRead), CFile::begin);
        }
        return nRead;
    }
    ULONGLONG GetLength() const override { return m_ullLength; }

private:
    ULONGLONG m_ullLength;
};

TEST(SetupInfo, CountWhoseArrayExceeds32BitsIsAMemoryError)
{
    for (std::size_t nOffset : {FILE_COUNT_OFFSET, REGISTRY_COUNT_OFFSET}) {
        SCOPED_TRACE(nOffset);
        Bytes b = EmptyStream();
        SetDword(b, nOffset, 0xFFFFFFFF);
        b.resize(nOffset + 4);
        CHugeFile file(b, 1ULL << 40);
        CArchive ar(&file, CArchive::load);
        CSetupInfo info;
        EXPECT_THROW(info.Serialize(ar), CMemoryException);
        EXPECT_EQ(info.GetFileCount(), 0u);
        EXPECT_EQ(info.GetRegEntryCount(), 0u);
    }
}

TEST(SetupInfo, UnknownBitsAndValueTypesAreCarriedThrough)
{
    CSetupInfo info;
    info.SetInstallShortcuts(7);
    info.SetFileCount(1);
    CSetupFile& file = info.GetFile(0);
    file.SetFileName("a.exe");
    file.SetFlags(0xFFFFFF80u | FF_SHARED | FF_UNINSTALLER);
    file.SetRegEntryCount(2);
    file.GetRegEntry(0).SetFlags(0xFFFFFFFCu | RF_UNINSTALLONLY);
    file.GetRegEntry(0).SetValueType(3);
    // Held as 32 bits, stored as the low 16.
    file.GetRegEntry(1).SetValueType(0x10002);
    info.SetRegEntryCount(1);
    info.GetRegEntry(0).SetFlags(0x80000002u);
    info.GetRegEntry(0).SetValueType(0xFFFF);

    const Bytes stored = StoreToBytes(info);
    CSetupInfo loaded;
    LoadFrom(stored, loaded);
    EXPECT_EQ(loaded.GetInstallShortcuts(), 7);
    EXPECT_EQ(loaded.GetFile(0).GetFlags(), 0xFFFFFFA1u);
    EXPECT_EQ(loaded.GetFile(0).GetRegEntry(0).GetFlags(), 0xFFFFFFFDu);
    EXPECT_EQ(loaded.GetFile(0).GetRegEntry(0).GetValueType(), 3u);
    EXPECT_EQ(loaded.GetFile(0).GetRegEntry(1).GetValueType(), RVT_DWORD);
    EXPECT_EQ(loaded.GetRegEntry(0).GetFlags(), 0x80000002u);
    EXPECT_EQ(loaded.GetRegEntry(0).GetValueType(), 0xFFFFu);
    EXPECT_EQ(StoreToBytes(loaded), stored);
}

TEST(SetupInfo, StringLengthsAtThePrefixBoundaries)
{
    for (int nLength : {254, 255}) {
        SCOPED_TRACE(nLength);
        CSetupInfo info;
        info.SetProductName(CString('x', nLength));
        const Bytes stored = StoreToBytes(info);
        ASSERT_GT(stored.size(), 4u);
        if (nLength == 254) {
            EXPECT_EQ(stored.size(), 21u + 254u);
            EXPECT_EQ(stored[2], 254);
        } else {
            EXPECT_EQ(stored.size(), 21u + 255u + 2u);
            EXPECT_EQ(stored[2], 0xFF);
            EXPECT_EQ(stored[3], 0xFF);
            EXPECT_EQ(stored[4], 0x00);
        }
        CSetupInfo loaded;
        LoadFrom(stored, loaded);
        EXPECT_EQ(loaded.GetProductName(), CString('x', nLength));
    }
}

TEST(SetupInfo, SetFolderBindsTheShortcut)
{
    CSetupFile file;
    file.SetFileName("kronvik.exe");
    CSetupShortcut& shortcut = file.GetShortcut();
    shortcut.SetTarget("elsewhere.exe");
    shortcut.SetIconFile("icon.ico");
    shortcut.SetWorkingDir("D:\\");
    shortcut.SetDescription("Kronvik");
    shortcut.SetArguments("/x");
    shortcut.SetIconIndex(2);
    shortcut.SetHotkey(0x0641);
    shortcut.SetShowCmd(3);

    file.SetFolder("C:\\Program Files\\Kronvik\\");
    EXPECT_EQ(file.GetFolder(), "C:\\Program Files\\Kronvik\\");
    EXPECT_EQ(shortcut.GetTarget(), "C:\\Program Files\\Kronvik\\kronvik.exe");
    EXPECT_EQ(shortcut.GetIconFile(), "C:\\Program Files\\Kronvik\\icon.ico");
    EXPECT_EQ(shortcut.GetWorkingDir(), "C:\\Program Files\\Kronvik\\");
    EXPECT_EQ(shortcut.GetDescription(), "Kronvik");
    EXPECT_EQ(shortcut.GetArguments(), "/x");
    EXPECT_EQ(shortcut.GetIconIndex(), 2);
    EXPECT_EQ(shortcut.GetHotkey(), 0x0641);
    EXPECT_EQ(shortcut.GetShowCmd(), 3);
}

// The icon comes from the file the package names in the same folder, or
// from the file itself; bound again to another folder, the name stays.
TEST(SetupInfo, SetFolderTakesTheIconFromTheNamedFile)
{
    const struct {
        const char* pszPackaged;
        const char* pszIconName;
    } cases[] = {
        {"", "kronvik.hlp"},
        {"kronvik.exe", "kronvik.exe"},
        {"D:\\elsewhere\\kronvik.ico", "kronvik.ico"},
        {"D:\\elsewhere\\", "kronvik.hlp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszPackaged);
        CSetupFile file;
        file.SetFileName("kronvik.hlp");
        file.GetShortcut().SetIconFile(c.pszPackaged);
        for (const char* pszFolder : {"C:\\Kronvik\\", "D:\\Moved\\"}) {
            file.SetFolder(pszFolder);
            EXPECT_EQ(file.GetShortcut().GetIconFile(), CString(pszFolder) + c.pszIconName);
            EXPECT_EQ(file.GetShortcut().GetTarget(), CString(pszFolder) + "kronvik.hlp");
        }
    }
}

TEST(SetupInfo, SettingStringDataMakesAStringEntry)
{
    CSetupRegEntry entry;
    entry.SetValueType(RVT_DWORD);
    entry.SetDwordData(5);
    entry.SetValueData("text");
    EXPECT_EQ(entry.GetValueType(), RVT_STRING);
    EXPECT_EQ(entry.GetDwordData(), 5u);
}

TEST(SetupInfo, VersionTextIsMajorDotMinor)
{
    CSetupInfo info;
    EXPECT_EQ(info.GetVersionText(), ".") << "both parts empty";
    info.SetVersionMajor("2");
    info.SetVersionMinor("3");
    EXPECT_EQ(info.GetVersionText(), "2.3");
    info.SetVersionMinor("");
    EXPECT_EQ(info.GetVersionText(), "2.");
}

TEST(SetupInfo, HostVersionInfoIsZeroedWithItsSize)
{
    CSetupInfo info;
    EXPECT_EQ(info.GetVersionInfo().dwOSVersionInfoSize, 148u);
    EXPECT_FALSE(info.IsWindowsNT());
}

} // namespace
