// The string functions and the calendar of the DOS runtime.
#include <stdint.h>
#include <string.h>
#include <time.h>

#include "dosrt.h"

// Copies upward from the first byte, an order that memmove depends on when it hands over
// overlapping blocks.
void *memcpy(void *pTo, const void *pFrom, size_t uLength)
{
    char *pOut = static_cast<char *>(pTo);
    const char *pIn = static_cast<const char *>(pFrom);
    while (uLength-- != 0)
        *pOut++ = *pIn++;
    return pTo;
}

void *memmove(void *pTo, const void *pFrom, size_t uLength)
{
    char *pOut = static_cast<char *>(pTo);
    const char *pIn = static_cast<const char *>(pFrom);
    // With the destination at or below the source, an ascending copy reads every byte before
    // overwriting it, so memcpy will do even for overlapping blocks.
    if (pOut <= pIn)
        return memcpy(pTo, pFrom, uLength);
    // Here the destination starts above the source, so the copy runs from the last byte down;
    // going up would overwrite source bytes not yet read.
    while (uLength-- != 0)
        pOut[uLength] = pIn[uLength];
    return pTo;
}

void *memset(void *p, int iValue, size_t uLength)
{
    char *pOut = static_cast<char *>(p);
    while (uLength-- != 0)
        *pOut++ = static_cast<char>(iValue);
    return p;
}

int memcmp(const void *pLeft, const void *pRight, size_t uLength)
{
    // Bytes compare as unsigned, so 0x80 ranks above 0x7F.
    const unsigned char *pA = static_cast<const unsigned char *>(pLeft);
    const unsigned char *pB = static_cast<const unsigned char *>(pRight);
    for (; uLength != 0; --uLength, ++pA, ++pB) {
        if (*pA != *pB)
            return *pA - *pB;
    }
    return 0;
}

size_t strlen(const char *sz)
{
    size_t uLength = 0;
    while (sz[uLength] != '\0')
        ++uLength;
    return uLength;
}

int strcmp(const char *szLeft, const char *szRight)
{
    const unsigned char *pA = reinterpret_cast<const unsigned char *>(szLeft);
    const unsigned char *pB = reinterpret_cast<const unsigned char *>(szRight);
    // Testing only the left string for its end is enough: if the right one ends first, the bytes
    // differ and the loop stops.
    while (*pA != '\0' && *pA == *pB) {
        ++pA;
        ++pB;
    }
    return *pA - *pB;
}

char *strrchr(const char *sz, int iChar)
{
    const char *pFound = nullptr;
    for (;; ++sz) {
        // The comparison comes before the end test, so a search for zero finds the terminator
        // itself.
        if (*sz == static_cast<char>(iChar))
            pFound = sz;
        if (*sz == '\0')
            return const_cast<char *>(pFound);
    }
}

namespace {

const long SECONDS_PER_DAY = 86400;
const unsigned char DAYS_IN_MONTH[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };

bool isLeapYear(int iYear)
{
    return (iYear % 4 == 0 && iYear % 100 != 0) || iYear % 400 == 0;
}

int daysInYear(int iYear)
{
    return isLeapYear(iYear) ? 366 : 365;
}

int daysInMonth(int iYear, int iMonth)
{
    // Months count from 0 here, so 1 is February.
    return DAYS_IN_MONTH[iMonth] + (iMonth == 1 && isLeapYear(iYear) ? 1 : 0);
}

// Days from 1970-01-01 to the date (month 1 to 12).
long daysSinceEpoch(int iYear, int iMonth, int iDay)
{
    // For 2024-03-01 the days of the month add 0 and the month loop 31 + 29, on top of the whole
    // years.
    long lDays = iDay - 1;
    for (int y = 1970; y < iYear; ++y)
        lDays += daysInYear(y);
    for (int m = 0; m < iMonth - 1; ++m)
        lDays += daysInMonth(iYear, m);
    return lDays;
}

// Each gmtime call overwrites this one result, so a caller must copy what it wants to keep.
struct tm tmBroken;

} // namespace

// AH=2Ah gives the date, AH=2Ch the time; the date is read again in case
// midnight passed in between.
time_t time(time_t *pTime)
{
    DosRegs date, clock, again;
    // The registers are refilled on every pass because each call leaves its results in them.
    do {
        date = DosRegs { 0x2A00, 0, 0, 0, 0, 0 };
        clock = DosRegs { 0x2C00, 0, 0, 0, 0, 0 };
        again = DosRegs { 0x2A00, 0, 0, 0, 0, 0 };
        dosrtCall(&date);
        dosrtCall(&clock);
        dosrtCall(&again);
    } while (date.dx != again.dx);
    const long lDays = daysSinceEpoch(date.cx, date.dx >> 8, date.dx & 0xFF);
    // CH holds the hour, CL the minute and DH the second; the hundredths in DL are dropped.
    const time_t tNow = lDays * SECONDS_PER_DAY + (clock.cx >> 8) * 3600L + (clock.cx & 0xFF) * 60L + (clock.dx >> 8);
    if (pTime != nullptr)
        *pTime = tNow;
    return tNow;
}

// For times from 1970 on, which is all the DOS clock can hold.
struct tm *gmtime(const time_t *pTime)
{
    long lDays = *pTime / SECONDS_PER_DAY;
    const long lSeconds = *pTime % SECONDS_PER_DAY;
    tmBroken.tm_sec = static_cast<int>(lSeconds % 60);
    tmBroken.tm_min = static_cast<int>(lSeconds / 60 % 60);
    tmBroken.tm_hour = static_cast<int>(lSeconds / 3600);
    tmBroken.tm_wday = static_cast<int>((lDays + 4) % 7);   // 1970-01-01 was a Thursday
    int iYear = 1970;
    while (lDays >= daysInYear(iYear))
        lDays -= daysInYear(iYear++);
    tmBroken.tm_year = iYear - 1900;
    // Stored before the month loop reduces lDays to the day within the month.
    tmBroken.tm_yday = static_cast<int>(lDays);
    int iMonth = 0;
    // Day 59 of 1970 loses 31 and 28, leaving month 2 and day 0, which is 1 March.
    while (lDays >= daysInMonth(iYear, iMonth))
        lDays -= daysInMonth(iYear, iMonth++);
    tmBroken.tm_mon = iMonth;
    tmBroken.tm_mday = static_cast<int>(lDays) + 1;
    tmBroken.tm_isdst = 0;
    return &tmBroken;
}
