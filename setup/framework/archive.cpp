// CArchive, the buffered binary stream with length-prefixed strings.
#include "framework/archive.h"

#include "framework/codepage.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const BYTE LENGTH_ESCAPE = 0xFF;
const WORD LENGTH_WIDE = 0xFFFE;
const WORD LENGTH_DWORD = 0xFFFF;

#ifdef _WIN32

std::string WideToAnsi(const std::vector<WORD>& wide)
{
    if (wide.empty())
        return std::string();
    const std::wstring strWide(wide.begin(), wide.end());
    const int nWide = static_cast<int>(strWide.size());
    const int nBytes = WideCharToMultiByte(CP_ACP, 0, strWide.data(), nWide, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0)
        return std::string();
    std::string str(static_cast<std::size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, strWide.data(), nWide, &str[0], nBytes, nullptr, nullptr);
    return str;
}

#else

// The host stands in for the ANSI code page with Windows-1252; characters
// it lacks become '?', a surrogate pair once.
std::string WideToAnsi(const std::vector<WORD>& wide)
{
    std::string str;
    str.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const WORD ch = wide[i];
        const bool bPair = ch >= 0xD800 && ch <= 0xDBFF && i + 1 < wide.size() &&
                           wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        if (bPair)
            ++i;
        const int nByte = bPair ? -1 : Cp1252FromUnicode(ch);
        str += nByte < 0 ? '?' : static_cast<char>(nByte);
    }
    return str;
}

#endif

} // namespace

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize)
    : m_pFile(pFile), m_nMode(nMode == load ? load : store),
      m_buffer(static_cast<std::size_t>(nBufSize > 0 ? nBufSize : defaultBufferSize))
{
    if (IsLoading()) {
        const ULONGLONG ullLength = m_pFile->GetLength();
        const ULONGLONG ullHere = m_pFile->GetPosition();
        m_ullFileLeft = ullLength > ullHere ? ullLength - ullHere : 0;
    }
}

CArchive::~CArchive()
{
    if (!m_pFile)
        return;
    try {
        Close();
    } catch (const CException&) {
        m_pFile = nullptr;
    }
}

void CArchive::Close()
{
    if (!m_pFile)
        return;
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_pFile = nullptr;
    m_nBufPos = m_nBufLen = 0;
}

void CArchive::Flush()
{
    if (!m_pFile || IsLoading())
        return;
    const UINT nWaiting = static_cast<UINT>(m_nBufLen);
    m_nBufLen = 0;
    m_pFile->Write(m_buffer.data(), nWaiting);
    m_pFile->Flush();
}

CArchiveException CArchive::MakeException(int cause) const
{
    return CArchiveException(cause, m_pFile ? m_pFile->GetFilePath() : CString());
}

ULONGLONG CArchive::GetBytesLeft() const
{
    if (!IsLoading())
        return 0;
    return (m_nBufLen - m_nBufPos) + m_ullFileLeft;
}

void CArchive::CheckBytesLeft(ULONGLONG ullCount) const
{
    if (GetBytesLeft() < ullCount)
        ThrowEndOfFile();
}

void CArchive::ThrowEndOfFile() const
{
    throw MakeException(CArchiveException::endOfFile);
}

void CArchive::FillBuffer()
{
    const UINT nWant = static_cast<UINT>(std::min<ULONGLONG>(m_buffer.size(), m_ullFileLeft));
    const UINT nGot = m_pFile->Read(m_buffer.data(), nWant);
    // The file is shorter than it said it was.
    if (nGot == 0)
        ThrowEndOfFile();
    m_nBufPos = 0;
    m_nBufLen = nGot;
    m_ullFileLeft -= nGot;
}

UINT CArchive::Read(void* pBuf, UINT nCount)
{
    if (!m_pFile)
        throw MakeException(CArchiveException::genericException);
    if (!IsLoading())
        throw MakeException(CArchiveException::writeOnly);
    const UINT nTotal = static_cast<UINT>(std::min<ULONGLONG>(nCount, GetBytesLeft()));
    BYTE* pOut = static_cast<BYTE*>(pBuf);
    UINT nDone = 0;
    while (nDone < nTotal) {
        if (m_nBufPos == m_nBufLen)
            FillBuffer();
        const std::size_t nChunk = std::min<std::size_t>(m_nBufLen - m_nBufPos, nTotal - nDone);
        std::memcpy(pOut + nDone, m_buffer.data() + m_nBufPos, nChunk);
        m_nBufPos += nChunk;
        nDone += static_cast<UINT>(nChunk);
    }
    m_ullPosition += nDone;
    return nDone;
}

void CArchive::ReadExact(void* pBuf, UINT nCount)
{
    if (m_pFile && !IsLoading())
        throw MakeException(CArchiveException::writeOnly);
    CheckBytesLeft(nCount);
    if (Read(pBuf, nCount) != nCount)
        ThrowEndOfFile();
}

void CArchive::Write(const void* pBuf, UINT nCount)
{
    if (!m_pFile)
        throw MakeException(CArchiveException::genericException);
    if (IsLoading())
        throw MakeException(CArchiveException::readOnly);
    const BYTE* pIn = static_cast<const BYTE*>(pBuf);
    UINT nDone = 0;
    while (nDone < nCount) {
        if (m_nBufLen == m_buffer.size()) {
            const UINT nWaiting = static_cast<UINT>(m_nBufLen);
            m_nBufLen = 0;
            m_pFile->Write(m_buffer.data(), nWaiting);
        }
        const std::size_t nChunk = std::min<std::size_t>(m_buffer.size() - m_nBufLen, nCount - nDone);
        std::memcpy(m_buffer.data() + m_nBufLen, pIn + nDone, nChunk);
        m_nBufLen += nChunk;
        nDone += static_cast<UINT>(nChunk);
    }
    m_ullPosition += nDone;
}

CArchive& CArchive::operator<<(BYTE by)
{
    Write(&by, 1);
    return *this;
}

CArchive& CArchive::operator<<(WORD w)
{
    const BYTE bytes[2] = {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)};
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(DWORD dw)
{
    const BYTE bytes[4] = {static_cast<BYTE>(dw), static_cast<BYTE>(dw >> 8),
                           static_cast<BYTE>(dw >> 16), static_cast<BYTE>(dw >> 24)};
    Write(bytes, sizeof bytes);
    return *this;
}

CArchive& CArchive::operator<<(const CString& str)
{
    const DWORD nLength = static_cast<DWORD>(str.GetLength());
    if (nLength < LENGTH_ESCAPE) {
        *this << static_cast<BYTE>(nLength);
    } else if (nLength < LENGTH_WIDE) {
        *this << LENGTH_ESCAPE << static_cast<WORD>(nLength);
    } else {
        *this << LENGTH_ESCAPE << LENGTH_DWORD << nLength;
    }
    Write(str.GetString().data(), nLength);
    return *this;
}

CArchive& CArchive::operator>>(BYTE& by)
{
    ReadExact(&by, 1);
    return *this;
}

CArchive& CArchive::operator>>(WORD& w)
{
    BYTE bytes[2];
    ReadExact(bytes, sizeof bytes);
    w = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
    return *this;
}

CArchive& CArchive::operator>>(DWORD& dw)
{
    BYTE bytes[4];
    ReadExact(bytes, sizeof bytes);
    dw = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
         (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return *this;
}

// Reads one length prefix; *pbWide tells whether it was the wide marker
// rather than a count.
DWORD CArchive::ReadStringLength(BOOL* pbWide)
{
    *pbWide = FALSE;
    BYTE by = 0;
    *this >> by;
    if (by != LENGTH_ESCAPE)
        return by;
    WORD w = 0;
    *this >> w;
    if (w == LENGTH_WIDE) {
        *pbWide = TRUE;
        return 0;
    }
    if (w != LENGTH_DWORD)
        return w;
    DWORD dw = 0;
    *this >> dw;
    return dw;
}

CArchive& CArchive::operator>>(CString& str)
{
    BOOL bWide = FALSE;
    DWORD nLength = ReadStringLength(&bWide);
    if (!bWide) {
        CheckBytesLeft(nLength);
        std::string strText(nLength, '\0');
        ReadExact(&strText[0], nLength);
        str = CString(strText);
        return *this;
    }
    // A wide string; its own prefix cannot mark another wide string.
    nLength = ReadStringLength(&bWide);
    if (bWide)
        throw MakeException(CArchiveException::genericException);
    CheckBytesLeft(2ULL * nLength);
    std::vector<WORD> wide(nLength);
    for (WORD& w : wide)
        *this >> w;
    str = CString(WideToAnsi(wide));
    return *this;
}
