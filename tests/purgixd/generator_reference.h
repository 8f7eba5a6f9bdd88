// An independent model of the generator for the tests: the recurrence
// x(n) = x(n-55) + x(n-24) written out as a sequence, and the CRC-32 shift
// register, so that the tool's array-and-cursor version can be checked
// against it.
#ifndef PURGIXD_TESTS_GENERATOR_REFERENCE_H
#define PURGIXD_TESTS_GENERATOR_REFERENCE_H

#include <stdint.h>

#include <vector>

namespace reference {

// The 55 state words a seed gives, word 54 first drawn from the register.
inline std::vector<uint32_t> seededState(uint32_t uSeed)
{
    std::vector<uint32_t> state(55);
    for (int k = 54; k >= 0; --k) {
        for (int i = 0; i < 32; ++i)
            uSeed = (uSeed >> 31) != 0 ? (uSeed << 1) ^ 0x04C11DB7u : uSeed << 1;
        state[k] = uSeed;
    }
    return state;
}

// The next uCount values of the sequence after a state whose word 54 is the
// oldest value and word 0 the newest.
inline std::vector<uint32_t> continueSequence(const std::vector<uint32_t> &state, size_t uCount)
{
    std::vector<uint32_t> x(state.rbegin(), state.rend());
    for (size_t n = 55; n < 55 + uCount; ++n)
        x.push_back(x[n - 55] + x[n - 24]);
    return std::vector<uint32_t>(x.begin() + 55, x.end());
}

// The bytes one block of uWords words holds after a fill: the sequence
// values in reverse, the newest at word 0, each word little-endian.
inline std::vector<unsigned char> blockBytes(const std::vector<uint32_t> &values)
{
    std::vector<unsigned char> bytes;
    for (size_t i = values.size(); i-- > 0;) {
        for (int b = 0; b < 4; ++b)
            bytes.push_back(static_cast<unsigned char>(values[i] >> (8 * b)));
    }
    return bytes;
}

} // namespace reference

#endif
