// The additive lagged-Fibonacci generator, x(n) = x(n-55) + x(n-24) mod 2^32,
// seeded through a CRC-32 shift register. Its 55-word state travels between
// uRandomArray and the first words of the I/O buffer, so that the stream
// goes on from file to file.
#ifndef PURGIXD_RANDOM_H
#define PURGIXD_RANDOM_H

#include "dosio/dosio.h"

enum { AC_STATE_WORDS = 55, AC_SHORT_LAG = 24 };

extern uint32_t uRandomArray[AC_STATE_WORDS];
extern uint16_t uIndex;

// Seeds from the clock and the process identifier.
void ACSeed();
void ACSeed(uint32_t uSeed);
// Copies the state into words 0-54 of puBuffer.
void ACSeed(uint32_t *puBuffer);
// Copies words 0-54 of puBuffer back into the state; uIndex stays.
void ACSave(const uint32_t *puBuffer);
// Runs the recurrence over uCount >= 55 words in place, top word first, in
// the form the host runs fastest (DOS_FILL_IN_BLOCKS).
void ACFill(uint32_t *puWords, uint32_t uCount);
// The two forms of the fill, word for word the same: one word per step, and
// runs of 24 independent words below the wrapping top of the array.
void ACFillStepwise(uint32_t *puWords, uint32_t uCount);
void ACFillBlocks(uint32_t *puWords, uint32_t uCount);

// The next value in [0, 1).
inline double ACRandom()
{
    if (uIndex >= AC_STATE_WORDS) {
        ACFill(uRandomArray, AC_STATE_WORDS);
        uIndex = 0;
    }
    return uRandomArray[uIndex++] * (1.0 / 4294967296.0);
}

#endif
