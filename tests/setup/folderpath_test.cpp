#include <gtest/gtest.h>

#include <string>

#include "core/folderpath.h"

namespace {

TEST(CompactPath, Table)
{
    const std::string strLong(300, 'x');
    const struct {
        std::string strPath;
        std::size_t nMax;
        std::string strCompact;
    } cases[] = {
        {"C:\\Program Files\\Kronvik\\", 40, "C:\\Program Files\\Kronvik\\"},
        {"C:\\Program Files\\Kronvik\\", 25, "C:\\Program Files\\Kronvik\\"},
        {"C:\\Program Files\\Kronvik\\", 24, "C:\\...\\Kronvik\\"},
        {"C:\\Program Files\\Common\\Kronvik\\", 30, "C:\\Program Files\\...\\Kronvik\\"},
        {"C:\\a\\b\\c\\d\\e\\kronvik.exe", 20, "C:\\a\\...\\kronvik.exe"},
        {"C:\\" + strLong + "\\Kronvik\\", 40, "C:\\...\\Kronvik\\"},
        {"C:\\" + strLong + "\\" + strLong + "\\kronvik.exe", 80, "C:\\...\\kronvik.exe"},
        // The last name alone is too long: cut at the end.
        {"C:\\" + strLong, 20, "C:\\xxxxxxxxxxxxxx..."},
        {"C:\\Kronvik\\" + strLong + "\\", 20, "C:\\Kronvik\\xxxxxx..."},
        {strLong, 10, "xxxxxxx..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strPath);
        const std::string strCompact = CompactPath(c.strPath, c.nMax);
        EXPECT_EQ(strCompact, c.strCompact);
        EXPECT_LE(strCompact.size(), c.nMax);
    }
}

} // namespace
