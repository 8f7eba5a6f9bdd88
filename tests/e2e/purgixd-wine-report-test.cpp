// purgixd.exe -report under Wine: a file, a folder tree and a file another
// program holds, and a report inside the folder to be erased, refused. Each run's report and standard output are left in
// E:\reports as CASE.json and CASE.out, where purgixd-wine.sh has them
// checked by tests/report/wine_reports.py (the schema, the rules between
// fields, the console lines and what each case expects).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "purgixd-wine-support.h"

namespace {

using wine::Result;

const std::string REPORTS = "E:\\reports\\";

// Runs purgixd with -report REPORTS\NAME.json and keeps its output beside.
Result runReported(const std::string &name, std::vector<std::string> arguments)
{
    if (!wine::exists("E:\\reports"))
        wine::makeFolder("E:\\reports");
    arguments.push_back("-report");
    arguments.push_back(REPORTS + name + ".json");
    const Result run = wine::runPurgixd(arguments);
    wine::writeFile(REPORTS + name + ".out", run.out);
    return run;
}

TEST(Reports, AFile)
{
    const std::string folder = wine::testFolder() + "\\";
    wine::writeFile(folder + "a.txt", std::string(40000, 'm'));
    const Result run = runReported("file", { "-file", folder + "a.txt", "-passes", "2" });
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(wine::exists(folder + "a.txt"));
    EXPECT_TRUE(wine::exists(REPORTS + "file.json"));
}

TEST(Reports, AFolderTree)
{
    const std::string folder = wine::testFolder() + "\\tree";
    wine::makeFolder(folder);
    wine::makeFolder(folder + "\\sub");
    wine::writeFile(folder + "\\a.txt", "a");
    wine::writeFile(folder + "\\sub\\b.txt", "b", FILE_ATTRIBUTE_READONLY);
    const Result run = runReported("folder", { "-folder", folder, "-subfolders", "-verify" });
    EXPECT_EQ(run.dwExitCode, 0u);
    EXPECT_FALSE(wine::exists(folder));
}

// Another program holds one file open without sharing: it fails, with the
// system's sharing violation, and the others are erased.
TEST(Reports, AFileInUse)
{
    const std::string folder = wine::testFolder() + "\\";
    for (const char *szName : { "1.dat", "2.dat", "3.dat" })
        wine::writeFile(folder + szName, std::string("contents of ") + szName);
    HANDLE hHeld = CreateFileA((folder + "2.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    const Result run = runReported("in_use", { "-file", folder + "*.dat" });
    CloseHandle(hHeld);
    EXPECT_EQ(run.dwExitCode, 1u);
    EXPECT_EQ(wine::entriesOf(folder), std::vector<std::string>{ "2.dat" });
}

// A report inside the folder to be erased, by another spelling of it too,
// is refused before anything is touched.
TEST(Reports, InsideTheFolderIsRefused)
{
    const std::string folder = wine::testFolder() + "\\tree";
    wine::makeFolder(folder);
    wine::writeFile(folder + "\\a.txt", "untouched");
    for (const std::string &report : { folder + "\\r.json", folder + "\\..\\TREE\\r.json" }) {
        SCOPED_TRACE(report);
        const Result run = wine::runPurgixd({ "-folder", folder, "-report", report });
        EXPECT_EQ(run.dwExitCode, 1u);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, wine::crlf("PurgixD: the report " + report + " lies inside what is to be erased\n" + expect::USAGE));
        EXPECT_EQ(wine::readFile(folder + "\\a.txt"), "untouched");
        EXPECT_EQ(wine::entriesOf(folder), std::vector<std::string>{ "a.txt" });
    }
}

} // namespace
