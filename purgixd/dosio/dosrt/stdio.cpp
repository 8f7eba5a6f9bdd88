// Formatted output and the standard streams of the DOS runtime. One
// formatter writes into a sink: a caller's buffer for snprintf, or a small
// buffer that is written to a DOS handle (AH=40h) whenever it fills up.
#include <assert.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dosrt.h"

FILE dosrtStreams[3] = { { 0 }, { 1 }, { 2 } };

namespace {

struct Sink {
    char *pBuffer;
    size_t uCapacity;     // room in pBuffer, the terminating zero excluded
    size_t uUsed;
    size_t uTotal;        // characters produced, also those that did not fit
    const FILE *pFile;    // null for a string
};

// Whether a handle is a character device (IOCTL AX=4400h, bit 7), which is
// where DOS looks for Ctrl-C.
bool isCharacterDevice(uint16_t uHandle)
{
    DosRegs regs = { 0x4400, uHandle, 0, 0, 0, 0 };
    return dosrtCall(&regs) && (regs.dx & 0x80) != 0;
}

void writeHandle(uint16_t uHandle, const char *pData, size_t uLength)
{
    DosRegs regs = { 0x4000, uHandle, static_cast<uint16_t>(uLength), nearOffset(pData), 0, 0 };
    dosrtCall(&regs);
    if (isCharacterDevice(uHandle))
        dosrtNoteConsoleOutput();
}

void flushSink(Sink *pSink)
{
    if (pSink->pFile != nullptr && pSink->uUsed != 0)
        writeHandle(pSink->pFile->uHandle, pSink->pBuffer, pSink->uUsed);
    pSink->uUsed = 0;
}

void putRaw(Sink *pSink, char c)
{
    ++pSink->uTotal;
    if (pSink->uUsed == pSink->uCapacity) {
        if (pSink->pFile == nullptr)
            return;
        flushSink(pSink);
    }
    pSink->pBuffer[pSink->uUsed++] = c;
}

// Text mode: a stream gets CR LF for every '\n'.
void put(Sink *pSink, char c)
{
    if (c == '\n' && pSink->pFile != nullptr)
        putRaw(pSink, '\r');
    putRaw(pSink, c);
}

void putPadding(Sink *pSink, char cPad, int iCount)
{
    for (; iCount > 0; --iCount)
        put(pSink, cPad);
}

// A converted field: sign or nothing, then the digits or text, padded on
// the left to the width, with blanks or, given the flag '0', with zeros
// after the sign.
void putField(Sink *pSink, const char *pText, size_t uLength, bool bNegative, int iWidth, bool bZero)
{
    const int iPad = iWidth - static_cast<int>(uLength) - (bNegative ? 1 : 0);
    if (!bZero)
        putPadding(pSink, ' ', iPad);
    if (bNegative)
        put(pSink, '-');
    if (bZero)
        putPadding(pSink, '0', iPad);
    for (size_t i = 0; i < uLength; ++i)
        put(pSink, pText[i]);
}

// The digits of uValue in base 10 or 16 (upper case) into the end of a
// buffer; returns where they start.
char *digitsOf(uint64_t uValue, unsigned uBase, char *pEnd)
{
    do {
        *--pEnd = "0123456789ABCDEF"[uValue % uBase];
        uValue /= uBase;
    } while (uValue != 0);
    return pEnd;
}

// A double exactly as it is held, rounded to iPrecision (0 to 3) decimals,
// ties to even, as the C library prints it. The value is m * 2^e with an
// integer m of 53 bits, so m * 10^precision fits 64 bits and the rounding
// is done on integers.
void putFixed(Sink *pSink, double dValue, int iPrecision, int iWidth, bool bZero)
{
    uint64_t uBits;
    memcpy(&uBits, &dValue, sizeof uBits);
    const bool bNegative = (uBits >> 63) != 0;
    const int iExponentField = static_cast<int>((uBits >> 52) & 0x7FF);
    uint64_t uMantissa = uBits & ((static_cast<uint64_t>(1) << 52) - 1);
    if (iExponentField != 0)
        uMantissa |= static_cast<uint64_t>(1) << 52;
    const int iShift = 1075 - (iExponentField != 0 ? iExponentField : 1);   // value = m / 2^shift
    uint64_t uScale = 1;
    for (int i = 0; i < iPrecision; ++i)
        uScale *= 10;
    uint64_t uScaled;   // the value times 10^precision, rounded
    if (iShift <= 0) {
        uScaled = (uMantissa << -iShift) * uScale;   // only for values below 2^31
    } else if (iShift >= 64) {
        uScaled = 0;   // below 2^-11, far below half a unit of the last decimal
    } else {
        const uint64_t uProduct = uMantissa * uScale;
        uScaled = uProduct >> iShift;
        const uint64_t uRest = uProduct - (uScaled << iShift);
        const uint64_t uHalf = static_cast<uint64_t>(1) << (iShift - 1);
        if (uRest > uHalf || (uRest == uHalf && (uScaled & 1) != 0))
            ++uScaled;
    }
    char szDigits[32];
    char *pEnd = szDigits + sizeof szDigits;
    char *pStart = pEnd;
    uint64_t uFraction = uScaled % uScale;
    for (int i = 0; i < iPrecision; ++i) {
        *--pStart = static_cast<char>('0' + uFraction % 10);
        uFraction /= 10;
    }
    if (iPrecision > 0)
        *--pStart = '.';
    pStart = digitsOf(uScaled / uScale, 10, pStart);
    putField(pSink, pStart, static_cast<size_t>(pEnd - pStart), bNegative, iWidth, bZero);
}

int readNumber(const char **pszFormat)
{
    int iValue = 0;
    while (**pszFormat >= '0' && **pszFormat <= '9')
        iValue = iValue * 10 + *(*pszFormat)++ - '0';
    return iValue;
}

void format(Sink *pSink, const char *szFormat, va_list args)
{
    for (const char *p = szFormat; *p != '\0'; ++p) {
        if (*p != '%') {
            put(pSink, *p);
            continue;
        }
        ++p;
        const bool bZero = *p == '0';
        const int iWidth = readNumber(&p);
        int iPrecision = -1;
        if (*p == '.') {
            ++p;
            iPrecision = readNumber(&p);
        }
        char szNumber[24];
        char *pEnd = szNumber + sizeof szNumber;
        switch (*p) {
        case 'd': {
            const int iValue = va_arg(args, int);
            const uint64_t uMagnitude = iValue < 0 ? 0 - static_cast<int64_t>(iValue) : iValue;
            char *pStart = digitsOf(uMagnitude, 10, pEnd);
            putField(pSink, pStart, static_cast<size_t>(pEnd - pStart), iValue < 0, iWidth, bZero);
            break;
        }
        case 'X': {
            char *pStart = digitsOf(va_arg(args, unsigned), 16, pEnd);
            putField(pSink, pStart, static_cast<size_t>(pEnd - pStart), false, iWidth, bZero);
            break;
        }
        case 'c': {
            const char c = static_cast<char>(va_arg(args, int));
            putField(pSink, &c, 1, false, iWidth, false);
            break;
        }
        case 's': {
            const char *sz = va_arg(args, const char *);
            putField(pSink, sz, strlen(sz), false, iWidth, false);
            break;
        }
        case 'f':
            putFixed(pSink, va_arg(args, double), iPrecision < 0 || iPrecision > 3 ? 3 : iPrecision, iWidth, bZero);
            break;
        case '%':
            put(pSink, '%');
            break;
        default:
            return;   // not a form this runtime knows: the rest is dropped
        }
    }
}

int formatToFile(FILE *pFile, const char *szFormat, va_list args)
{
    char szBuffer[128];
    Sink sink = { szBuffer, sizeof szBuffer, 0, 0, pFile };
    format(&sink, szFormat, args);
    flushSink(&sink);
    return static_cast<int>(sink.uTotal);
}

} // namespace

int printf(const char *szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    const int iCount = formatToFile(stdout, szFormat, args);
    va_end(args);
    return iCount;
}

int fprintf(FILE *pFile, const char *szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    const int iCount = formatToFile(pFile, szFormat, args);
    va_end(args);
    return iCount;
}

int snprintf(char *szOut, size_t uSize, const char *szFormat, ...)
{
    va_list args;
    va_start(args, szFormat);
    Sink sink = { szOut, uSize == 0 ? 0 : uSize - 1, 0, 0, nullptr };
    format(&sink, szFormat, args);
    va_end(args);
    if (uSize != 0)
        szOut[sink.uUsed] = '\0';
    return static_cast<int>(sink.uTotal);
}

int fputs(const char *szText, FILE *pFile)
{
    char szBuffer[128];
    Sink sink = { szBuffer, sizeof szBuffer, 0, 0, pFile };
    for (; *szText != '\0'; ++szText)
        put(&sink, *szText);
    flushSink(&sink);
    return 0;
}

int fflush(FILE *)
{
    return 0;   // nothing is buffered
}

// One byte from standard input (AH=3Fh); a console hands over a whole line,
// whose rest stays with DOS. Ctrl-Z ends text input.
int getchar()
{
    unsigned char c = 0;
    DosRegs regs = { 0x3F00, stdin->uHandle, 1, nearOffset(&c), 0, 0 };
    if (!dosrtCall(&regs) || regs.ax == 0 || c == 0x1A)
        return EOF;
    return c;
}

// Here, beside the stream it writes to, so that the rest of the runtime
// needs nothing of the formatted output.
void dosrtAssertFailed(const char *szExpression, const char *szFile, int iLine)
{
    fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", szExpression, szFile, iLine);
    abort();
}
