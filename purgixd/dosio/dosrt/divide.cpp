// The 64-bit division helpers that GCC calls on i386. libgcc has them, but
// as 32-bit code, which cannot run in real mode; these are compiled -m16 with
// the rest. Plain shift-and-subtract: the tool divides rarely.
#include <stdint.h>

extern "C" {
uint64_t __udivmoddi4(uint64_t uNumerator, uint64_t uDenominator, uint64_t *puRemainder);
uint64_t __udivdi3(uint64_t uNumerator, uint64_t uDenominator);
uint64_t __umoddi3(uint64_t uNumerator, uint64_t uDenominator);
}

// A zero denominator gives all ones, with the numerator as remainder.
uint64_t __udivmoddi4(uint64_t uNumerator, uint64_t uDenominator, uint64_t *puRemainder)
{
    uint64_t uQuotient = 0;
    uint64_t uRemainder = 0;
    for (int iBit = 63; iBit >= 0; --iBit) {
        uRemainder = (uRemainder << 1) | ((uNumerator >> iBit) & 1);
        if (uDenominator != 0 && uRemainder >= uDenominator) {
            uRemainder -= uDenominator;
            uQuotient |= static_cast<uint64_t>(1) << iBit;
        }
    }
    if (uDenominator == 0)
        uQuotient = ~static_cast<uint64_t>(0);
    if (puRemainder != nullptr)
        *puRemainder = uRemainder;
    return uQuotient;
}

uint64_t __udivdi3(uint64_t uNumerator, uint64_t uDenominator)
{
    return __udivmoddi4(uNumerator, uDenominator, nullptr);
}

uint64_t __umoddi3(uint64_t uNumerator, uint64_t uDenominator)
{
    uint64_t uRemainder;
    __udivmoddi4(uNumerator, uDenominator, &uRemainder);
    return uRemainder;
}
