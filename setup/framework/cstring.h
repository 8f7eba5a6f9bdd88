#ifndef SETUP_FRAMEWORK_CSTRING_H
#define SETUP_FRAMEWORK_CSTRING_H

#include <cstdarg>
#include <string>

#include "framework/types.h"

// Byte string in the ANSI code page with the CString interface the setup
// code uses. Positions and lengths are int, as in the class library; every
// operation clamps out-of-range positions instead of failing.
class CString {
public:
    CString() = default;
    CString(const char* psz);
    CString(const char* pch, int nLength);
    explicit CString(char ch, int nRepeat = 1);
    CString(const std::string& str) : m_str(str) {}

    int GetLength() const { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }

    char GetAt(int nIndex) const { return m_str.at(static_cast<std::size_t>(nIndex)); }
    char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch) { m_str.at(static_cast<std::size_t>(nIndex)) = ch; }

    operator LPCSTR() const { return m_str.c_str(); }
    const std::string& GetString() const { return m_str; }

    CString& operator=(const char* psz);
    CString& operator+=(const CString& str) { m_str += str.m_str; return *this; }
    CString& operator+=(const char* psz);
    CString& operator+=(char ch) { m_str += ch; return *this; }

    // Exact byte comparison: <0, 0, >0.
    int Compare(const char* psz) const;
    // ASCII letters compared without regard to case.
    int CompareNoCase(const char* psz) const;

    // Index of the first match at or after nStart, or -1.
    int Find(char ch, int nStart = 0) const;
    int Find(const char* pszSub, int nStart = 0) const;
    // Index of the last occurrence of ch, or -1.
    int ReverseFind(char ch) const;

    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;

    // Replaces every occurrence; returns how many were replaced.
    int Replace(char chOld, char chNew);
    int Replace(const char* pszOld, const char* pszNew);

    // printf-style formatting into this string.
    void Format(const char* pszFormat, ...)
#if defined(__MINGW_PRINTF_FORMAT)
        __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)))
#elif defined(__GNUC__) || defined(__clang__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    void FormatV(const char* pszFormat, va_list args);

    // ASCII letters only, like the C locale.
    CString& MakeUpper();
    CString& MakeLower();
    CString& TrimLeft();
    CString& TrimRight();

private:
    std::string m_str;
};

CString operator+(const CString& lhs, const CString& rhs);
CString operator+(const CString& lhs, const char* rhs);
CString operator+(const char* lhs, const CString& rhs);
CString operator+(const CString& lhs, char rhs);

bool operator==(const CString& lhs, const CString& rhs);
bool operator==(const CString& lhs, const char* rhs);
bool operator==(const char* lhs, const CString& rhs);
bool operator!=(const CString& lhs, const CString& rhs);
bool operator!=(const CString& lhs, const char* rhs);
bool operator!=(const char* lhs, const CString& rhs);
bool operator<(const CString& lhs, const CString& rhs);

#endif
