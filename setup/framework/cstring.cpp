// CString, the byte string of the ANSI code page.
#include "framework/cstring.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

char ToUpperAscii(char ch)
{
    return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
}

char ToLowerAscii(char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool IsSpaceAscii(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

} // namespace

CString::CString(const char* psz) : m_str(psz ? psz : "")
{
}

CString::CString(const char* pch, int nLength)
    : m_str(pch && nLength > 0 ? std::string(pch, static_cast<std::size_t>(nLength)) : std::string())
{
}

CString::CString(char ch, int nRepeat)
    : m_str(nRepeat > 0 ? static_cast<std::size_t>(nRepeat) : 0, ch)
{
}

CString& CString::operator=(const char* psz)
{
    m_str = psz ? psz : "";
    return *this;
}

CString& CString::operator+=(const char* psz)
{
    if (psz)
        m_str += psz;
    return *this;
}

int CString::Compare(const char* psz) const
{
    return Sign(m_str.compare(psz ? psz : ""));
}

int CString::CompareNoCase(const char* psz) const
{
    const char* pszOther = psz ? psz : "";
    const char* pszThis = m_str.c_str();
    for (;; ++pszThis, ++pszOther) {
        unsigned char a = static_cast<unsigned char>(ToLowerAscii(*pszThis));
        unsigned char b = static_cast<unsigned char>(ToLowerAscii(*pszOther));
        if (a != b)
            return a < b ? -1 : 1;
        if (a == 0)
            return 0;
    }
}

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength())
        return -1;
    std::size_t n = m_str.find(ch, static_cast<std::size_t>(nStart));
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

int CString::Find(const char* pszSub, int nStart) const
{
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    std::size_t n = m_str.find(pszSub, static_cast<std::size_t>(nStart));
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

int CString::ReverseFind(char ch) const
{
    std::size_t n = m_str.rfind(ch);
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

CString CString::Left(int nCount) const
{
    if (nCount <= 0)
        return CString();
    return CString(m_str.substr(0, static_cast<std::size_t>(nCount)));
}

CString CString::Right(int nCount) const
{
    if (nCount <= 0)
        return CString();
    if (nCount >= GetLength())
        return *this;
    return CString(m_str.substr(m_str.size() - static_cast<std::size_t>(nCount)));
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    if (nFirst < 0)
        nFirst = 0;
    if (nCount <= 0 || nFirst >= GetLength())
        return CString();
    return CString(m_str.substr(static_cast<std::size_t>(nFirst), static_cast<std::size_t>(nCount)));
}

int CString::Replace(char chOld, char chNew)
{
    int nCount = 0;
    for (char& ch : m_str) {
        if (ch == chOld) {
            ch = chNew;
            ++nCount;
        }
    }
    return nCount;
}

int CString::Replace(const char* pszOld, const char* pszNew)
{
    if (!pszOld || !*pszOld)
        return 0;
    const std::size_t nOldLen = std::strlen(pszOld);
    const std::string strNew = pszNew ? pszNew : "";
    int nCount = 0;
    std::size_t nPos = 0;
    while ((nPos = m_str.find(pszOld, nPos, nOldLen)) != std::string::npos) {
        m_str.replace(nPos, nOldLen, strNew);
        nPos += strNew.size();
        ++nCount;
    }
    return nCount;
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(const char* pszFormat, va_list args)
{
    va_list argsCopy;
    va_copy(argsCopy, args);
    int nLength = std::vsnprintf(nullptr, 0, pszFormat, argsCopy);
    va_end(argsCopy);
    if (nLength < 0) {
        m_str.clear();
        return;
    }
    std::vector<char> buffer(static_cast<std::size_t>(nLength) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), pszFormat, args);
    m_str.assign(buffer.data(), static_cast<std::size_t>(nLength));
}

CString& CString::MakeUpper()
{
    for (char& ch : m_str)
        ch = ToUpperAscii(ch);
    return *this;
}

CString& CString::MakeLower()
{
    for (char& ch : m_str)
        ch = ToLowerAscii(ch);
    return *this;
}

CString& CString::TrimLeft()
{
    std::size_t n = 0;
    while (n < m_str.size() && IsSpaceAscii(m_str[n]))
        ++n;
    m_str.erase(0, n);
    return *this;
}

CString& CString::TrimRight()
{
    std::size_t n = m_str.size();
    while (n > 0 && IsSpaceAscii(m_str[n - 1]))
        --n;
    m_str.erase(n);
    return *this;
}

CString operator+(const CString& lhs, const CString& rhs)
{
    return CString(lhs.GetString() + rhs.GetString());
}

CString operator+(const CString& lhs, const char* rhs)
{
    CString str(lhs);
    str += rhs;
    return str;
}

CString operator+(const char* lhs, const CString& rhs)
{
    CString str(lhs);
    str += rhs;
    return str;
}

CString operator+(const CString& lhs, char rhs)
{
    CString str(lhs);
    str += rhs;
    return str;
}

bool operator==(const CString& lhs, const CString& rhs)
{
    return lhs.GetString() == rhs.GetString();
}

bool operator==(const CString& lhs, const char* rhs)
{
    return lhs.Compare(rhs) == 0;
}

bool operator==(const char* lhs, const CString& rhs)
{
    return rhs.Compare(lhs) == 0;
}

bool operator!=(const CString& lhs, const CString& rhs)
{
    return !(lhs == rhs);
}

bool operator!=(const CString& lhs, const char* rhs)
{
    return !(lhs == rhs);
}

bool operator!=(const char* lhs, const CString& rhs)
{
    return !(lhs == rhs);
}

bool operator<(const CString& lhs, const CString& rhs)
{
    return lhs.GetString() < rhs.GetString();
}
