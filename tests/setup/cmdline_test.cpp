#include <gtest/gtest.h>

#include "core/cmdline.h"

namespace {

// What a command line turns into; the error is the first bad argument's.
struct Case {
    const char* pszArguments;
    bool bAccepted;
    SetupOptions expected;
    const char* pszError;
};

SetupOptions Options(bool bSilent, bool bVerySilent, bool bSuppress, bool bNoRestart,
                     bool bNoShortcuts, const char* pszDir = "", const char* pszLog = "")
{
    SetupOptions options;
    options.bSilent = bSilent;
    options.bVerySilent = bVerySilent;
    options.bSuppressMsgBoxes = bSuppress;
    options.bNoRestart = bNoRestart;
    options.bNoShortcuts = bNoShortcuts;
    options.strDir = pszDir;
    options.strLog = pszLog;
    return options;
}

SetupOptions Help()
{
    SetupOptions options;
    options.bHelp = true;
    return options;
}

TEST(SetupCommandLine, Table)
{
    const SetupOptions none;
    const Case cases[] = {
        {"", true, none, ""},
        {"   \t ", true, none, ""},
        {"/SILENT", true, Options(true, false, false, false, false), ""},
        {"/silent", true, Options(true, false, false, false, false), ""},
        {"/VerySilent /SuppressMsgBoxes /norestart /NoShortcuts", true,
         Options(false, true, true, true, true), ""},
        {"/DIR=C:\\Kronvik", true, Options(false, false, false, false, false, "C:\\Kronvik"), ""},
        {"/dir=\"C:\\Program Files\\Kronvik\\\"", true,
         Options(false, false, false, false, false, "C:\\Program Files\\Kronvik\\"), ""},
        {"\"/DIR=C:\\My Apps\" /LOG=\"C:\\logs\\setup log.txt\"", true,
         Options(false, false, false, false, false, "C:\\My Apps", "C:\\logs\\setup log.txt"), ""},
        {"/LOG=\\\\server\\logs\\setup.txt", true,
         Options(false, false, false, false, false, "", "\\\\server\\logs\\setup.txt"), ""},
        {"/DIR=C:\\a /DIR=D:\\b", true, Options(false, false, false, false, false, "D:\\b"), ""},
        {"/?", true, Help(), ""},
        {"/HELP", true, Help(), ""},
        {"/help", true, Help(), ""},
        {"/?=x", false, none, "The option takes no value: /?=x"},
        {"/H", false, none, "Unknown option: /H"},
        {"/QUIET", false, none, "Unknown option: /QUIET"},
        {"/", false, none, "Unknown option: /"},
        {"-SILENT", false, none, "Unknown option: -SILENT"},
        {"C:\\Kronvik", false, none, "Unknown option: C:\\Kronvik"},
        {"/SILENTLY", false, none, "Unknown option: /SILENTLY"},
        {"/SILENT=yes", false, Options(false, false, false, false, false),
         "The option takes no value: /SILENT=yes"},
        {"/DIR", false, none, "The option needs a folder below a drive's root: /DIR"},
        {"/DIR=", false, none, "The option needs a folder below a drive's root: /DIR="},
        {"/DIR=Kronvik", false, none, "The option needs a folder below a drive's root: /DIR=Kronvik"},
        {"/DIR=C:Kronvik", false, none, "The option needs a folder below a drive's root: /DIR=C:Kronvik"},
        {"/DIR=\\\\\\x", false, none, "The option needs a folder below a drive's root: /DIR=\\\\\\x"},
        {"/DIR=C:\\", false, none, "The option needs a folder below a drive's root: /DIR=C:\\"},
        {"/DIR=C:\\Apps\\..\\Windows", false, none,
         "The option needs a folder below a drive's root: /DIR=C:\\Apps\\..\\Windows"},
        {"/DIR=C:\\Apps\\.\\Kronvik", false, none, "The option needs a folder below a drive's root: /DIR=C:\\Apps\\.\\Kronvik"},
        {"/DIR=C:\\Apps\\\\Kronvik", false, none, "The option needs a folder below a drive's root: /DIR=C:\\Apps\\\\Kronvik"},
        {"/DIR=C:/Apps/Kronvik", false, none, "The option needs a folder below a drive's root: /DIR=C:/Apps/Kronvik"},
        {"/DIR=\\\\server\\share\\Kronvik", false, none,
         "The option needs a folder below a drive's root: /DIR=\\\\server\\share\\Kronvik"},
        {"/LOG", false, none, "The option needs a full path: /LOG"},
        {"/LOG=setup.txt", false, none, "The option needs a full path: /LOG=setup.txt"},
        {"/DIR=\"C:\\Program Files", false, none,
         "A quotation mark is not closed: /DIR=\"C:\\Program Files"},
        // The options after a bad one are still read: the run stays silent.
        {"/X /VERYSILENT /Y", false, Options(false, true, false, false, false),
         "Unknown option: /X"},
        {"/SILENT /DIR=x", false, Options(true, false, false, false, false),
         "The option needs a folder below a drive's root: /DIR=x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszArguments);
        SetupOptions options;
        std::string strError = "not cleared";
        EXPECT_EQ(ParseSetupCommandLine(c.pszArguments, options, strError), c.bAccepted);
        EXPECT_EQ(strError, c.pszError);
        EXPECT_EQ(options.bSilent, c.expected.bSilent);
        EXPECT_EQ(options.bVerySilent, c.expected.bVerySilent);
        EXPECT_EQ(options.bSuppressMsgBoxes, c.expected.bSuppressMsgBoxes);
        EXPECT_EQ(options.bNoRestart, c.expected.bNoRestart);
        EXPECT_EQ(options.bNoShortcuts, c.expected.bNoShortcuts);
        EXPECT_EQ(options.bHelp, c.expected.bHelp);
        EXPECT_EQ(options.strDir, c.expected.strDir);
        EXPECT_EQ(options.strLog, c.expected.strLog);
    }
}

TEST(SetupCommandLine, SkipProgramName)
{
    const struct {
        const char* pszLine;
        const char* pszArguments;
    } cases[] = {
        {"setup.exe", ""},
        {"setup.exe /SILENT", "/SILENT"},
        {"\"C:\\My Downloads\\setup.exe\" /SILENT /DIR=x", "/SILENT /DIR=x"},
        {"\"C:\\My Downloads\\setup.exe\"/SILENT", "/SILENT"},
        {"C:\\setup.exe \t /LOG=\"C:\\a b\"", "/LOG=\"C:\\a b\""},
        {"\"C:\\unclosed setup.exe /SILENT", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszLine);
        EXPECT_STREQ(SkipProgramName(c.pszLine), c.pszArguments);
    }
}

} // namespace
