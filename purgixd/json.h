// A streaming JSON writer (RFC 8259) for every build: values go out through
// a small buffer to a sink as they are written, so a document of any length
// costs a fixed few hundred bytes and no heap, which the real-mode build has
// little of. Strings must be UTF-8 already; the writer only escapes them.
#ifndef PURGIXD_JSON_H
#define PURGIXD_JSON_H

#include <stddef.h>

#include "dosio/dosio.h"

// Takes uLength bytes of the document; false stops the writer for good.
typedef bool (*JsonSink)(void *pTarget, const char *pData, uint16_t uLength);

enum { JSON_BUFFER_SIZE = DOS_REPORT_BUFFER, JSON_MAX_DEPTH = 16 };

struct JsonWriter {
    JsonSink pSink;
    void *pTarget;
    char acBuffer[JSON_BUFFER_SIZE];
    uint16_t uUsed;
    uint16_t uHasMember;   // bit n: the container at depth n has a member already
    uint8_t uDepth;
    bool bFailed;          // the sink refused, or the nesting went too deep
};

void jsonStart(JsonWriter *pWriter, JsonSink pSink, void *pTarget);
// Every value takes the member name it gets in an object; nullptr in an
// array or at the top.
void jsonBeginObject(JsonWriter *pWriter, const char *szKey);
void jsonEndObject(JsonWriter *pWriter);
void jsonBeginArray(JsonWriter *pWriter, const char *szKey);
void jsonEndArray(JsonWriter *pWriter);
void jsonString(JsonWriter *pWriter, const char *szKey, const char *szValue);
// A string written in pieces, for text converted as it goes.
void jsonBeginString(JsonWriter *pWriter, const char *szKey);
void jsonStringPart(JsonWriter *pWriter, const char *pText, uint16_t uLength);
void jsonEndString(JsonWriter *pWriter);
void jsonUnsigned(JsonWriter *pWriter, const char *szKey, uint64_t uValue);
void jsonSigned(JsonWriter *pWriter, const char *szKey, int32_t iValue);
// uThousandths / 1000, written with three decimals, so that no build's
// floating-point formatting decides the text.
void jsonThousandths(JsonWriter *pWriter, const char *szKey, uint64_t uThousandths);
void jsonBool(JsonWriter *pWriter, const char *szKey, bool bValue);
void jsonNull(JsonWriter *pWriter, const char *szKey);
// The bytes as a base64 string (RFC 4648, with padding).
void jsonBase64(JsonWriter *pWriter, const char *szKey, const uint8_t *pData, size_t uLength);
// Ends the document with a newline and hands what is buffered to the
// sink; false when any write failed.
bool jsonFinish(JsonWriter *pWriter);

#endif
