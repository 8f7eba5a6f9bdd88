// The streaming JSON writer: escaping as RFC 8259 asks, the document's
// punctuation, numbers, base64 (RFC 4648's test vectors) and the sink.
#include <gtest/gtest.h>

#include <string>

#include "json.h"

namespace {

struct Collected {
    std::string text;
    size_t uCalls = 0;
    size_t uFailAfter = SIZE_MAX;   // the sink refuses from this call on
};

bool collect(void *pTarget, const char *pData, uint16_t uLength)
{
    Collected *pCollected = static_cast<Collected *>(pTarget);
    if (pCollected->uCalls++ >= pCollected->uFailAfter)
        return false;
    pCollected->text.append(pData, uLength);
    return true;
}

std::string stringValue(const std::string &value)
{
    Collected collected;
    JsonWriter writer;
    jsonStart(&writer, collect, &collected);
    jsonString(&writer, nullptr, value.c_str());
    EXPECT_TRUE(jsonFinish(&writer));
    return collected.text;
}

TEST(JsonWriter, EscapesWhatTheGrammarRequiresAndNothingElse)
{
    struct Case {
        std::string input;
        std::string expected;
    };
    const Case cases[] = {
        { "plain", "\"plain\"\n" },
        { "a\"b\\c", "\"a\\\"b\\\\c\"\n" },
        { "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"\n" },
        { "\x01\x1f", "\"\\u0001\\u001f\"\n" },
        { "\x7f/", "\"\x7f/\"\n" },                           // DEL and the solidus need no escape
        { "caf\xc3\xa9 \xe2\x96\x91", "\"caf\xc3\xa9 \xe2\x96\x91\"\n" },   // UTF-8 passes as it is
        { "", "\"\"\n" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(stringValue(c.input), c.expected);
    }
}

TEST(JsonWriter, SeparatesMembersAndNestsContainers)
{
    Collected collected;
    JsonWriter writer;
    jsonStart(&writer, collect, &collected);
    jsonBeginObject(&writer, nullptr);
    jsonUnsigned(&writer, "n", 18446744073709551615u);
    jsonSigned(&writer, "s", -2147483647 - 1);
    jsonBeginArray(&writer, "list");
    jsonBool(&writer, nullptr, true);
    jsonNull(&writer, nullptr);
    jsonBeginObject(&writer, nullptr);
    jsonEndObject(&writer);
    jsonBeginArray(&writer, nullptr);
    jsonEndArray(&writer);
    jsonEndArray(&writer);
    jsonBeginString(&writer, "parts");
    jsonStringPart(&writer, "a\"", 2);
    jsonStringPart(&writer, "b", 1);
    jsonEndString(&writer);
    jsonBool(&writer, "f", false);
    jsonEndObject(&writer);
    ASSERT_TRUE(jsonFinish(&writer));
    EXPECT_EQ(collected.text,
              "{\"n\":18446744073709551615,\"s\":-2147483648,\"list\":[true,null,{},[]],\"parts\":\"a\\\"b\",\"f\":false}\n");
}

TEST(JsonWriter, WritesThousandthsWithThreeDecimals)
{
    struct Case {
        uint64_t uThousandths;
        const char *szExpected;
    };
    const Case cases[] = { { 0, "0.000\n" }, { 5, "0.005\n" }, { 1234, "1.234\n" }, { 250000, "250.000\n" } };
    for (const Case &c : cases) {
        Collected collected;
        JsonWriter writer;
        jsonStart(&writer, collect, &collected);
        jsonThousandths(&writer, nullptr, c.uThousandths);
        ASSERT_TRUE(jsonFinish(&writer));
        EXPECT_EQ(collected.text, c.szExpected);
    }
}

// RFC 4648, section 10.
TEST(JsonWriter, Base64OfTheRfcTestVectors)
{
    const char *const VECTORS[][2] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
    };
    for (const auto &vector : VECTORS) {
        SCOPED_TRACE(vector[0]);
        Collected collected;
        JsonWriter writer;
        jsonStart(&writer, collect, &collected);
        jsonBase64(&writer, nullptr, reinterpret_cast<const uint8_t *>(vector[0]), strlen(vector[0]));
        ASSERT_TRUE(jsonFinish(&writer));
        EXPECT_EQ(collected.text, "\"" + std::string(vector[1]) + "\"\n");
    }
    Collected collected;
    JsonWriter writer;
    jsonStart(&writer, collect, &collected);
    const uint8_t HIGH[] = { 0xFF, 0xFE, 0x00 };
    jsonBase64(&writer, nullptr, HIGH, sizeof HIGH);
    ASSERT_TRUE(jsonFinish(&writer));
    EXPECT_EQ(collected.text, "\"//4A\"\n");
}

// A document many times the buffer arrives whole and in order; a sink that
// refuses once fails the document, and nothing more reaches it.
TEST(JsonWriter, StreamsThroughItsBufferAndKeepsASinkFailure)
{
    const std::string long_text(5 * JSON_BUFFER_SIZE + 7, 'x');
    Collected collected;
    JsonWriter writer;
    jsonStart(&writer, collect, &collected);
    jsonString(&writer, nullptr, long_text.c_str());
    ASSERT_TRUE(jsonFinish(&writer));
    EXPECT_EQ(collected.text, "\"" + long_text + "\"\n");
    EXPECT_GT(collected.uCalls, 5u);

    Collected refusing;
    refusing.uFailAfter = 1;
    jsonStart(&writer, collect, &refusing);
    jsonString(&writer, nullptr, long_text.c_str());
    EXPECT_FALSE(jsonFinish(&writer));
    EXPECT_EQ(refusing.uCalls, 2u);
    EXPECT_EQ(refusing.text.size(), static_cast<size_t>(JSON_BUFFER_SIZE));
}

} // namespace
