#include "framework/winsupport.h"

#include "engine/fileinstall.h"

#include "framework/winmsgbox.h"
#include "framework/winres.h"
#include "res/resource.h"

BOOL CreateFolder(const CString& strFolder, BOOL bAskFirst)
{
    if (strFolder.IsEmpty())
        return FALSE;
    if (SetCurrentDirectoryA(strFolder))
        return TRUE;
    if (bAskFirst) {
        CString strQuestion;
        AfxFormatString1(strQuestion, IDS_ASK_CREATE_FOLDER, strFolder);
        if (AfxMessageBox(strQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
    }
    for (int nSlash = strFolder.Find('\\'); nSlash >= 0; nSlash = strFolder.Find('\\', nSlash + 1)) {
        const CString strLevel = strFolder.Left(nSlash + 1);
        if (!SetCurrentDirectoryA(strLevel) && !CreateDirectoryA(strLevel, nullptr)) {
            CString strError;
            AfxFormatString1(strError, IDS_CREATE_FOLDER_FAILED, strFolder);
            AfxMessageBox(strError, MB_OK | MB_ICONERROR);
            return FALSE;
        }
    }
    return TRUE;
}
