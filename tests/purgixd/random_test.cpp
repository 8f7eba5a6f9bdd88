#include <gtest/gtest.h>

#include <string>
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

// Array sizes round the edges of the block form: the 55 wrapping top words
// alone, the first runs of 24 below them with and without a remainder, the
// long lag reaching past the bottom, and the engine's buffer.
const uint32_t FILL_SIZES[] = { 55, 56, 78, 79, 80, 102, 103, 104, 109, 110, 111, 55 + 24 * 40, 1000, 8191, 8192 };
const uint32_t FILL_SEEDS[] = { 1u, 99u, 12345u, 0xDEADBEEFu, 0xFFFF8123u, 0x80000000u };

// Both forms against the independent model, three fills in a row, each
// continuing from the state the one before left in the array.
TEST(Generator, BothFillFormsFollowTheRecurrence)
{
    struct Form {
        const char *szName;
        void (*pFill)(uint32_t *, uint32_t);
    };
    const Form forms[] = { { "stepwise", ACFillStepwise }, { "blocks", ACFillBlocks } };
    for (const Form &form : forms) {
        for (uint32_t uSize : FILL_SIZES) {
            SCOPED_TRACE(std::string(form.szName) + ", " + std::to_string(uSize) + " words");
            ACSeed(2024u);
            std::vector<uint32_t> buffer(uSize);
            ACSeed(buffer.data());
            const std::vector<uint32_t> expected = reference::continueSequence(currentState(), 3 * uSize);
            for (uint32_t uFill = 0; uFill < 3; ++uFill) {
                form.pFill(buffer.data(), uSize);
                for (uint32_t k = 0; k < uSize; ++k)
                    ASSERT_EQ(buffer[k], expected[uFill * uSize + uSize - 1 - k]) << "fill " << uFill << ", word " << k;
            }
        }
    }
}

// The block form word for word against the plain loop over many fills and
// seeds; neither writes outside the array.
TEST(Generator, BlockFillEqualsTheStepwiseFill)
{
    const uint32_t GUARD = 64;
    const uint32_t GUARD_WORD = 0xA5A5A5A5u;
    for (uint32_t uSize : FILL_SIZES) {
        for (uint32_t uSeed : FILL_SEEDS) {
            SCOPED_TRACE(std::to_string(uSize) + " words, seed " + std::to_string(uSeed));
            ACSeed(uSeed);
            std::vector<uint32_t> stepwise(uSize + 2 * GUARD, GUARD_WORD);
            std::vector<uint32_t> blocks(uSize + 2 * GUARD, GUARD_WORD);
            ACSeed(stepwise.data() + GUARD);
            ACSeed(blocks.data() + GUARD);
            for (int iFill = 0; iFill < 50; ++iFill) {
                ACFillStepwise(stepwise.data() + GUARD, uSize);
                ACFillBlocks(blocks.data() + GUARD, uSize);
                ASSERT_EQ(blocks, stepwise) << "fill " << iFill;
            }
            for (uint32_t i = 0; i < GUARD; ++i) {
                ASSERT_EQ(blocks[i], GUARD_WORD) << "below, word " << i;
                ASSERT_EQ(blocks[GUARD + uSize + i], GUARD_WORD) << "above, word " << i;
            }
        }
    }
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
