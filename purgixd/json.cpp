// The streaming JSON writer.
#include "json.h"

#include <string.h>

namespace {

void flush(JsonWriter *pWriter)
{
    if (pWriter->uUsed != 0 && !pWriter->bFailed)
        pWriter->bFailed = !pWriter->pSink(pWriter->pTarget, pWriter->acBuffer, pWriter->uUsed);
    pWriter->uUsed = 0;
}

void put(JsonWriter *pWriter, char c)
{
    if (pWriter->uUsed == JSON_BUFFER_SIZE)
        flush(pWriter);
    pWriter->acBuffer[pWriter->uUsed++] = c;
}

void putText(JsonWriter *pWriter, const char *szText)
{
    for (; *szText != '\0'; ++szText)
        put(pWriter, *szText);
}

// Only the quote, the backslash and the control characters U+0000-U+001F
// must be escaped; everything else, DEL and multi-byte UTF-8 included, goes
// out as it is.
void putEscaped(JsonWriter *pWriter, const char *pText, size_t uLength)
{
    static const char HEX[] = "0123456789abcdef";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(pText); p < reinterpret_cast<const unsigned char *>(pText) + uLength; ++p) {
        const char cShort = *p == '"' ? '"' : *p == '\\' ? '\\' : *p == '\b' ? 'b' : *p == '\f' ? 'f'
            : *p == '\n' ? 'n' : *p == '\r' ? 'r' : *p == '\t' ? 't' : '\0';
        if (cShort != '\0') {
            put(pWriter, '\\');
            put(pWriter, cShort);
        } else if (*p < 0x20) {
            putText(pWriter, "\\u00");
            put(pWriter, HEX[*p >> 4]);
            put(pWriter, HEX[*p & 0x0F]);
        } else {
            put(pWriter, static_cast<char>(*p));
        }
    }
}

void putQuoted(JsonWriter *pWriter, const char *szText)
{
    put(pWriter, '"');
    putEscaped(pWriter, szText, strlen(szText));
    put(pWriter, '"');
}

void putDigits(JsonWriter *pWriter, uint64_t uValue, int iMinDigits)
{
    char acDigits[20];
    int iCount = 0;
    do {
        acDigits[iCount++] = static_cast<char>('0' + uValue % 10u);
        uValue /= 10u;
    } while (uValue != 0 || iCount < iMinDigits);
    while (iCount > 0)
        put(pWriter, acDigits[--iCount]);
}

// The separator and the member name before a value.
void startValue(JsonWriter *pWriter, const char *szKey)
{
    const uint16_t uBit = static_cast<uint16_t>(1u << pWriter->uDepth);
    if (pWriter->uDepth != 0 && (pWriter->uHasMember & uBit) != 0)
        put(pWriter, ',');
    pWriter->uHasMember |= uBit;
    if (szKey != nullptr) {
        putQuoted(pWriter, szKey);
        put(pWriter, ':');
    }
}

void begin(JsonWriter *pWriter, const char *szKey, char cOpen)
{
    startValue(pWriter, szKey);
    put(pWriter, cOpen);
    if (pWriter->uDepth + 1 >= JSON_MAX_DEPTH) {
        pWriter->bFailed = true;
        return;
    }
    ++pWriter->uDepth;
    pWriter->uHasMember &= static_cast<uint16_t>(~(1u << pWriter->uDepth));
}

void end(JsonWriter *pWriter, char cClose)
{
    if (pWriter->uDepth != 0)
        --pWriter->uDepth;
    put(pWriter, cClose);
}

} // namespace

void jsonStart(JsonWriter *pWriter, JsonSink pSink, void *pTarget)
{
    memset(pWriter, 0, sizeof *pWriter);
    pWriter->pSink = pSink;
    pWriter->pTarget = pTarget;
}

void jsonBeginObject(JsonWriter *pWriter, const char *szKey)
{
    begin(pWriter, szKey, '{');
}

void jsonEndObject(JsonWriter *pWriter)
{
    end(pWriter, '}');
}

void jsonBeginArray(JsonWriter *pWriter, const char *szKey)
{
    begin(pWriter, szKey, '[');
}

void jsonEndArray(JsonWriter *pWriter)
{
    end(pWriter, ']');
}

void jsonString(JsonWriter *pWriter, const char *szKey, const char *szValue)
{
    startValue(pWriter, szKey);
    putQuoted(pWriter, szValue);
}

void jsonBeginString(JsonWriter *pWriter, const char *szKey)
{
    startValue(pWriter, szKey);
    put(pWriter, '"');
}

void jsonStringPart(JsonWriter *pWriter, const char *pText, uint16_t uLength)
{
    putEscaped(pWriter, pText, uLength);
}

void jsonEndString(JsonWriter *pWriter)
{
    put(pWriter, '"');
}

void jsonUnsigned(JsonWriter *pWriter, const char *szKey, uint64_t uValue)
{
    startValue(pWriter, szKey);
    putDigits(pWriter, uValue, 1);
}

void jsonSigned(JsonWriter *pWriter, const char *szKey, int32_t iValue)
{
    startValue(pWriter, szKey);
    if (iValue < 0)
        put(pWriter, '-');
    putDigits(pWriter, iValue < 0 ? 0u - static_cast<uint64_t>(iValue) : static_cast<uint64_t>(iValue), 1);
}

void jsonThousandths(JsonWriter *pWriter, const char *szKey, uint64_t uThousandths)
{
    startValue(pWriter, szKey);
    putDigits(pWriter, uThousandths / 1000u, 1);
    put(pWriter, '.');
    putDigits(pWriter, uThousandths % 1000u, 3);
}

void jsonBool(JsonWriter *pWriter, const char *szKey, bool bValue)
{
    startValue(pWriter, szKey);
    putText(pWriter, bValue ? "true" : "false");
}

void jsonNull(JsonWriter *pWriter, const char *szKey)
{
    startValue(pWriter, szKey);
    putText(pWriter, "null");
}

void jsonBase64(JsonWriter *pWriter, const char *szKey, const uint8_t *pData, size_t uLength)
{
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    startValue(pWriter, szKey);
    put(pWriter, '"');
    for (size_t i = 0; i < uLength; i += 3) {
        const size_t uLeft = uLength - i;
        const uint32_t uGroup = static_cast<uint32_t>(pData[i]) << 16 | (uLeft > 1 ? static_cast<uint32_t>(pData[i + 1]) << 8 : 0u)
            | (uLeft > 2 ? pData[i + 2] : 0u);
        put(pWriter, ALPHABET[uGroup >> 18 & 0x3F]);
        put(pWriter, ALPHABET[uGroup >> 12 & 0x3F]);
        put(pWriter, uLeft > 1 ? ALPHABET[uGroup >> 6 & 0x3F] : '=');
        put(pWriter, uLeft > 2 ? ALPHABET[uGroup & 0x3F] : '=');
    }
    put(pWriter, '"');
}

bool jsonFinish(JsonWriter *pWriter)
{
    put(pWriter, '\n');
    flush(pWriter);
    return !pWriter->bFailed;
}
