// Heap and exit of the DOS runtime. The heap lies in the data segment
// between the .bss and the stack.
#ifndef PURGIXD_DOSRT_STDLIB_H
#define PURGIXD_DOSRT_STDLIB_H

#include <stddef.h>

extern "C" {

void *malloc(size_t uSize);
void *calloc(size_t uCount, size_t uSize);
void free(void *p);
[[noreturn]] void exit(int iCode);
[[noreturn]] void abort(void);

}

#endif
