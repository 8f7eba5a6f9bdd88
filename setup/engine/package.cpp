// The package inside setup's executable: its resources, extracted into the private folder.
#include "framework/winsupport.h"

#include "engine/package.h"

#include <new>

#include "core/setupinfo.h"
#include "engine/restart.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/winres.h"

const char PACKAGE_TYPE_INSTALL[] = "Install";
const char PACKAGE_TYPE_FILES[] = "Files";
const char PACKAGE_SETUPINFO[] = "setupinf.dat";
const char PACKAGE_LICENCE[] = "license-and-disclaimer.txt";
const char PACKAGE_TEMP_PREFIX[] = "Setup";

BOOL CPackageResource::Find(LPCSTR pszName, LPCSTR pszType)
{
    const HMODULE hModule = AfxGetResourceHandle();
    m_hResInfo = FindResourceA(hModule, pszName, pszType);
    m_hResData = m_hResInfo ? LoadResource(hModule, m_hResInfo) : nullptr;
    m_pData = m_hResData ? LockResource(m_hResData) : nullptr;
    return m_hResInfo && m_hResData && m_pData;
}

BOOL CPackageResource::GetSize(DWORD* pSize) const
{
    *pSize = 0;
    if (m_hResInfo)
        *pSize = SizeofResource(AfxGetResourceHandle(), m_hResInfo);
    return *pSize != 0;
}

void CPackageResource::Release()
{
    m_hResInfo = nullptr;
    m_hResData = nullptr;
    m_pData = nullptr;
}

BOOL CPackageResource::ExtractToFile(LPCSTR pszPath) const
{
    DWORD dwSize = 0;
    if (!m_hResInfo || !m_hResData || !GetSize(&dwSize) || !m_pData)
        return FALSE;
    CFile file;
    if (!file.Open(pszPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary))
        return FALSE;
    try {
        file.Write(m_pData, dwSize);
        file.Close();
    } catch (const CFileException&) {
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

CTempFileRemover::~CTempFileRemover()
{
    if (!m_strPath.IsEmpty())
        DeleteFileA(m_strPath);
}

BOOL CInstallPackage::LoadSetupInfo(CSetupInfo& info)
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
        info.Serialize(archive);
        archive.Close();
        file.Close();
    } catch (const CException&) {
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CInstallPackage::LoadLicenceText(CString& strText)
{
    CString strTempPath;
    if (!ExtractToTempFile(PACKAGE_LICENCE, PACKAGE_TYPE_INSTALL, strTempPath))
        return TRUE;
    CTempFileRemover remover(strTempPath);
    strText.Empty();
    CStdioFile file;
    if (file.Open(strTempPath, CFile::modeRead | CFile::typeText)) {
        CString strLine;
        while (file.ReadString(strLine)) {
            strText += strLine;
            strText += "\r\n";
        }
        file.Close();
    }
    return TRUE;
}

BOOL CInstallPackage::ExtractFile(LPCSTR pszResourceName, LPCSTR pszTargetPath, DWORD* pSize)
{
    if (!m_resource.Find(pszResourceName, PACKAGE_TYPE_FILES))
        return FALSE;
    m_resource.GetSize(pSize);
    const BOOL bExtracted = m_resource.ExtractToFile(pszTargetPath);
    m_resource.Release();
    return bExtracted;
}

BOOL CInstallPackage::ExtractToTempFile(LPCSTR pszName, LPCSTR pszType, CString& strTempPath)
{
    if (!m_tempFolder.Create())
        return FALSE;
    char szTempFile[MAX_PATH];
    if (GetTempFileNameA(m_tempFolder.GetPath(), PACKAGE_TEMP_PREFIX, 0, szTempFile) == 0)
        return FALSE;
    strTempPath = szTempFile;
    CTempFileRemover remover(strTempPath);
    if (!m_resource.Find(pszName, pszType))
        return FALSE;
    const BOOL bExtracted = m_resource.ExtractToFile(strTempPath);
    m_resource.Release();
    if (!bExtracted)
        return FALSE;
    remover.Keep();
    return TRUE;
}

void CInstallPackage::RemoveTempFolder(BOOL bWindowsNT)
{
    const CString strFolder = m_tempFolder.GetPath();
    if (!m_tempFolder.Remove())
        ScheduleRemoval(strFolder, bWindowsNT);
}
