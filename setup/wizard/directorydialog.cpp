// The shell's folder browser.
#include "framework/winsupport.h"

#include "wizard/directorydialog.h"

#include <shlobj.h>

#include <new>

#include "framework/ansitext.h"
#include "framework/winapp.h"

namespace {

// The shell writes at most MAX_PATH characters and the terminating zero.
const int SHELL_PATH_SIZE = MAX_PATH + 1;

// The chosen folder's name as the shell holds it, in Unicode, where the
// system has it: the 95 family keeps names in the ANSI code page only,
// and its SHELL32 may lack the function, so it is bound at run time.
bool NameFitsAnsiCodePage(LPCITEMIDLIST pidl)
{
    using GetPathW = BOOL WINAPI(LPCITEMIDLIST, LPWSTR);
    const HMODULE hShell = GetModuleHandleA("SHELL32.DLL");
    GetPathW* pfnGetPath = hShell ? reinterpret_cast<GetPathW*>(reinterpret_cast<void*>(
                                        GetProcAddress(hShell, "SHGetPathFromIDListW")))
                                  : nullptr;
    wchar_t szPath[SHELL_PATH_SIZE] = L"";
    return !pfnGetPath || !pfnGetPath(pidl, szPath) || FitsAnsiCodePage(szPath);
}

} // namespace

const CRuntimeClass* CDirectoryDialog::GetRuntimeClass() const
{
    static const CRuntimeClass classCDirectoryDialog = {"CDirectoryDialog"};
    return &classCDirectoryDialog;
}

BOOL CDirectoryDialog::BrowseForFolder(CString& strFolder, CString strPrompt, int nRootFolder,
                                       BOOL* pbNotAnsi)
{
    if (pbNotAnsi)
        *pbNotAnsi = FALSE;
    IMalloc* pMalloc = nullptr;
    if (FAILED(SHGetMalloc(&pMalloc)) || !pMalloc)
        return FALSE;
    const CWnd* pMainWnd = AfxGetMainWnd();
    const HWND hOwner = pMainWnd ? pMainWnd->GetSafeHwnd() : nullptr;

    LPITEMIDLIST pidlRoot = nullptr;
    if (nRootFolder != 0 && FAILED(SHGetSpecialFolderLocation(hOwner, nRootFolder, &pidlRoot)))
        pidlRoot = nullptr;

    char szDisplayName[SHELL_PATH_SIZE] = "";
    BROWSEINFOA browseInfo = {};
    browseInfo.hwndOwner = hOwner;
    browseInfo.pidlRoot = pidlRoot;
    browseInfo.pszDisplayName = szDisplayName;
    browseInfo.lpszTitle = strPrompt;
    browseInfo.ulFlags = BIF_DONTGOBELOWDOMAIN;

    BOOL bChosen = FALSE;
    LPITEMIDLIST pidlChosen = SHBrowseForFolderA(&browseInfo);
    if (pidlChosen) {
        // An item without a file-system path counts as no choice, so the
        // caller never takes an empty or stale text for a folder.
        char szPath[SHELL_PATH_SIZE] = "";
        const bool bFits = NameFitsAnsiCodePage(pidlChosen);
        if (!bFits && pbNotAnsi)
            *pbNotAnsi = TRUE;
        if (bFits && SHGetPathFromIDListA(pidlChosen, szPath) && szPath[0] != '\0') {
            try {
                strFolder = szPath;
                bChosen = TRUE;
            } catch (const std::bad_alloc&) {
            }
        }
        pMalloc->Free(pidlChosen);
    }
    if (pidlRoot)
        pMalloc->Free(pidlRoot);
    pMalloc->Release();
    return bChosen;
}
