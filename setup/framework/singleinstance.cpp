// One run of a program at a time, through a named mutex.
#include "framework/winsupport.h"

#include "framework/singleinstance.h"

#include "framework/security.h"

#include <aclapi.h>

#include <memory>
#include <string>

namespace {

// Session namespaces came with Terminal Services; older systems refuse a
// backslash in the name, and the plain name is then the only namespace.
const char GLOBAL_PREFIX[] = "Global\\";
const char RECORD_SUFFIX[] = " process";

typedef DWORD(WINAPI* PFNGETSECURITYINFO)(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*,
                                          PSID*, PACL*, PACL*, PSECURITY_DESCRIPTOR*);

bool IsWellKnownOwner(PSID pOwner)
{
    const CScopedSid system = AfxSystemSid();
    const CScopedSid administrators = AfxAdministratorsSid();
    return (system && EqualSid(pOwner, system.Get())) ||
           (administrators && EqualSid(pOwner, administrators.Get()));
}

// The owner this process gives its new objects.
bool IsOwnDefaultOwner(PSID pOwner)
{
    const std::unique_ptr<BYTE[]> pOwnerInfo = AfxProcessTokenInformation(TokenOwner);
    return pOwnerInfo && EqualSid(pOwner, reinterpret_cast<TOKEN_OWNER*>(pOwnerInfo.get())->Owner);
}

// Whether a mutex that existed before this run may stand for a run of
// the same program (see the header).
bool IsVouchedFor(HANDLE hMutex)
{
    if (!AfxIsWindowsNT())
        return true;
    const auto pfnGetSecurityInfo = AfxAdvapiFunctionAs<PFNGETSECURITYINFO>("GetSecurityInfo");
    if (!pfnGetSecurityInfo)
        return true;
    PSID pOwner = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (pfnGetSecurityInfo(hMutex, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &pOwner, nullptr,
                           nullptr, nullptr, &pDescriptor) != ERROR_SUCCESS)
        return false;
    const bool bVouched = !pOwner || IsWellKnownOwner(pOwner) || IsOwnDefaultOwner(pOwner);
    LocalFree(pDescriptor);
    return bVouched;
}

HANDLE CreateNamedMutex(const std::string& strName, std::string& strNamespace)
{
    strNamespace = GLOBAL_PREFIX;
    SetLastError(ERROR_SUCCESS);
    HANDLE h = CreateMutexA(nullptr, FALSE, (strNamespace + strName).c_str());
    if (h || (GetLastError() != ERROR_BAD_PATHNAME && GetLastError() != ERROR_PATH_NOT_FOUND &&
              GetLastError() != ERROR_INVALID_NAME))
        return h;
    strNamespace.clear();
    SetLastError(ERROR_SUCCESS);
    return CreateMutexA(nullptr, FALSE, strName.c_str());
}

struct WindowSearch {
    DWORD dwProcessId;
    HWND hWnd;
};

// The first window in the order of the screen is the topmost.
BOOL CALLBACK FindTopWindow(HWND hWnd, LPARAM lParam)
{
    WindowSearch& search = *reinterpret_cast<WindowSearch*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    if (dwProcessId != search.dwProcessId || !IsWindowVisible(hWnd))
        return TRUE;
    search.hWnd = hWnd;
    return FALSE;
}

} // namespace

CSingleInstance::Claim CSingleInstance::ClaimName(const char* pszName)
{
    std::string strNamespace;
    m_mutex.Reset(CreateNamedMutex(pszName, strNamespace));
    if (!m_mutex)
        return CLAIM_UNGUARDED;
    const std::string strRecord = strNamespace + pszName + RECORD_SUFFIX;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        m_record.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                          sizeof(DWORD), strRecord.c_str()));
        if (void* pView = m_record ? MapViewOfFile(m_record.Get(), FILE_MAP_WRITE, 0, 0, 0)
                                   : nullptr) {
            *static_cast<DWORD*>(pView) = GetCurrentProcessId();
            UnmapViewOfFile(pView);
        }
        return CLAIM_FIRST;
    }
    if (!IsVouchedFor(m_mutex.Get())) {
        m_mutex.Reset();
        return CLAIM_UNGUARDED;
    }
    // The first run records itself just after it made the mutex.
    const CScopedKernelHandle record(OpenFileMappingA(FILE_MAP_READ, FALSE, strRecord.c_str()));
    if (const void* pView = record ? MapViewOfFile(record.Get(), FILE_MAP_READ, 0, 0, 0)
                                   : nullptr) {
        m_dwOtherProcessId = *static_cast<const DWORD*>(pView);
        UnmapViewOfFile(pView);
    }
    m_mutex.Reset();
    return CLAIM_OTHER_RUNS;
}

BOOL CSingleInstance::ActivateOther() const
{
    if (m_dwOtherProcessId == 0 || m_dwOtherProcessId == GetCurrentProcessId())
        return FALSE;
    WindowSearch search{m_dwOtherProcessId, nullptr};
    EnumWindows(&FindTopWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.hWnd)
        return FALSE;
    if (IsIconic(search.hWnd))
        ShowWindow(search.hWnd, SW_RESTORE);
    return SetForegroundWindow(GetLastActivePopup(search.hWnd));
}
