// DOS names to UTF-8: bytes of code pages 437 and 850 against the Unicode
// consortium's mapping tables (VENDORS/MICSFT/PC/CP437.TXT and CP850.TXT).
#include <gtest/gtest.h>

#include <string>

#include "dosio/oem_codepages.h"

namespace {

std::string utf8Of(uint16_t uCodePage, uint8_t uByte)
{
    char acUtf8[OEM_MAX_UTF8];
    const uint16_t uLength = oemToUtf8(uCodePage, uByte, acUtf8);
    return std::string(acUtf8, uLength);
}

TEST(OemCodePages, BytesAsTheMappingTablesGiveThem)
{
    struct Case {
        uint16_t uCodePage;
        uint8_t uByte;
        const char *szUtf8;
    };
    const Case cases[] = {
        { 437, 'A', "A" },
        { 437, 0x7F, "\x7f" },
        { 437, 0x80, "\xc3\x87" },       // U+00C7 C with cedilla
        { 437, 0x9B, "\xc2\xa2" },       // U+00A2 cent sign
        { 437, 0x9E, "\xe2\x82\xa7" },   // U+20A7 peseta sign
        { 437, 0xB0, "\xe2\x96\x91" },   // U+2591 light shade
        { 437, 0xE1, "\xc3\x9f" },       // U+00DF sharp s
        { 437, 0xFF, "\xc2\xa0" },       // U+00A0 no-break space
        { 850, 0x9B, "\xc3\xb8" },       // U+00F8 o with stroke
        { 850, 0x9E, "\xc3\x97" },       // U+00D7 multiplication sign
        { 850, 0xD5, "\xc4\xb1" },       // U+0131 dotless i
        { 850, 0xE1, "\xc3\x9f" },
        { 1252, 0x9B, "\xc2\xa2" },      // not carried: read as 437
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.uCodePage) + " " + std::to_string(c.uByte));
        EXPECT_EQ(utf8Of(c.uCodePage, c.uByte), c.szUtf8);
    }
}

} // namespace
