// A private folder of this process below the temporary folder.
#include "framework/winsupport.h"

#include "framework/tempfolder.h"

#include "framework/security.h"

#include <wincrypt.h>

#include <cstdio>
#include <memory>

namespace {

const char FOLDER_PREFIX[] = "Setup-";
// Another name is tried while one exists; other failures end the attempt.
const int NAME_ATTEMPTS = 16;

typedef BOOL(WINAPI* PFNCRYPTACQUIRECONTEXTA)(HCRYPTPROV*, LPCSTR, LPCSTR, DWORD, DWORD);
typedef BOOL(WINAPI* PFNCRYPTGENRANDOM)(HCRYPTPROV, DWORD, BYTE*);
typedef BOOL(WINAPI* PFNCRYPTRELEASECONTEXT)(HCRYPTPROV, DWORD);
typedef BOOL(WINAPI* PFNSETSECURITYDESCRIPTORCONTROL)(PSECURITY_DESCRIPTOR,
                                                       SECURITY_DESCRIPTOR_CONTROL,
                                                       SECURITY_DESCRIPTOR_CONTROL);

// Eight bytes from the system's random generator; where it is missing
// (Windows 95 before its updates), from counters. The name needs not be
// secret for the folder to be safe, being created exclusively; it makes
// the name hard to take first.
void RandomBytes(BYTE (&bytes)[8])
{
    const auto pfnAcquire = AfxAdvapiFunctionAs<PFNCRYPTACQUIRECONTEXTA>("CryptAcquireContextA");
    const auto pfnRandom = AfxAdvapiFunctionAs<PFNCRYPTGENRANDOM>("CryptGenRandom");
    const auto pfnRelease = AfxAdvapiFunctionAs<PFNCRYPTRELEASECONTEXT>("CryptReleaseContext");
    HCRYPTPROV hProvider = 0;
    if (pfnAcquire && pfnRandom && pfnRelease &&
        pfnAcquire(&hProvider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
        const BOOL bRandom = pfnRandom(hProvider, sizeof bytes, bytes);
        pfnRelease(hProvider, 0);
        if (bRandom)
            return;
    }
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    const DWORD dwLow = counter.LowPart ^ GetTickCount();
    const DWORD dwHigh = static_cast<DWORD>(counter.HighPart) ^ (GetCurrentProcessId() << 16) ^
                         GetCurrentThreadId();
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<BYTE>(dwLow >> (8 * i));
        bytes[4 + i] = static_cast<BYTE>(dwHigh >> (8 * i));
    }
}

// A security descriptor whose DACL grants full access, inherited by
// everything inside, to the process's user, SYSTEM and the Administrators
// only, and takes nothing from the parent folder.
class CPrivateSecurity {
public:
    BOOL Build();
    SECURITY_ATTRIBUTES* Attributes() { return &m_attributes; }

private:
    std::unique_ptr<BYTE[]> m_pUser;
    CScopedSid m_system;
    CScopedSid m_administrators;
    std::unique_ptr<BYTE[]> m_pAcl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
};

BOOL CPrivateSecurity::Build()
{
    m_pUser = AfxProcessTokenInformation(TokenUser);
    m_system = AfxSystemSid();
    m_administrators = AfxAdministratorsSid();
    if (!m_pUser || !m_system || !m_administrators)
        return FALSE;
    const AllowedAccess entries[] = {
        {reinterpret_cast<TOKEN_USER*>(m_pUser.get())->User.Sid, GENERIC_ALL},
        {m_system.Get(), GENERIC_ALL},
        {m_administrators.Get(), GENERIC_ALL},
    };
    m_pAcl = AfxInheritedAcl(entries, 3);
    if (!m_pAcl)
        return FALSE;
    const PACL pAcl = reinterpret_cast<PACL>(m_pAcl.get());
    if (!InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&m_descriptor, TRUE, pAcl, FALSE))
        return FALSE;
    // Windows 2000 and later add the parent's inheritable entries to a
    // given DACL unless it is protected; NT 4.0 neither does nor knows the bit.
    const auto pfnControl =
        AfxAdvapiFunctionAs<PFNSETSECURITYDESCRIPTORCONTROL>("SetSecurityDescriptorControl");
    if (pfnControl && !pfnControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
        return FALSE;
    m_attributes.nLength = sizeof m_attributes;
    m_attributes.lpSecurityDescriptor = &m_descriptor;
    m_attributes.bInheritHandle = FALSE;
    return TRUE;
}

} // namespace

BOOL CPrivateFolder::Create()
{
    if (!m_strPath.IsEmpty())
        return TRUE;
    char szTemp[MAX_PATH];
    const DWORD nLength = GetTempPathA(MAX_PATH, szTemp);
    // Room for the prefix, sixteen digits, the backslash and a file name
    // of GetTempFileName's 8.3 form; a cut path could name another folder.
    if (nLength == 0 || nLength + sizeof FOLDER_PREFIX + 16 + 1 + 12 >= MAX_PATH)
        return FALSE;
    // On the 95 family there are no access rights to set.
    CPrivateSecurity security;
    SECURITY_ATTRIBUTES* pAttributes = nullptr;
    if (AfxIsWindowsNT()) {
        if (!security.Build())
            return FALSE;
        pAttributes = security.Attributes();
    }
    for (int nAttempt = 0; nAttempt < NAME_ATTEMPTS; ++nAttempt) {
        BYTE bytes[8];
        RandomBytes(bytes);
        char szPath[MAX_PATH];
        std::snprintf(szPath, sizeof szPath, "%s%s%02X%02X%02X%02X%02X%02X%02X%02X", szTemp,
                      FOLDER_PREFIX, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5],
                      bytes[6], bytes[7]);
        if (CreateDirectoryA(szPath, pAttributes)) {
            m_strPath = CString(szPath) + "\\";
            return TRUE;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return FALSE;
    }
    return FALSE;
}

BOOL CPrivateFolder::IsNamedLikeOne(LPCSTR pszFolder)
{
    char szTemp[MAX_PATH];
    const DWORD nTemp = GetTempPathA(MAX_PATH, szTemp);
    if (nTemp == 0 || nTemp >= MAX_PATH)
        return FALSE;
    const CString strPrefix = CString(szTemp) + FOLDER_PREFIX;
    const CString strFolder(pszFolder);
    return strFolder.GetLength() > strPrefix.GetLength() &&
           strFolder.Left(strPrefix.GetLength()).CompareNoCase(strPrefix) == 0 &&
           strFolder.Find('\\', strPrefix.GetLength()) == strFolder.GetLength() - 1;
}

BOOL CPrivateFolder::Remove()
{
    if (m_strPath.IsEmpty())
        return TRUE;
    WIN32_FIND_DATAA found;
    const CScopedFindHandle find(FindFirstFileA(m_strPath + "*", &found));
    if (find) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            const CString strFile = m_strPath + found.cFileName;
            bool bKept = false;
            for (const CString& strKept : m_kept)
                bKept = bKept || lstrcmpiA(strKept, strFile) == 0;
            if (!bKept)
                DeleteFileA(strFile);
        } while (FindNextFileA(find.Get(), &found));
    }
    const BOOL bRemoved = RemoveDirectoryA(m_strPath.Left(m_strPath.GetLength() - 1));
    m_strPath.Empty();
    m_kept.clear();
    return bRemoved;
}
