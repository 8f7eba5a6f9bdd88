#include "framework/winsupport.h"

#include "installer.h"

#include <new>

#include "checks.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/winmsgbox.h"
#include "res/resource.h"

BOOL CInstaller::Run()
{
    if (!LoadSetupInfo()) {
        AfxMessageBox(IDS_SETUPINFO_LOAD_FAILED, MB_OK | MB_ICONSTOP);
        return FALSE;
    }
    m_setupInfo.BuildTargetFolders();
    if (!m_setupInfo.CheckSystem())
        return FALSE;
    // The wizard takes over from here; without it the run is not finished.
    return FALSE;
}

BOOL CInstaller::LoadSetupInfo()
{
    CString strTempPath;
    if (!ExtractToTempFile(PACKAGE_SETUPINFO, PACKAGE_TYPE_INSTALL, strTempPath))
        return FALSE;
    CTempFileRemover remover(strTempPath);
    try {
        CFile file;
        if (!file.Open(strTempPath, CFile::modeRead | CFile::typeBinary))
            return FALSE;
        CArchive archive(&file, CArchive::load, CArchive::defaultBufferSize);
        m_setupInfo.Serialize(archive);
        archive.Close();
        file.Close();
    } catch (const CException&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}
