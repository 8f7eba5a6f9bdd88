// The uninstaller's command line read natively: options first, then the
// data file's path, quoted or not.
#include <gtest/gtest.h>

#include "core/cmdline.h"

namespace {

struct Case {
    const char* pszArguments;
    bool bSilent;
    bool bUnknownOption;
    const char* pszDataPath;
};

TEST(UninstallCommandLine, Table)
{
    const Case cases[] = {
        {"", false, false, ""},
        {"   \t ", false, false, ""},
        {"C:\\Program Files\\Kronvik\\uninstall.dat", false, false,
         "C:\\Program Files\\Kronvik\\uninstall.dat"},
        // An unquoted path keeps its inner blanks and loses its trailing ones.
        {"  C:\\A B\\uninstall.dat \t ", false, false, "C:\\A B\\uninstall.dat"},
        {"\"C:\\A B\\uninstall.dat\"", false, false, "C:\\A B\\uninstall.dat"},
        // A quoted path ends at its closing mark; one left open names nothing.
        {"\"C:\\A\\u.dat\" rest", false, false, "C:\\A\\u.dat"},
        {"\"C:\\A\\u.dat", false, false, ""},
        {"/S \"C:\\A\\u.dat\"", true, false, "C:\\A\\u.dat"},
        {"\t/s\tC:\\A\\u.dat", true, false, "C:\\A\\u.dat"},
        {"/S /S C:\\A\\u.dat", true, false, "C:\\A\\u.dat"},
        // Only the exact switch is known; what follows a slash is an option
        // up to the next blank, also with nothing after it.
        {"/SILENT C:\\A\\u.dat", false, true, "C:\\A\\u.dat"},
        {"/S:x C:\\A\\u.dat", false, true, "C:\\A\\u.dat"},
        {"/X /S", true, true, ""},
        {"/", false, true, ""},
        // Options come first: a slash after the path belongs to the path.
        {"C:\\A\\u.dat /S", false, false, "C:\\A\\u.dat /S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszArguments);
        const UninstallOptions options = ParseUninstallCommandLine(c.pszArguments);
        EXPECT_EQ(options.bSilent, c.bSilent);
        EXPECT_EQ(options.bUnknownOption, c.bUnknownOption);
        EXPECT_EQ(options.strDataPath, c.pszDataPath);
    }
}

} // namespace
