// The one generator of the tool: the data written over files and free
// space, and the characters of the throw-away names.
#include "random.h"

#include <string.h>
#include <time.h>

uint32_t uRandomArray[AC_STATE_WORDS];
uint16_t uIndex;

namespace {
const uint32_t CRC32_POLYNOMIAL = 0x04C11DB7;
}

void ACSeed()
{
    time_t tNow = time(nullptr);
    const struct tm *pTime = gmtime(&tNow);
    uint16_t uMix = dosGetProcessId();
    if (pTime != nullptr)
        uMix ^= static_cast<uint16_t>(pTime->tm_sec ^ pTime->tm_min ^ pTime->tm_hour ^ pTime->tm_wday);
    // The 16-bit value is widened as a signed quantity.
    ACSeed(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(uMix))));
}

void ACSeed(uint32_t uSeed)
{
    for (int k = AC_STATE_WORDS - 1; k >= 0; --k) {
        for (int iStep = 0; iStep < 32; ++iStep)
            uSeed = (uSeed & 0x80000000u) != 0 ? (uSeed << 1) ^ CRC32_POLYNOMIAL : uSeed << 1;
        uRandomArray[k] = uSeed;
    }
}

void ACSeed(uint32_t *puBuffer)
{
    memcpy(puBuffer, uRandomArray, sizeof uRandomArray);
}

void ACSave(const uint32_t *puBuffer)
{
    memcpy(uRandomArray, puBuffer, sizeof uRandomArray);
}

namespace {

// The first uSteps steps of the fill: three cursors move down one word per
// step, the word written, the one 55 above it (its oldest operand) and the
// one 24 above it, each wrapping from the bottom of the array to its top.
void fillSteps(uint32_t *puWords, uint32_t uCount, uint32_t uSteps)
{
    uint32_t *puTop = puWords + uCount - 1;
    uint32_t *puOut = puTop;
    uint32_t *puLong = puWords + (AC_STATE_WORDS - 1) % uCount;
    uint32_t *puShort = puWords + (AC_SHORT_LAG - 1) % uCount;
    for (uint32_t uLeft = uSteps; uLeft != 0; --uLeft) {
        *puOut = *puLong + *puShort;
        --puOut;
        puLong = puLong == puWords ? puTop : puLong - 1;
        puShort = puShort == puWords ? puTop : puShort - 1;
    }
}

} // namespace

void ACFillStepwise(uint32_t *puWords, uint32_t uCount)
{
    fillSteps(puWords, uCount, uCount);
}

// Only the top 55 words reach round the wrap (to the old state at the
// bottom). Below them word k is b[k + 55] + b[k + 24], and 24 words in a
// row read nothing but words above the run, so each run is one loop of
// independent additions, which the compiler turns into vector code.
void ACFillBlocks(uint32_t *puWords, uint32_t uCount)
{
    fillSteps(puWords, uCount, AC_STATE_WORDS);
    uint32_t uLeft = uCount - AC_STATE_WORDS;
    for (; uLeft >= AC_SHORT_LAG; uLeft -= AC_SHORT_LAG) {
        uint32_t *puRun = puWords + uLeft - AC_SHORT_LAG;
        for (int j = 0; j < AC_SHORT_LAG; ++j)
            puRun[j] = puRun[j + AC_STATE_WORDS] + puRun[j + AC_SHORT_LAG];
    }
    for (uint32_t j = 0; j < uLeft; ++j)
        puWords[j] = puWords[j + AC_STATE_WORDS] + puWords[j + AC_SHORT_LAG];
}

void ACFill(uint32_t *puWords, uint32_t uCount)
{
    if (DOS_FILL_IN_BLOCKS)
        ACFillBlocks(puWords, uCount);
    else
        ACFillStepwise(puWords, uCount);
}
