// CFile and its kin: disk files over the C library's streams, and files in memory.
#include "framework/file.h"

#include <cerrno>
#include <cstring>

namespace {

// Writing without modeCreate, and modeCreate with modeNoTruncate, open an
// existing file in place ("r+"); only modeCreate alone truncates.
const char* StdioMode(UINT nOpenFlags, bool bInPlace)
{
    const bool bText = (nOpenFlags & CFile::typeText) != 0;
    if (!(nOpenFlags & (CFile::modeWrite | CFile::modeReadWrite)))
        return bText ? "r" : "rb";
    if (bInPlace)
        return bText ? "r+" : "r+b";
    return bText ? "w+" : "w+b";
}

int SeekStream(std::FILE* pStream, LONGLONG lOff, int nOrigin)
{
#ifdef _WIN32
    return fseeko64(pStream, lOff, nOrigin);
#else
    return fseeko(pStream, static_cast<off_t>(lOff), nOrigin);
#endif
}

LONGLONG TellStream(std::FILE* pStream)
{
#ifdef _WIN32
    return ftello64(pStream);
#else
    return ftello(pStream);
#endif
}

} // namespace

CFile::CFile(LPCSTR pszFileName, UINT nOpenFlags)
{
    CFileException error;
    if (!Open(pszFileName, nOpenFlags, &error))
        throw error;
}

CFile::~CFile()
{
    Abort();
}

BOOL CFile::Open(LPCSTR pszFileName, UINT nOpenFlags, CFileException* pError)
{
    Abort();
    m_strFileName = pszFileName;
    const bool bWrite = (nOpenFlags & (modeWrite | modeReadWrite)) != 0;
    const bool bCreate = (nOpenFlags & modeCreate) != 0;
    const bool bKeep = !bCreate || (nOpenFlags & modeNoTruncate) != 0;
    errno = 0;
    m_pStream = std::fopen(pszFileName, StdioMode(nOpenFlags, bWrite && bKeep));
    if (!m_pStream && bWrite && bCreate && bKeep && errno == ENOENT) {
        errno = 0;
        m_pStream = std::fopen(pszFileName, StdioMode(nOpenFlags, false));
    }
    if (!m_pStream) {
        if (pError) {
            const int nErrno = errno ? errno : EACCES;
            *pError = CFileException(CFileException::ErrnoToCause(nErrno), nErrno, m_strFileName);
        }
        return FALSE;
    }
    return TRUE;
}

void CFile::ThrowErrno(int nErrno) const
{
    throw CFileException(nErrno ? CFileException::ErrnoToCause(nErrno) : CFileException::genericException,
                         nErrno, m_strFileName);
}

UINT CFile::Read(void* pBuf, UINT nCount)
{
    if (!m_pStream)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    if (nCount == 0)
        return 0;
    errno = 0;
    std::size_t nRead = std::fread(pBuf, 1, nCount, m_pStream);
    if (nRead < nCount && std::ferror(m_pStream))
        ThrowErrno(errno ? errno : EIO);
    return static_cast<UINT>(nRead);
}

void CFile::Write(const void* pBuf, UINT nCount)
{
    if (!m_pStream)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    if (nCount == 0)
        return;
    errno = 0;
    if (std::fwrite(pBuf, 1, nCount, m_pStream) != nCount)
        ThrowErrno(errno ? errno : ENOSPC);
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    if (!m_pStream)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    const int nOrigin = nFrom == end ? SEEK_END : nFrom == current ? SEEK_CUR : SEEK_SET;
    if (SeekStream(m_pStream, lOff, nOrigin) != 0)
        throw CFileException(CFileException::badSeek, errno, m_strFileName);
    return GetPosition();
}

ULONGLONG CFile::GetPosition() const
{
    if (!m_pStream)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    LONGLONG lPos = TellStream(m_pStream);
    if (lPos < 0)
        throw CFileException(CFileException::badSeek, errno, m_strFileName);
    return static_cast<ULONGLONG>(lPos);
}

ULONGLONG CFile::GetLength() const
{
    const ULONGLONG ullHere = GetPosition();
    if (SeekStream(m_pStream, 0, SEEK_END) != 0)
        throw CFileException(CFileException::badSeek, errno, m_strFileName);
    const LONGLONG lEnd = TellStream(m_pStream);
    const int nErrno = errno;
    if (SeekStream(m_pStream, static_cast<LONGLONG>(ullHere), SEEK_SET) != 0 || lEnd < 0)
        throw CFileException(CFileException::badSeek, nErrno, m_strFileName);
    return static_cast<ULONGLONG>(lEnd);
}

void CFile::Flush()
{
    if (!m_pStream)
        return;
    errno = 0;
    if (std::fflush(m_pStream) != 0)
        ThrowErrno(errno ? errno : EIO);
}

void CFile::Close()
{
    if (!m_pStream)
        return;
    std::FILE* pStream = m_pStream;
    m_pStream = nullptr;
    errno = 0;
    if (std::fclose(pStream) != 0)
        ThrowErrno(errno ? errno : EIO);
}

void CFile::Abort()
{
    if (m_pStream) {
        std::fclose(m_pStream);
        m_pStream = nullptr;
    }
}

void CFile::Remove(LPCSTR pszFileName)
{
    errno = 0;
    if (std::remove(pszFileName) != 0)
        throw CFileException(CFileException::ErrnoToCause(errno), errno, pszFileName);
}

BOOL CStdioFile::ReadString(CString& rString)
{
    if (!m_pStream)
        throw CFileException(CFileException::invalidFile, -1, m_strFileName);
    std::string strLine;
    int ch = 0;
    bool bAny = false;
    errno = 0;
    while ((ch = std::fgetc(m_pStream)) != EOF) {
        bAny = true;
        if (ch == '\n')
            break;
        strLine += static_cast<char>(ch);
    }
    if (std::ferror(m_pStream))
        ThrowErrno(errno ? errno : EIO);
    // Binary mode keeps the CR of a CR LF pair; a line end is a line end.
    if (!strLine.empty() && strLine.back() == '\r')
        strLine.pop_back();
    rString = CString(strLine);
    return bAny ? TRUE : FALSE;
}

void CStdioFile::WriteString(LPCSTR psz)
{
    Write(psz, static_cast<UINT>(std::strlen(psz)));
}

BOOL CMemFile::Open(LPCSTR pszFileName, UINT, CFileException*)
{
    m_strFileName = pszFileName;
    m_data.clear();
    m_ullPosition = 0;
    return TRUE;
}

UINT CMemFile::Read(void* pBuf, UINT nCount)
{
    if (m_ullPosition >= m_data.size())
        return 0;
    const ULONGLONG ullLeft = m_data.size() - m_ullPosition;
    const UINT nRead = ullLeft < nCount ? static_cast<UINT>(ullLeft) : nCount;
    std::memcpy(pBuf, m_data.data() + m_ullPosition, nRead);
    m_ullPosition += nRead;
    return nRead;
}

void CMemFile::Write(const void* pBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    const std::size_t nEnd = static_cast<std::size_t>(m_ullPosition) + nCount;
    if (nEnd > m_data.size())
        m_data.resize(nEnd);
    std::memcpy(m_data.data() + m_ullPosition, pBuf, nCount);
    m_ullPosition = nEnd;
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    const LONGLONG lBase = nFrom == end ? static_cast<LONGLONG>(m_data.size())
                         : nFrom == current ? static_cast<LONGLONG>(m_ullPosition)
                                            : 0;
    if (lBase + lOff < 0)
        throw CFileException(CFileException::badSeek, -1, m_strFileName);
    m_ullPosition = static_cast<ULONGLONG>(lBase + lOff);
    return m_ullPosition;
}
