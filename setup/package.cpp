#include "framework/winsupport.h"

#include "package.h"

#include "installer.h"

#include "framework/file.h"
#include "framework/winapp.h"

const char PACKAGE_TYPE_INSTALL[] = "Install";
const char PACKAGE_TYPE_FILES[] = "Files";
const char PACKAGE_SETUPINFO[] = "setupinf.dat";
const char PACKAGE_LICENCE[] = "license-and-disclaimer.txt";

namespace {

const char TEMP_FILE_PREFIX[] = "Setup";

} // namespace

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

BOOL CInstaller::ExtractPackageFile(LPCSTR pszResourceName, LPCSTR pszTargetPath, DWORD* pSize)
{
    if (!m_resource.Find(pszResourceName, PACKAGE_TYPE_FILES))
        return FALSE;
    m_resource.GetSize(pSize);
    const BOOL bExtracted = m_resource.ExtractToFile(pszTargetPath);
    m_resource.Release();
    return bExtracted;
}

BOOL CInstaller::ExtractToTempFile(LPCSTR pszName, LPCSTR pszType, CString& strTempPath)
{
    char szTempDir[MAX_PATH];
    const DWORD nDirLength = GetTempPathA(MAX_PATH, szTempDir);
    // A longer path would not fit; taking a cut one could name another folder.
    if (nDirLength == 0 || nDirLength >= MAX_PATH)
        return FALSE;
    char szTempFile[MAX_PATH];
    if (GetTempFileNameA(szTempDir, TEMP_FILE_PREFIX, 0, szTempFile) == 0)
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

BOOL CInstaller::LoadLicenceText(CString& strText)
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

CTempFileRemover::~CTempFileRemover()
{
    if (!m_strPath.IsEmpty())
        DeleteFileA(m_strPath);
}
