#include <gtest/gtest.h>

#include <vector>

#include "fake_dosio.h"
#include "generator_reference.h"
#include "random.h"

namespace {

std::vector<uint32_t> currentState()
{
    return std::vector<uint32_t>(uRandomArray, uRandomArray + AC_STATE_WORDS);
}

TEST(Generator, SeedVectors)
{
    // Seed 1 shifts 31 times without feedback, then applies the polynomial.
    ACSeed(1u);
    EXPECT_EQ(uRandomArray[54], 0x04C11DB7u);
    EXPECT_EQ(uRandomArray[53], 0x490D678Du);
    EXPECT_EQ(currentState(), reference::seededState(1u));

    ACSeed(0xDEADBEEFu);
    EXPECT_EQ(currentState(), reference::seededState(0xDEADBEEFu));
}

TEST(Generator, ZeroSeedStaysZero)
{
    ACSeed(0u);
    uIndex = 0;
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(ACRandom(), 0.0) << "call " << i;
    std::vector<uint32_t> buffer(8192, 0xFFFFFFFFu);
    ACSeed(buffer.data());
    ACFill(buffer.data(), 8192);
    for (uint32_t word : buffer)
        ASSERT_EQ(word, 0u);
}

// The clock seed is the XOR of second, minute, hour, weekday and process id,
// widened from 16 bits with its sign.
TEST(Generator, ClockSeedIsSignExtended)
{
    for (int iAttempt = 0; iAttempt < 5; ++iAttempt) {
        time_t tBefore = time(nullptr);
        const struct tm tmNow = *gmtime(&tBefore);
        const uint16_t uClock = static_cast<uint16_t>(tmNow.tm_sec ^ tmNow.tm_min ^ tmNow.tm_hour ^ tmNow.tm_wday);
        fake::state().uProcessId = static_cast<uint16_t>(0x8123 ^ uClock);
        ACSeed();
        if (time(nullptr) != tBefore)
            continue;   // the clock moved on between the two reads
        EXPECT_EQ(currentState(), reference::seededState(0xFFFF8123u));
        fake::state().uProcessId = static_cast<uint16_t>(0x0123 ^ uClock);
        ACSeed();
        if (time(nullptr) != tBefore)
            continue;
        EXPECT_EQ(currentState(), reference::seededState(0x00000123u));
        return;
    }
    FAIL() << "the clock kept moving";
}

TEST(Generator, FillOfTheBufferFollowsTheRecurrence)
{
    ACSeed(12345u);
    const std::vector<uint32_t> seeded = currentState();
    std::vector<uint32_t> buffer(8192);
    ACSeed(buffer.data());
    ACFill(buffer.data(), 8192);

    const std::vector<uint32_t> expected = reference::continueSequence(seeded, 8192);
    for (size_t k = 0; k < 8192; ++k)
        ASSERT_EQ(buffer[k], expected[8191 - k]) << "word " << k;

    // Saved back, the newest 55 values are the state a recurrence from the
    // seed would have after 8192 steps.
    ACSave(buffer.data());
    const std::vector<uint32_t> further = reference::continueSequence(currentState(), 10);
    const std::vector<uint32_t> longer = reference::continueSequence(seeded, 8202);
    EXPECT_EQ(further, std::vector<uint32_t>(longer.begin() + 8192, longer.end()));
}

TEST(Generator, FillOfTheStateArrayIsTheSameRecurrence)
{
    ACSeed(777u);
    const std::vector<uint32_t> seeded = currentState();
    ACFill(uRandomArray, AC_STATE_WORDS);
    const std::vector<uint32_t> expected = reference::continueSequence(seeded, 55);
    for (size_t k = 0; k < 55; ++k)
        EXPECT_EQ(uRandomArray[k], expected[54 - k]) << "word " << k;
}

TEST(Generator, RandomHandsOutTheSeededWordsThenFills)
{
    ACSeed(99u);
    uIndex = 0;
    const std::vector<uint32_t> seeded = currentState();
    for (size_t k = 0; k < 55; ++k)
        ASSERT_EQ(ACRandom(), seeded[k] / 4294967296.0) << "call " << k + 1;
    // The 56th call runs the first fill and starts again at word 0.
    const double d56 = ACRandom();
    EXPECT_EQ(uIndex, 1u);
    const std::vector<uint32_t> filled = reference::continueSequence(seeded, 55);
    EXPECT_EQ(d56, filled[54] / 4294967296.0);
    EXPECT_LT(ACRandom(), 1.0);
}

TEST(Generator, SaveKeepsTheIndex)
{
    ACSeed(5u);
    uIndex = 10;
    std::vector<uint32_t> buffer(55, 7u);
    ACSave(buffer.data());
    EXPECT_EQ(uIndex, 10u);
    EXPECT_EQ(ACRandom(), 7u / 4294967296.0);
}

} // namespace
