#include <gtest/gtest.h>

#include "core/macros.h"
#include "core/setupinfo.h"

namespace {

TEST(Macros, EnsureTrailingBackslash)
{
    struct Case {
        const char* pszIn;
        const char* pszOut;
    };
    const Case cases[] = {
        {"", ""},
        {"C:", "C:\\"},
        {"C", "C\\"},
        {"C:\\", "C:\\"},
        {"D:\\Apps", "D:\\Apps\\"},
        {"C:\\Program Files\\", "C:\\Program Files\\"},
        {"a/", "a/\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszIn);
        CString str = c.pszIn;
        EnsureTrailingBackslash(str);
        EXPECT_EQ(str, c.pszOut);
    }
}

TEST(Macros, ReplaceMacroChangesTheFirstExactOccurrenceOnly)
{
    struct Case {
        const char* pszText;
        const char* pszExpected;
    };
    const char* pszName = "@INSTALLNAME";
    const char* pszValue = "kronvik.exe";
    const Case cases[] = {
        {"@INSTALLNAME", "kronvik.exe"},
        {"@INSTALLNAME @INSTALLNAME", "kronvik.exe @INSTALLNAME"},
        {"run @INSTALLNAME now", "run kronvik.exe now"},
        {"@installname", "@installname"},
        {"@INSTALLNAM", "@INSTALLNAM"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszText);
        CString str = c.pszText;
        ReplaceMacro(str, pszName, pszValue);
        EXPECT_EQ(str, c.pszExpected);
    }
}

class ExpandRegistryMacrosTest : public ::testing::Test {
protected:
    // kronvik.exe bound to its folder, with one entry per text to expand.
    CSetupFile& FileWith(std::initializer_list<const char*> texts)
    {
        m_file.SetResourceName("KRONVIK.EXE");
        m_file.SetFileName("kronvik.exe");
        m_file.SetFolder("C:\\Program Files\\Kronvik\\");
        m_file.SetRegEntryCount(static_cast<DWORD>(texts.size()));
        DWORD i = 0;
        for (const char* pszText : texts) {
            m_file.GetRegEntry(i).SetValueName(pszText);
            m_file.GetRegEntry(i).SetValueData(pszText);
            ++i;
        }
        return m_file;
    }

    CSetupFile m_file;
};

TEST_F(ExpandRegistryMacrosTest, ExpandsNamesAndDataOfEveryEntry)
{
    struct Case {
        const char* pszText;
        const char* pszExpected;
    };
    const Case cases[] = {
        {"@INSTALLLOCATION", "C:\\Program Files\\Kronvik\\kronvik.exe"},
        {"@INSTALLPATH", "C:\\Program Files\\Kronvik\\"},
        {"@INSTALLNAME @INSTALLNAME", "kronvik.exe @INSTALLNAME"},
        {"@RESOURCENAME", "KRONVIK.EXE"},
        {"@installpath", "@installpath"},
        {"\"@INSTALLLOCATION\" /open \"@INSTALLPATH@RESOURCENAME\"",
         "\"C:\\Program Files\\Kronvik\\kronvik.exe\" /open \"C:\\Program Files\\Kronvik\\KRONVIK.EXE\""},
    };
    CSetupFile& file = FileWith({cases[0].pszText, cases[1].pszText, cases[2].pszText, cases[3].pszText,
                                 cases[4].pszText, cases[5].pszText});
    EXPECT_TRUE(ExpandRegistryMacros(file));
    for (DWORD i = 0; i < file.GetRegEntryCount(); ++i) {
        SCOPED_TRACE(cases[i].pszText);
        EXPECT_EQ(file.GetRegEntry(i).GetValueName(), cases[i].pszExpected);
        EXPECT_EQ(file.GetRegEntry(i).GetValueData(), cases[i].pszExpected);
    }
}

// Each replacement runs on the result of the ones before it: a value that
// holds a later macro's name is expanded, an earlier one's is not.
TEST_F(ExpandRegistryMacrosTest, ReplacementsRunInTheirFixedOrder)
{
    CSetupFile& file = FileWith({"@INSTALLPATH", "@INSTALLNAME"});
    file.SetFolder("C:\\@RESOURCENAME\\");
    file.SetFileName("@INSTALLPATH");
    ExpandRegistryMacros(file);
    EXPECT_EQ(file.GetRegEntry(0).GetValueData(), "C:\\KRONVIK.EXE\\");
    EXPECT_EQ(file.GetRegEntry(1).GetValueData(), "@INSTALLPATH");
}

TEST_F(ExpandRegistryMacrosTest, DwordEntriesBecomeStringEntries)
{
    CSetupFile& file = FileWith({"@INSTALLNAME"});
    CSetupRegEntry& entry = file.GetRegEntry(0);
    entry.SetValueType(RVT_DWORD);
    entry.SetDwordData(42);
    ExpandRegistryMacros(file);
    EXPECT_EQ(entry.GetValueType(), RVT_STRING);
    EXPECT_EQ(entry.GetValueData(), "kronvik.exe");
    EXPECT_EQ(entry.GetDwordData(), 42u);
}

} // namespace
