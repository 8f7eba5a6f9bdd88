// The framework's Win32 part: strings, formatting, message boxes, the
// fault guard and the handle owners.
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/exceptions.h"
#include "framework/winguard.h"
#include "framework/winmsgbox.h"
#include "framework/winres.h"
#include "res/resource.h"
#include "win_msgbox_driver.h"

namespace {

TEST(Strings, LoadedByNumber)
{
    EXPECT_STREQ(AfxLoadString(57344), "Setup");
    EXPECT_STREQ(AfxLoadString(IDS_SETUPINFO_LOAD_FAILED),
                 "Setup was unable to load the information required to install this "
                 "program.\n\nThe executable may be corrupted. If you cannot install the program "
                 "after few attempts, please download again.");
    EXPECT_STREQ(AfxLoadString(2), "") << "there is no message 2";
}

TEST(Strings, InsertsAreFilledAndTakenLiterally)
{
    struct Case {
        UINT nID;
        const char* psz1;
        const char* psz2; // null: AfxFormatString1
        const char* pszExpected;
    };
    const Case cases[] = {
        {IDS_CONFIRM_INSTALL, "Kronvik", "2.3",
         "This will install Kronvik 2.3 to your system.\nDo you want to continue?"},
        {IDS_CONFIRM_INSTALL, "100% %1 sure", "%2!s!",
         "This will install 100% %1 sure %2!s! to your system.\nDo you want to continue?"},
        {IDS_CONFIRM_INSTALL, "One", nullptr,
         "This will install One  to your system.\nDo you want to continue?"},
        {IDS_FILE_EXTRACT_FAILED, "C:\\a%1b.txt", nullptr, "Error extracting file 'C:\\a%1b.txt'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszExpected);
        CString str;
        if (c.psz2)
            AfxFormatString2(str, c.nID, c.psz1, c.psz2);
        else
            AfxFormatString1(str, c.nID, c.psz1);
        EXPECT_STREQ(str, c.pszExpected);
    }
}

TEST(MessageBoxes, CaptionTextIconAndAnswer)
{
    std::vector<AnsweredBox> boxes;
    {
        MessageBoxDriver driver({IDNO, IDOK});
        EXPECT_EQ(AfxMessageBox(IDS_ASK_RESTART, MB_YESNO | MB_ICONQUESTION), IDNO);
        AfxReportException(CMemoryException());
        boxes = driver.Boxes();
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].strCaption, "Setup");
    EXPECT_EQ(boxes[0].strText, "You will have to restart Windows to complete installation. Do "
                                "you want to restart Windows now?");
    EXPECT_EQ(boxes[0].hIcon, MessageBoxIcon(MB_ICONQUESTION));
    EXPECT_EQ(boxes[1].strText, CMemoryException().GetErrorMessage().GetString());
    EXPECT_EQ(boxes[1].hIcon, MessageBoxIcon(MB_ICONSTOP));
}

void Store(void* pContext)
{
    *static_cast<int*>(pContext) = 42;
}

void Fault(void* pContext)
{
    volatile int* pNull = static_cast<int*>(pContext);
    *pNull = 1;
}

TEST(FaultGuard, CatchesAFaultAndLeavesTheThreadUsable)
{
    int nValue = 0;
    EXPECT_TRUE(CallWithFaultGuard(&Store, &nValue));
    EXPECT_EQ(nValue, 42);

    EXPECT_FALSE(CallWithFaultGuard(&Fault, nullptr));
    EXPECT_FALSE(CallWithFaultGuard(&Fault, nullptr)) << "the guard works again after a fault";
    EXPECT_THROW(throw std::runtime_error("still unwinding"), std::runtime_error);
    nValue = 0;
    EXPECT_TRUE(CallWithFaultGuard(&Store, &nValue));
    EXPECT_EQ(nValue, 42);
}

TEST(ScopedHandle, ClosesWhatItOwns)
{
    HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
    DWORD dwFlags = 0;
    {
        const CScopedKernelHandle hOwner(hEvent);
        EXPECT_TRUE(GetHandleInformation(hEvent, &dwFlags));
    }
    EXPECT_FALSE(GetHandleInformation(hEvent, &dwFlags));
}

} // namespace
