// Windows-1252 to and from Unicode code points, for the host tools and tests.
#include "framework/codepage.h"

namespace {

// Code points of the bytes 0x80-0x9F; the undefined ones keep their own value.
const WORD g_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

DWORD Cp1252ToUnicode(BYTE by)
{
    return (by >= 0x80 && by < 0xA0) ? g_high[by - 0x80] : by;
}

int Cp1252FromUnicode(DWORD dwCodePoint)
{
    if (dwCodePoint < 0x80 || (dwCodePoint >= 0xA0 && dwCodePoint <= 0xFF))
        return static_cast<int>(dwCodePoint);
    for (int i = 0; i < 32; ++i) {
        if (g_high[i] == dwCodePoint)
            return 0x80 + i;
    }
    return -1;
}
