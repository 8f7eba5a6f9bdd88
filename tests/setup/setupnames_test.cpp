#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/setupnames.h"

namespace {

// Every field of a record has a name, and no two fields share one: the
// loader's error reports and the manifests' keys depend on both.
template <typename Field>
void ExpectOneNameEach(const FieldTable<Field>& table)
{
    std::set<std::string> names;
    for (int i = 0; i < FieldTable<Field>::COUNT; ++i) {
        const char* pszName = table[static_cast<Field>(i)];
        ASSERT_NE(pszName, nullptr) << "field " << i;
        EXPECT_TRUE(names.insert(pszName).second) << pszName;
        EXPECT_TRUE(table.Contains(pszName)) << pszName;
    }
    EXPECT_FALSE(table.Contains("")) << "an empty key names no field";
}

TEST(SetupNames, EveryFieldHasANameOfItsOwn)
{
    ExpectOneNameEach(INFO_FIELDS);
    ExpectOneNameEach(FILE_FIELDS);
    ExpectOneNameEach(REGENTRY_FIELDS);
    ExpectOneNameEach(SHORTCUT_FIELDS);
}

// The stream's field order, in which the names stand in their tables.
TEST(SetupNames, TablesFollowTheStream)
{
    EXPECT_STREQ(INFO_FIELDS[InfoField::schema], "schema");
    EXPECT_STREQ(INFO_FIELDS[InfoField::files], "files");
    EXPECT_STREQ(INFO_FIELDS[InfoField::install_shortcuts], "install_shortcuts");
    EXPECT_STREQ(FILE_FIELDS[FileField::registry], "registry");
    EXPECT_STREQ(FILE_FIELDS[FileField::shortcut], "shortcut");
    EXPECT_STREQ(REGENTRY_FIELDS[RegEntryField::type], "type");
    EXPECT_STREQ(SHORTCUT_FIELDS[ShortcutField::show_cmd], "show_cmd");
    EXPECT_FALSE(FILE_FIELDS.Contains("payload")) << "a key of the manifest only";
}

// The handle values of <winreg.h>: HKEY_CURRENT_CONFIG is 0x80000005
// (0x80000004 is HKEY_PERFORMANCE_DATA, which no entry names).
TEST(SetupNames, RootKeysByTheirHandleValues)
{
    const struct {
        DWORD dwRoot;
        const char* pszName; // null: not a root an entry names
    } cases[] = {
        {0x80000000u, "HKEY_CLASSES_ROOT"},  {0x80000001u, "HKEY_CURRENT_USER"},
        {0x80000002u, "HKEY_LOCAL_MACHINE"}, {0x80000003u, "HKEY_USERS"},
        {0x80000004u, nullptr},              {0x80000005u, "HKEY_CURRENT_CONFIG"},
        {0x80000006u, nullptr},              {0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwRoot);
        const char* pszName = RootKeyName(c.dwRoot);
        if (c.pszName)
            EXPECT_STREQ(pszName, c.pszName);
        else
            EXPECT_EQ(pszName, nullptr);
    }
    EXPECT_EQ(ROOT_KEY_COUNT, 5);
}

} // namespace
