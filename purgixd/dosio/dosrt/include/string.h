/*
 * Declares with C linkage the memory and string routines that the runtime's own code calls, such
 * as memcpy and strlen in stdio.cpp.
 */
#ifndef PURGIXD_DOSRT_STRING_H
#define PURGIXD_DOSRT_STRING_H

#include <stddef.h>

extern "C" {

void *memcpy(void *pTo, const void *pFrom, size_t uLength);
void *memmove(void *pTo, const void *pFrom, size_t uLength);
void *memset(void *p, int iValue, size_t uLength);
int memcmp(const void *pLeft, const void *pRight, size_t uLength);
size_t strlen(const char *sz);
int strcmp(const char *szLeft, const char *szRight);
char *strrchr(const char *sz, int iChar);

}

#endif
