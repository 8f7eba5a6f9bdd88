#include "framework/winsupport.h"

#include "wizard/directorydialog.h"

#include <shlobj.h>

#include <new>

#include "framework/winapp.h"

namespace {

// The shell writes at most MAX_PATH characters and the terminating zero.
const int SHELL_PATH_SIZE = MAX_PATH + 1;

} // namespace

const CRuntimeClass* CDirectoryDialog::GetRuntimeClass() const
{
    static const CRuntimeClass classCDirectoryDialog = {"CDirectoryDialog"};
    return &classCDirectoryDialog;
}

BOOL CDirectoryDialog::BrowseForFolder(CString& strFolder, CString strPrompt, int nRootFolder)
{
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
        if (SHGetPathFromIDListA(pidlChosen, szPath) && szPath[0] != '\0') {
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
