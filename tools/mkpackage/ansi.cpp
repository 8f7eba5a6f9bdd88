/*
 * Converts text between UTF-8 and Windows-1252 one character at a time. Going in, each sequence is
 * decoded and checked, then mapped to a single byte, and the first failure stops the conversion.
 * Going out, each byte is mapped to its code point and written as UTF-8 or as an escape inside a
 * quoted TOML string.
 */
#include "ansi.h"

#include <cstdio>

#include "framework/codepage.h"

namespace {

// Decodes one UTF-8 sequence at str[i]; returns its length, or 0 if it is
// malformed (overlong forms, surrogates and values beyond U+10FFFF included).
std::size_t DecodeUtf8(const std::string& str, std::size_t i, unsigned long& ulCode)
{
    const unsigned char by = static_cast<unsigned char>(str[i]);
    // The high bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so 3 bytes. A stray
    // continuation byte such as 0x80 matches no pattern and gives 0.
    std::size_t nLength = by < 0x80 ? 1 : (by >> 5) == 0x6 ? 2 : (by >> 4) == 0xE ? 3 : (by >> 3) == 0x1E ? 4 : 0;
    if (nLength == 0 || i + nLength > str.size())
        return 0;
    // The mask drops the length bits; for 3 bytes 0x7F >> 3 is 0x0F, which keeps four payload
    // bits.
    ulCode = nLength == 1 ? by : by & (0x7F >> nLength);
    for (std::size_t k = 1; k < nLength; ++k) {
        const unsigned char cont = static_cast<unsigned char>(str[i + k]);
        if ((cont & 0xC0) != 0x80)
            return 0;
        ulCode = (ulCode << 6) | (cont & 0x3F);
    }
    // Smallest code point for each length, indexed by nLength. The bytes C0 80 decode to 0, below
    // 0x80, and are rejected as overlong.
    static const unsigned long minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (ulCode < minimum[nLength] || ulCode > 0x10FFFF || (ulCode >= 0xD800 && ulCode <= 0xDFFF))
        return 0;
    return nLength;
}

// Three bytes are the longest form written, so ulCode must stay below 0x10000. U+20AC becomes E2
// 82 AC.
void AppendUtf8(std::string& str, unsigned long ulCode)
{
    if (ulCode < 0x80) {
        str += static_cast<char>(ulCode);
    } else if (ulCode < 0x800) {
        str += static_cast<char>(0xC0 | (ulCode >> 6));
        str += static_cast<char>(0x80 | (ulCode & 0x3F));
    } else {
        str += static_cast<char>(0xE0 | (ulCode >> 12));
        str += static_cast<char>(0x80 | ((ulCode >> 6) & 0x3F));
        str += static_cast<char>(0x80 | (ulCode & 0x3F));
    }
}

} // namespace

bool Utf8ToAnsi(const std::string& strUtf8, std::string& strAnsi, std::string* pError)
{
    // On failure strAnsi keeps the characters converted so far, so callers must check the result
    // before using it.
    strAnsi.clear();
    for (std::size_t i = 0; i < strUtf8.size();) {
        unsigned long ulCode = 0;
        const std::size_t nLength = DecodeUtf8(strUtf8, i, ulCode);
        if (nLength == 0) {
            if (pError)
                *pError = "text is not valid UTF-8";
            return false;
        }
        const int nByte = Cp1252FromUnicode(static_cast<DWORD>(ulCode));
        if (nByte < 0) {
            if (pError) {
                char szCode[32];
                std::snprintf(szCode, sizeof szCode, "U+%04lX", ulCode);
                *pError = std::string("character ") + szCode + " is not in the ANSI code page (Windows-1252)";
            }
            return false;
        }
        strAnsi += static_cast<char>(nByte);
        i += nLength;
    }
    return true;
}

std::string AnsiToTomlString(const std::string& strAnsi)
{
    std::string str = "\"";
    for (char ch : strAnsi) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        const unsigned long ulCode = Cp1252ToUnicode(static_cast<BYTE>(ch));
        switch (ulCode) {
        case '"': str += "\\\""; break;
        case '\\': str += "\\\\"; break;
        case '\t': str += "\\t"; break;
        case '\n': str += "\\n"; break;
        case '\r': str += "\\r"; break;
        default:
            if (ulCode < 0x20 || (ulCode >= 0x7F && ulCode < 0xA0)) {
                char szEscape[8];
                std::snprintf(szEscape, sizeof szEscape, "\\u%04lX", ulCode);
                str += szEscape;
            } else {
                AppendUtf8(str, ulCode);
            }
        }
    }
    return str + "\"";
}
