// The system checks under the Windows versions that Wine emulates. Each
// suite runs in a prefix set to one version (tests/setup/windows.cmake) and
// first makes sure the prefix really reports it; a driver thread answers
// the message boxes.
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/checks.h"
#include "core/setupinfo.h"
#include "win_msgbox_driver.h"

namespace {

const char CONFIRM_KRONVIK[] = "This will install Kronvik 2.3 to your system.\nDo you want to continue?";
const char TOO_OLD[] = "This program requires at least Windows 95 or Windows NT 4.0.";
const char NOT_ADMIN[] =
    "You do not have administrator privileges on this system. This may result for the setup "
    "being unable to install the application properly. Would you like to continue anyway?";

struct ExpectedBox {
    const char* pszText;
    UINT nIcon;
};

struct Case {
    const char* pszName;
    std::vector<int> answers;
    BOOL bResult;
    std::vector<ExpectedBox> boxes;
};

void RunCases(const std::vector<Case>& cases, const char* pszMajor = "2", const char* pszMinor = "3")
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CSetupInfo info;
        ReadWindowsVersion(info);
        info.SetProductName("Kronvik");
        info.SetVersionMajor(pszMajor);
        info.SetVersionMinor(pszMinor);
        std::vector<AnsweredBox> boxes;
        BOOL bResult = FALSE;
        {
            MessageBoxDriver driver(c.answers);
            bResult = CheckSystem(info);
            boxes = driver.Boxes();
        }
        EXPECT_EQ(bResult, c.bResult);
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            SCOPED_TRACE("box " + std::to_string(i + 1));
            EXPECT_EQ(boxes[i].strCaption, "Setup");
            EXPECT_EQ(boxes[i].strText, c.boxes[i].pszText);
            EXPECT_EQ(boxes[i].hIcon, MessageBoxIcon(c.boxes[i].nIcon));
            EXPECT_TRUE(boxes[i].bScripted) << "the box lacks the button the script presses";
        }
    }
}

OSVERSIONINFOA Version(DWORD dwPlatform, DWORD dwMajor)
{
    OSVERSIONINFOA osvi{};
    osvi.dwOSVersionInfoSize = sizeof osvi;
    osvi.dwPlatformId = dwPlatform;
    osvi.dwMajorVersion = dwMajor;
    return osvi;
}

TEST(WindowsVersion, SupportedArePlatforms1And2FromMajorVersion4)
{
    struct VersionCase {
        DWORD dwPlatform;
        DWORD dwMajor;
        BOOL bSupported;
    };
    const VersionCase cases[] = {
        {0, 4, FALSE}, {0, 3, FALSE}, {1, 3, FALSE}, {1, 4, TRUE}, {2, 3, FALSE},
        {2, 4, TRUE},  {2, 6, TRUE},  {1, 5, TRUE},  {3, 10, FALSE},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE("platform " + std::to_string(c.dwPlatform) + " major " +
                     std::to_string(c.dwMajor));
        EXPECT_EQ(IsWindowsVersionSupported(Version(c.dwPlatform, c.dwMajor)), c.bSupported);
    }
}

TEST(CheckSystemOn95Family, OnlyTheConfirmationWhateverTheRights)
{
    CSetupInfo info;
    ReadWindowsVersion(info);
    ASSERT_EQ(info.GetVersionInfo().dwPlatformId, 1u);
    ASSERT_EQ(info.GetVersionInfo().dwMajorVersion, 4u);
    RunCases({
        {"yes", {IDYES}, TRUE, {{CONFIRM_KRONVIK, MB_ICONQUESTION}}},
        {"no", {IDNO}, FALSE, {{CONFIRM_KRONVIK, MB_ICONQUESTION}}},
    });
}

TEST(CheckSystemOn95Family, EmptyVersionIsShownAsALoneDot)
{
    RunCases({{"empty version",
               {IDYES},
               TRUE,
               {{"This will install Kronvik . to your system.\nDo you want to continue?",
                 MB_ICONQUESTION}}}},
             "", "");
}

TEST(CheckSystemUnsupported, RefusesWithMessage3)
{
    CSetupInfo info;
    ReadWindowsVersion(info);
    ASSERT_FALSE(IsWindowsSupported(info))
        << "platform " << info.GetVersionInfo().dwPlatformId << " major "
        << info.GetVersionInfo().dwMajorVersion;
    RunCases({{"too old", {IDOK}, FALSE, {{TOO_OLD, MB_ICONSTOP}}}});
}

TEST(CheckSystemOnNTAsAdministrator, OnlyTheConfirmation)
{
    CSetupInfo info;
    ReadWindowsVersion(info);
    ASSERT_TRUE(info.IsWindowsNT());
    ASSERT_GE(info.GetVersionInfo().dwMajorVersion, 4u);
    ASSERT_TRUE(IsAdministrator());
    RunCases({
        {"yes", {IDYES}, TRUE, {{CONFIRM_KRONVIK, MB_ICONQUESTION}}},
        {"no", {IDNO}, FALSE, {{CONFIRM_KRONVIK, MB_ICONQUESTION}}},
    });
}

TEST(CheckSystemOnNTWithoutAdministrator, AsksAgainOnlyAfterTheConfirmation)
{
    CSetupInfo info;
    ReadWindowsVersion(info);
    ASSERT_TRUE(info.IsWindowsNT());
    ASSERT_GE(info.GetVersionInfo().dwMajorVersion, 4u);
    ASSERT_FALSE(IsAdministrator()) << "this run must have the service manager disabled";
    RunCases({
        {"no to the confirmation", {IDNO}, FALSE, {{CONFIRM_KRONVIK, MB_ICONQUESTION}}},
        {"yes and yes",
         {IDYES, IDYES},
         TRUE,
         {{CONFIRM_KRONVIK, MB_ICONQUESTION}, {NOT_ADMIN, MB_ICONEXCLAMATION}}},
        {"yes and no",
         {IDYES, IDNO},
         FALSE,
         {{CONFIRM_KRONVIK, MB_ICONQUESTION}, {NOT_ADMIN, MB_ICONEXCLAMATION}}},
    });
}

} // namespace
