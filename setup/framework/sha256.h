#ifndef SETUP_FRAMEWORK_SHA256_H
#define SETUP_FRAMEWORK_SHA256_H

#include <cstddef>
#include <string>

// The SHA-256 digest of the bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const void* pData, std::size_t nSize);

#endif
