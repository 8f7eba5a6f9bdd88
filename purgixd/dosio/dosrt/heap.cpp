// malloc and free over the heap between the .bss and the stack. Every block
// starts with a header word holding its size in bytes, header included, a
// multiple of 4, with bit 0 set while it is in use; the blocks tile the heap
// without gaps. malloc takes the first free block that is large enough,
// merging free neighbours as it walks, and splits off what is left.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
extern char __heap_start[];
extern char __heap_end[];
}

namespace {

const size_t IN_USE = 1;
const size_t HEADER = sizeof(size_t);
bool bReady;

size_t *blockAt(char *p)
{
    return reinterpret_cast<size_t *>(p);
}

} // namespace

void *malloc(size_t uSize)
{
    char *const pEnd = __heap_end;
    if (!bReady) {
        *blockAt(__heap_start) = static_cast<size_t>(pEnd - __heap_start);
        bReady = true;
    }
    if (uSize > static_cast<size_t>(pEnd - __heap_start))
        return nullptr;
    const size_t uNeed = (uSize + HEADER + 3) & ~static_cast<size_t>(3);
    for (char *p = __heap_start; p < pEnd; p += *blockAt(p) & ~IN_USE) {
        size_t *puHeader = blockAt(p);
        if ((*puHeader & IN_USE) != 0)
            continue;
        while (p + *puHeader < pEnd && (*blockAt(p + *puHeader) & IN_USE) == 0)
            *puHeader += *blockAt(p + *puHeader);
        if (*puHeader < uNeed)
            continue;
        if (*puHeader - uNeed >= 2 * HEADER) {
            *blockAt(p + uNeed) = *puHeader - uNeed;
            *puHeader = uNeed;
        }
        *puHeader |= IN_USE;
        return p + HEADER;
    }
    return nullptr;
}

void *calloc(size_t uCount, size_t uSize)
{
    if (uSize != 0 && uCount > SIZE_MAX / uSize)
        return nullptr;
    void *p = malloc(uCount * uSize);
    if (p != nullptr)
        memset(p, 0, uCount * uSize);
    return p;
}

void free(void *p)
{
    if (p != nullptr)
        *blockAt(static_cast<char *>(p) - HEADER) &= ~IN_USE;
}
