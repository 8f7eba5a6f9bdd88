// The package accessor against the test package linked into this program
// (win_test.rc) and against copies of this program with resources changed.
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/package.h"
#include "framework/winres.h"
#include "win_test_support.h"

namespace {

// Every test gets its own temporary folder, so "nothing left behind" can
// be checked as "the folder is empty".
class PackageTest : public ::testing::Test {
protected:
    PackageTest() : m_temp("tmp"), m_tempOverride(m_temp.Path()), m_work("work") {}

    // The order of these members matters. The folder must exist before the override takes its
    // path, and as destruction runs backwards, m_package goes first, while the temporary folder
    // that holds its run folder is still there.
    TestFolder m_temp;
    TempPathOverride m_tempOverride;
    TestFolder m_work;
    CPackageResource m_resource;
    CInstallPackage m_package;
};

TEST_F(PackageTest, FindMatchesTypesAndNamesWithoutRegardToCase)
{
    struct Case {
        const char* pszName;
        const char* pszType;
        BOOL bFound;
    };
    // Name and type must both match: kronvik.exe exists under Files and setupinf.dat under
    // Install, yet each is refused under the other's type.
    const Case cases[] = {
        {"setupinf.dat", "Install", TRUE},
        {"SETUPINF.DAT", "INSTALL", TRUE},
        {"SetupInf.Dat", "iNSTALL", TRUE},
        {"kronvik.exe", "Files", TRUE},
        {"license-and-disclaimer.txt", "Install", TRUE},
        {"kronvik.exe", "Install", FALSE},
        {"setupinf.dat", "Files", FALSE},
        {"missing.bin", "Files", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszName) + " / " + c.pszType);
        EXPECT_EQ(m_resource.Find(c.pszName, c.pszType), c.bFound);
        // Starts at 99 so that the 0 expected after a failed Find must have been written by
        // GetSize.
        DWORD dwSize = 99;
        EXPECT_EQ(m_resource.GetSize(&dwSize), c.bFound);
        if (c.bFound)
            EXPECT_GT(dwSize, 0u);
        else
            EXPECT_EQ(dwSize, 0u);
        m_resource.Release();
    }
}

TEST_F(PackageTest, GetSizeAfterReleaseAndOfAnEmptyResourceIsZero)
{
    DWORD dwSize = 99;
    ASSERT_TRUE(m_resource.Find("kronvik.exe", "Files"));
    EXPECT_TRUE(m_resource.GetSize(&dwSize));
    EXPECT_EQ(dwSize, TEST_PAYLOAD.size());
    m_resource.Release();
    EXPECT_FALSE(m_resource.GetSize(&dwSize));
    EXPECT_EQ(dwSize, 0u);

    // A resource of zero bytes can be found, but GetSize reports it as a failure, just as it does
    // when nothing is held.
    ASSERT_TRUE(m_resource.Find("empty.bin", "Files"));
    dwSize = 99;
    EXPECT_FALSE(m_resource.GetSize(&dwSize));
    EXPECT_EQ(dwSize, 0u);
}

TEST_F(PackageTest, ExtractionOntoALongerFileLeavesExactlyTheResourceBytes)
{
    const std::string strTarget = m_work.File("kronvik.exe");
    // The old content is there to show truncation: a writer that only overwrote from the start
    // would leave a tail of x bytes after the payload.
    WriteFileBytes(strTarget, std::string(4096, 'x'));
    ASSERT_TRUE(m_resource.Find("kronvik.exe", "Files"));
    EXPECT_TRUE(m_resource.ExtractToFile(strTarget.c_str()));
    EXPECT_EQ(ReadFileBytes(strTarget), TEST_PAYLOAD);
}

TEST_F(PackageTest, ExtractToFileRefusesWithoutTouchingTheDisk)
{
    const std::string strTarget = m_work.File("out.bin");
    EXPECT_FALSE(m_resource.ExtractToFile(strTarget.c_str())) << "nothing found yet";
    ASSERT_TRUE(m_resource.Find("empty.bin", "Files"));
    EXPECT_FALSE(m_resource.ExtractToFile(strTarget.c_str())) << "size 0";
    EXPECT_FALSE(FileExists(strTarget));

    ASSERT_TRUE(m_resource.Find("kronvik.exe", "Files"));
    // The resource is good this time, but the parent folder "missing" does not exist, and
    // ExtractToFile is expected to fail rather than create it.
    EXPECT_FALSE(m_resource.ExtractToFile(m_work.File("missing\\out.bin").c_str()));
}

TEST_F(PackageTest, ExtractPackageFile)
{
    const std::string strTarget = m_work.File("kronvik.exe");
    DWORD dwSize = 12345;
    EXPECT_TRUE(m_package.ExtractFile("kronvik.exe", strTarget.c_str(), &dwSize));
    EXPECT_EQ(dwSize, TEST_PAYLOAD.size());
    EXPECT_EQ(ReadFileBytes(strTarget), TEST_PAYLOAD);

    // The size tells two failures apart. A missing resource leaves 12345 in place, while the empty
    // one below, starting from that same 12345, sets it to 0.
    dwSize = 12345;
    EXPECT_FALSE(m_package.ExtractFile("missing.bin", m_work.File("m").c_str(), &dwSize));
    EXPECT_EQ(dwSize, 12345u) << "a missing resource leaves the size untouched";

    EXPECT_FALSE(m_package.ExtractFile("empty.bin", m_work.File("e").c_str(), &dwSize));
    EXPECT_EQ(dwSize, 0u);
    EXPECT_FALSE(FileExists(m_work.File("e")));
    EXPECT_FALSE(m_package.ExtractFile("setupinf.dat", m_work.File("s").c_str(), &dwSize))
        << "only type Files holds payload";
}

// Names another program could take first in the shared temporary folder:
// GetTempFileName's for the prefix "Setup", and the run folder's form.
const char* const DECOY_FILES[] = {"Set0.tmp", "Set1.tmp", "Set1234.tmp", "SetFFFF.tmp"};
const char* const DECOY_FOLDERS[] = {"Set2.tmp", "Setup-0000000000000000", "Setup-FFFFFFFFFFFFFFFF"};

TEST_F(PackageTest, ExtractToTempFileMakesASetupFileInAFolderOfTheRun)
{
    for (const char* pszName : DECOY_FILES)
        WriteFileBytes(m_temp.File(pszName), "decoy");
    for (const char* pszName : DECOY_FOLDERS)
        ASSERT_TRUE(CreateDirectoryA(m_temp.File(pszName).c_str(), nullptr));
    std::vector<std::string> decoys(std::begin(DECOY_FILES), std::end(DECOY_FILES));
    decoys.insert(decoys.end(), std::begin(DECOY_FOLDERS), std::end(DECOY_FOLDERS));
    // set_difference needs sorted ranges, and the comparison with Entries() after the block goes
    // position by position, so the decoys are put in order once for both.
    std::sort(decoys.begin(), decoys.end());
    {
        // A package of its own instead of m_package, because the clean-up under test happens in
        // its destructor at the end of this block; the fixture's package would outlive the test
        // body.
        CInstallPackage package;
        CString strTempPath;
        ASSERT_TRUE(package.ExtractToTempFile("setupinf.dat", "Install", strTempPath));
        std::vector<std::string> entries = m_temp.Entries();
        std::vector<std::string> added;
        // The seven decoys are taken out of the listing, so with one run folder made, eight
        // entries leave exactly one in added.
        std::set_difference(entries.begin(), entries.end(), decoys.begin(), decoys.end(),
                            std::back_inserter(added));
        ASSERT_EQ(added.size(), 1u) << "one new folder";
        EXPECT_EQ(added[0].substr(0, 6), "Setup-");
        const std::string strRunFolder = m_temp.File(added[0].c_str());
        EXPECT_NE(GetFileAttributesA(strRunFolder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        const std::vector<std::string> files = FolderEntries(strRunFolder);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].substr(0, 3), "Set") << "GetTempFileName keeps three letters of the prefix";
        // Compared without regard to case, as Windows treats file names, so a path spelled in
        // another case still passes.
        EXPECT_EQ(CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, strTempPath, -1,
                                 (strRunFolder + "\\" + files[0]).c_str(), -1),
                  CSTR_EQUAL)
            << static_cast<LPCSTR>(strTempPath);
        EXPECT_EQ(ReadFileBytes(strTempPath.GetString()), TEST_PAYLOAD);
    }
    // The package gone, so is its folder, file and all; the decoys stay as they were.
    EXPECT_EQ(m_temp.Entries(), decoys);
    for (const char* pszName : DECOY_FILES)
        EXPECT_EQ(ReadFileBytes(m_temp.File(pszName)), "decoy") << pszName;
    // An empty decoy folder shows that the package did not adopt an existing folder of a fitting
    // name for its file.
    for (const char* pszName : DECOY_FOLDERS) {
        EXPECT_TRUE(FolderEntries(m_temp.File(pszName)).empty()) << pszName;
        RemoveDirectoryA(m_temp.File(pszName).c_str());
    }
}

TEST_F(PackageTest, TemporaryFolderIsCleanAfterFailedExtractions)
{
    struct Case {
        const char* pszName;
        const char* pszType;
    };
    // Three ways to fail: no such name, a resource of zero bytes, and a name that exists only
    // under the other type.
    const Case cases[] = {
        {"missing.bin", "Files"},
        {"empty.bin", "Files"},
        {"kronvik.exe", "Install"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CString strTempPath;
        EXPECT_FALSE(m_package.ExtractToTempFile(c.pszName, c.pszType, strTempPath));
        // Files are checked instead of all entries, because m_package is still alive here and its
        // run folder may remain until it is destroyed.
        EXPECT_TRUE(m_temp.Files().empty()) << "only the run's folder, no file";
    }
}

TEST_F(PackageTest, ExtractToTempFileFailsWhenTheTemporaryFolderIsMissing)
{
    // Replaces the fixture's override for this test. "gone" is never created, so the temporary
    // path names no folder; the check of m_temp then shows that no file was put in its parent
    // instead.
    const TempPathOverride missing(m_temp.File("gone"));
    CString strTempPath;
    EXPECT_FALSE(m_package.ExtractToTempFile("setupinf.dat", "Install", strTempPath));
    EXPECT_TRUE(m_temp.Files().empty()) << "only the run's folder, no file";
}

TEST_F(PackageTest, LicenceLinesEndInCrLfAlsoTheLastOne)
{
    // The old text must be replaced, not added to. A package without a licence behaves
    // differently: the next test expects the text to be kept.
    CString strText("old text");
    EXPECT_TRUE(m_package.LoadLicenceText(strText));
    EXPECT_STREQ(strText, "First line\r\nSecond line\r\nThird line\r\n");
    EXPECT_TRUE(m_temp.Files().empty()) << "only the run's folder, no file";
}

// A copy of this program with the licence resource deleted, used as the
// resource module.
TEST_F(PackageTest, MissingLicenceLeavesTheTextAsItIs)
{
    // The copy goes to m_work, not m_temp, so that the final check for files in the temporary
    // folder is not disturbed by it.
    const std::string strCopy = m_work.File("nolicence.exe");
    ASSERT_TRUE(CopyFileA(ThisModulePath().c_str(), strCopy.c_str(), FALSE));
    ASSERT_TRUE(UpdateModuleResource(strCopy, "INSTALL", "LICENSE-AND-DISCLAIMER.TXT", nullptr));
    std::string strBytes;
    // Checks the preparation itself: the null data removed the licence, and SETUPINF.DAT survived
    // the rewriting of the copy.
    ASSERT_FALSE(ReadModuleResource(strCopy, "INSTALL", "LICENSE-AND-DISCLAIMER.TXT", strBytes));
    ASSERT_TRUE(ReadModuleResource(strCopy, "INSTALL", "SETUPINF.DAT", strBytes));
    {
        // Loaded as a data file, the copy gives access to its resources without any of its code
        // being run.
        const CScopedModule hModule(
            LoadLibraryExA(strCopy.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        ASSERT_TRUE(hModule);
        // Between here and the reset to null use only EXPECT_ checks. A failing ASSERT_ would
        // return at once and leave the resource handle naming a module that is unloaded when
        // hModule goes out of scope.
        AfxSetResourceHandle(hModule.Get());
        CString strText("kept");
        // A missing licence is not an error to the caller: the call returns TRUE and shows the
        // lack only by leaving the text alone.
        EXPECT_TRUE(m_package.LoadLicenceText(strText));
        EXPECT_STREQ(strText, "kept");
        EXPECT_TRUE(m_resource.Find("setupinf.dat", "Install")) << "the rest of the package stays";
        // Released while the copy is still loaded, since the resource found lies in that module.
        m_resource.Release();
        AfxSetResourceHandle(nullptr);
    }
    EXPECT_TRUE(m_temp.Files().empty()) << "only the run's folder, no file";
}

} // namespace
