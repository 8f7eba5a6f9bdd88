#include <gtest/gtest.h>

#include "stream_util.h"

namespace {

// One complete stream written out by hand from the format, so that the
// layout is pinned independently of Serialize: the header strings, one file
// record with one registry entry and its shortcut, one package-wide entry
// and the shortcut switch. Integers are little-endian; every string here is
// shorter than 255 characters, so its prefix is one length byte. Each field
// holds a value of its own, so that a field swapped, skipped or read in the
// wrong width shows.
const BYTE FIXTURE[] = {
    0x02, 0x00,                                                          // schema: WORD 2
    12, 'K', 'r', 'o', 'n', 'v', 'i', 'k', ' ', 'M', 'a', 'i', 'l',      // product name
    1, '2',                                                              // major version
    1, '3',                                                              // minor version
    7, 'K', 'r', 'o', 'n', 'v', 'i', 'k',                                // folder name
    7, 'N', 'o', 'r', 'd', 'l', 'y', 's',                                // publisher
    6, 'C', ':', '\\', 'K', 'V', '\\',                                   // install location
    8, 'C', ':', '\\', 'M', 'e', 'n', 'u', '\\',                         // shortcut folder
    0x01, 0x00, 0x00, 0x00,                                              // file count: DWORD 1

    // File record 0.
    6, 'K', 'V', '.', 'E', 'X', 'E',                                     // resource name
    6, 'k', 'v', '.', 'e', 'x', 'e',                                     // file name
    6, 'C', ':', '\\', 'K', 'V', '\\',                                   // folder
    0x1C, 0x01, 0x00, 0x00,        // flags: FF_APPPATH | FF_SHORTCUT | FF_REGISTRY and the meaningless 0x100
    0x01, 0x00, 0x00, 0x00,                                              // registry entry count: 1
    // Its registry entry 0.
    0x01, 0x00, 0x00, 0x80,                                              // root key: HKEY_CURRENT_USER
    16, 'S', 'o', 'f', 't', 'w', 'a', 'r', 'e', '\\', 'N', 'o', 'r', 'd', 'l', 'y', 's', // key
    4, 'P', 'a', 't', 'h',                                               // value name
    12, 'C', ':', '\\', 'K', 'V', '\\', 'k', 'v', '.', 'e', 'x', 'e',    // string data
    0x78, 0x56, 0x34, 0x12,                                              // DWORD data: 0x12345678
    0x02, 0x00, 0x00, 0x00,                                              // flags: 0x02, carried only
    0x01, 0x00,                                                          // value type: WORD 1, RVT_STRING
    // Its shortcut, after the entries although the object holds it before them.
    16, 'K', 'r', 'o', 'n', 'v', 'i', 'k', ' ', 'M', 'a', 'i', 'l', '.', 'l', 'n', 'k', // link path
    12, 'C', ':', '\\', 'K', 'V', '\\', 'k', 'v', '.', 'e', 'x', 'e',    // target
    6, 'C', ':', '\\', 'K', 'V', '\\',                                   // working folder
    16, 'K', 'r', 'o', 'n', 'v', 'i', 'k', ' ', 'M', 'a', 'i', 'l', ' ', '2', '.', '3', // description
    12, 'C', ':', '\\', 'K', 'V', '\\', 'k', 'v', '.', 'e', 'x', 'e',    // icon file
    2, '/', 's',                                                         // arguments
    0x02, 0x00, 0x00, 0x00,                                              // icon index: DWORD 2
    0x41, 0x06,                                                          // hot key: WORD 0x0641, Ctrl+Shift+A
    0x03, 0x00, 0x00, 0x00,                                              // show command: DWORD 3

    0x01, 0x00, 0x00, 0x00,                                              // package-wide entry count: 1
    // Package-wide registry entry 0.
    0x02, 0x00, 0x00, 0x80,                                              // root key: HKEY_LOCAL_MACHINE
    24, 'S', 'o', 'f', 't', 'w', 'a', 'r', 'e', '\\', 'N', 'o', 'r', 'd', 'l', 'y', 's',
    '\\', 'K', 'r', 'o', 'n', 'v', 'i', 'k',                             // key
    0,                                                                   // value name: empty, the default value
    0,                                                                   // string data: empty
    0x0D, 0x0C, 0x0B, 0x0A,                                              // DWORD data: 0x0A0B0C0D
    0x01, 0x00, 0x00, 0x00,                                              // flags: RF_UNINSTALLONLY
    0x02, 0x00,                                                          // value type: WORD 2, RVT_DWORD

    0x00, 0x00, 0x00, 0x00,                                              // install shortcuts: 0, not the default 1
};

Bytes Fixture()
{
    return Bytes(FIXTURE, FIXTURE + sizeof FIXTURE);
}

// The object the fixture describes, built through the setters alone.
void BuildFixtureObject(CSetupInfo& info)
{
    info.SetProductName("Kronvik Mail");
    info.SetVersionMajor("2");
    info.SetVersionMinor("3");
    info.SetFolderName("Kronvik");
    info.SetPublisher("Nordlys");
    info.SetInstallLocation("C:\\KV\\");
    info.SetShortcutFolder("C:\\Menu\\");
    info.SetInstallShortcuts(0);

    info.SetFileCount(1);
    CSetupFile& file = info.GetFile(0);
    file.SetResourceName("KV.EXE");
    file.SetFileName("kv.exe");
    file.SetFlags(FF_APPPATH | FF_SHORTCUT | FF_REGISTRY | 0x100);
    file.SetRegEntryCount(1);
    CSetupRegEntry& fileEntry = file.GetRegEntry(0);
    fileEntry.SetRootKey(0x80000001);
    fileEntry.SetKey("Software\\Nordlys");
    fileEntry.SetValueName("Path");
    fileEntry.SetValueData("C:\\KV\\kv.exe");
    fileEntry.SetDwordData(0x12345678);
    fileEntry.SetFlags(0x02);
    CSetupShortcut& shortcut = file.GetShortcut();
    // Folder, target, icon file and working folder in one step.
    file.SetFolder("C:\\KV\\");
    shortcut.SetLinkPath("Kronvik Mail.lnk");
    shortcut.SetDescription("Kronvik Mail 2.3");
    shortcut.SetArguments("/s");
    shortcut.SetIconIndex(2);
    shortcut.SetHotkey(0x0641);
    shortcut.SetShowCmd(3);

    info.SetRegEntryCount(1);
    CSetupRegEntry& entry = info.GetRegEntry(0);
    entry.SetRootKey(0x80000002);
    entry.SetKey("Software\\Nordlys\\Kronvik");
    entry.SetDwordData(0x0A0B0C0D);
    entry.SetFlags(RF_UNINSTALLONLY);
    entry.SetValueType(RVT_DWORD);
}

TEST(SetupInfoLayout, LoadingTheFixtureGivesEveryField)
{
    CSetupInfo info;
    LoadFrom(Fixture(), info);

    EXPECT_EQ(info.GetSchema(), 2);
    EXPECT_EQ(info.GetProductName(), "Kronvik Mail");
    EXPECT_EQ(info.GetVersionMajor(), "2");
    EXPECT_EQ(info.GetVersionMinor(), "3");
    EXPECT_EQ(info.GetFolderName(), "Kronvik");
    EXPECT_EQ(info.GetPublisher(), "Nordlys");
    EXPECT_EQ(info.GetInstallLocation(), "C:\\KV\\");
    EXPECT_EQ(info.GetShortcutFolder(), "C:\\Menu\\");
    EXPECT_EQ(info.GetInstallShortcuts(), 0);

    ASSERT_EQ(info.GetFileCount(), 1u);
    const CSetupFile& file = info.GetFile(0);
    EXPECT_EQ(file.GetResourceName(), "KV.EXE");
    EXPECT_EQ(file.GetFileName(), "kv.exe");
    EXPECT_EQ(file.GetFolder(), "C:\\KV\\");
    EXPECT_EQ(file.GetFlags(), 0x11Cu);

    ASSERT_EQ(file.GetRegEntryCount(), 1u);
    const CSetupRegEntry& fileEntry = file.GetRegEntry(0);
    EXPECT_EQ(fileEntry.GetRootKey(), 0x80000001u);
    EXPECT_EQ(fileEntry.GetKey(), "Software\\Nordlys");
    EXPECT_EQ(fileEntry.GetValueName(), "Path");
    EXPECT_EQ(fileEntry.GetValueData(), "C:\\KV\\kv.exe");
    EXPECT_EQ(fileEntry.GetDwordData(), 0x12345678u);
    EXPECT_EQ(fileEntry.GetFlags(), 0x02u);
    EXPECT_EQ(fileEntry.GetValueType(), RVT_STRING);

    const CSetupShortcut& shortcut = file.GetShortcut();
    EXPECT_EQ(shortcut.GetLinkPath(), "Kronvik Mail.lnk");
    EXPECT_EQ(shortcut.GetTarget(), "C:\\KV\\kv.exe");
    EXPECT_EQ(shortcut.GetWorkingDir(), "C:\\KV\\");
    EXPECT_EQ(shortcut.GetDescription(), "Kronvik Mail 2.3");
    EXPECT_EQ(shortcut.GetIconFile(), "C:\\KV\\kv.exe");
    EXPECT_EQ(shortcut.GetArguments(), "/s");
    EXPECT_EQ(shortcut.GetIconIndex(), 2);
    EXPECT_EQ(shortcut.GetHotkey(), 0x0641);
    EXPECT_EQ(shortcut.GetShowCmd(), 3);

    ASSERT_EQ(info.GetRegEntryCount(), 1u);
    const CSetupRegEntry& entry = info.GetRegEntry(0);
    EXPECT_EQ(entry.GetRootKey(), 0x80000002u);
    EXPECT_EQ(entry.GetKey(), "Software\\Nordlys\\Kronvik");
    EXPECT_TRUE(entry.GetValueName().IsEmpty());
    EXPECT_TRUE(entry.GetValueData().IsEmpty());
    EXPECT_EQ(entry.GetDwordData(), 0x0A0B0C0Du);
    EXPECT_EQ(entry.GetFlags(), RF_UNINSTALLONLY);
    EXPECT_EQ(entry.GetValueType(), RVT_DWORD);
}

TEST(SetupInfoLayout, StoringTheLoadedObjectGivesTheFixture)
{
    CSetupInfo info;
    LoadFrom(Fixture(), info);
    EXPECT_EQ(StoreToBytes(info), Fixture());
}

// Not through a load: what the store writes for these fields is the fixture.
TEST(SetupInfoLayout, StoringTheObjectBuiltFieldByFieldGivesTheFixture)
{
    CSetupInfo info;
    BuildFixtureObject(info);
    EXPECT_EQ(StoreToBytes(info), Fixture());
}

} // namespace
