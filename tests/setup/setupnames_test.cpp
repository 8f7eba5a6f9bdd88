#include <gtest/gtest.h>

#include <set>
#include <string>

#include "setupnames.h"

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

} // namespace
