/*
 * Reads resources embedded in the resource module and writes them to disk: Find fills the members
 * that GetSize and ExtractToFile rely on, and CTempFileRemover deletes a file by its path.
 */
#include "framework/winsupport.h"

#include "package.h"

#include "framework/file.h"
#include "framework/winres.h"

const char PACKAGE_TYPE_INSTALL[] = "Install";
const char PACKAGE_TYPE_FILES[] = "Files";
const char PACKAGE_SETUPINFO[] = "setupinf.dat";
const char PACKAGE_LICENCE[] = "license-and-disclaimer.txt";

BOOL CPackageResource::Find(LPCSTR pszName, LPCSTR pszType)
{
    const HMODULE hModule = AfxGetResourceHandle();
    m_hResInfo = FindResourceA(hModule, pszName, pszType);
    m_hResData = m_hResInfo ? LoadResource(hModule, m_hResInfo) : nullptr;
    // Each step runs only if the one before gave a result. A failed Find can still leave
    // m_hResInfo set, which is why ExtractToFile tests the members again.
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
    // Close is inside the try as well, so a CFileException from either call ends in FALSE.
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
