// The OEM code pages DOS names are written in, as Unicode: the upper half
// of each (bytes 80h-FFh; the lower half is ASCII). Apart from dos.cpp so
// that the tables are tested on the build host too.
#ifndef PURGIXD_DOSIO_OEM_CODEPAGES_H
#define PURGIXD_DOSIO_OEM_CODEPAGES_H

#include <stdint.h>

enum { OEM_FALLBACK_CODE_PAGE = 437, OEM_MAX_UTF8 = 3 };

// Byte uByte of code page uCodePage (of the fallback for a page not
// carried) as UTF-8 into acUtf8, which holds OEM_MAX_UTF8 bytes; its length.
uint16_t oemToUtf8(uint16_t uCodePage, uint8_t uByte, char *acUtf8);

#endif
