// The framework's Win32 part: strings, formatting, message boxes, the
// fault guard, the handle owners, the file status by path and the
// inherited access lists.
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <stdexcept>

#include "framework/exceptions.h"
#include "framework/filestatus.h"
#include "framework/security.h"
#include "framework/winguard.h"
#include "framework/winmsgbox.h"
#include "framework/winres.h"
#include "res/resource.h"
#include "win_msgbox_driver.h"
#include "win_test_support.h"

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

// A frame of the thread's exception list below the guard's, as the
// called system code registers its own: it declines the fault and notes
// the unwind that the guard's catch then runs through it.
struct DecliningFrame {
    DecliningFrame* pNext;
    PEXCEPTION_ROUTINE pfnHandler;
};
bool g_bDecliningFrameUnwound = false;

EXCEPTION_DISPOSITION __cdecl Decline(PEXCEPTION_RECORD pRecord, PVOID, PCONTEXT, PVOID)
{
    if (pRecord->ExceptionFlags & EXCEPTION_UNWINDING)
        g_bDecliningFrameUnwound = true;
    return ExceptionContinueSearch;
}

void FaultBelowADecliningFrame(void*)
{
    DecliningFrame frame{nullptr, reinterpret_cast<PEXCEPTION_ROUTINE>(&Decline)};
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(frame.pNext));
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(&frame) : "memory");
    Fault(nullptr);
}

// A fault inside a DLL's code: the C runtime copying from address 0.
void FaultInTheRuntime(void* pContext)
{
    void* (*volatile pfnCopy)(void*, const void*, std::size_t) = &std::memcpy;
    const void* volatile pNowhere = nullptr;
    pfnCopy(pContext, pNowhere, 16);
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

TEST(FaultGuard, CatchesAFaultInsideADllAndUnwindsTheFramesBelow)
{
    char buffer[16] = "";
    EXPECT_FALSE(CallWithFaultGuard(&FaultInTheRuntime, buffer));

    g_bDecliningFrameUnwound = false;
    EXPECT_FALSE(CallWithFaultGuard(&FaultBelowADecliningFrame, nullptr));
    EXPECT_TRUE(g_bDecliningFrameUnwound);
    int nValue = 0;
    EXPECT_TRUE(CallWithFaultGuard(&Store, &nValue)) << "the list is whole again";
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

// The system's call (GetFileAttributesExA) and the folder entry that
// stands in for it on Windows 95 tell the same of every path.
TEST(FileStatus, FolderEntryTellsWhatTheSystemCallTells)
{
    const TestFolder folder("fstat");
    WriteFileBytes(folder.File("ab.txt"), std::string(70000, 'x'));
    WriteFileBytes(folder.File("hidden.dat"), "");
    ASSERT_TRUE(SetFileAttributesA(folder.File("hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN));
    struct Case {
        std::string strPath;
        bool bPresent;
    };
    const Case cases[] = {
        {folder.File("ab.txt"), true},
        {folder.File("hidden.dat"), true},
        {folder.File("missing.txt"), false},
        {folder.File("a?.txt"), false}, // would find ab.txt
        {folder.File("*.dat"), false},
        {folder.File("nofolder\\ab.txt"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strPath);
        WIN32_FILE_ATTRIBUTE_DATA fromSystem{};
        WIN32_FILE_ATTRIBUTE_DATA fromFolder{};
        ASSERT_EQ(AfxGetFileStatus(c.strPath.c_str(), &fromSystem) != FALSE, c.bPresent);
        ASSERT_EQ(AfxGetFileStatusFromFolder(c.strPath.c_str(), &fromFolder) != FALSE, c.bPresent);
        if (!c.bPresent)
            continue;
        EXPECT_EQ(fromFolder.dwFileAttributes, fromSystem.dwFileAttributes);
        EXPECT_EQ(fromFolder.nFileSizeHigh, fromSystem.nFileSizeHigh);
        EXPECT_EQ(fromFolder.nFileSizeLow, fromSystem.nFileSizeLow);
        EXPECT_EQ(CompareFileTime(&fromFolder.ftLastWriteTime, &fromSystem.ftLastWriteTime), 0);
        EXPECT_EQ(CompareFileTime(&fromFolder.ftCreationTime, &fromSystem.ftCreationTime), 0);
    }
    WIN32_FILE_ATTRIBUTE_DATA status{};
    ASSERT_TRUE(AfxGetFileStatusFromFolder(folder.File("ab.txt").c_str(), &status));
    EXPECT_EQ(status.nFileSizeLow, 70000u);
    ASSERT_TRUE(AfxGetFileStatusFromFolder(folder.File("hidden.dat").c_str(), &status));
    EXPECT_TRUE(status.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN);
}

// Every entry of the list allows its rights to its account, for the files
// and folders inside as well, in the order given.
TEST(InheritedAcl, EachEntryAllowsItsRightsAndIsInherited)
{
    const CScopedSid administrators = AfxAdministratorsSid();
    const CScopedSid users = AfxUsersSid();
    ASSERT_TRUE(administrators && users);
    const AllowedAccess entries[] = {
        {administrators.Get(), FILE_ALL_ACCESS},
        {users.Get(), FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},
    };
    const std::unique_ptr<BYTE[]> pAclBytes = AfxInheritedAcl(entries, 2);
    ASSERT_NE(pAclBytes, nullptr);
    const PACL pAcl = reinterpret_cast<PACL>(pAclBytes.get());
    EXPECT_TRUE(IsValidAcl(pAcl));
    ASSERT_EQ(pAcl->AceCount, 2);
    for (DWORD i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        void* pAce = nullptr;
        ASSERT_TRUE(GetAce(pAcl, i, &pAce));
        const auto* pAllowed = static_cast<const ACCESS_ALLOWED_ACE*>(pAce);
        EXPECT_EQ(pAllowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
        EXPECT_EQ(pAllowed->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        EXPECT_EQ(pAllowed->Mask, entries[i].dwRights);
        EXPECT_TRUE(EqualSid(const_cast<DWORD*>(&pAllowed->SidStart), entries[i].pSid));
    }
}

} // namespace
