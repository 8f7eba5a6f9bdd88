// Standard streams and formatted output of the DOS runtime. Text mode: a
// '\n' written becomes CR LF, as DOS programs write lines; Ctrl-Z read ends
// the input. printf knows the forms the tool prints: %s %c %d %X with a
// width and the flag '0', and %f with a precision of 0 to 3 (3 when none is
// given) for values below 2^31. Streams are not buffered.
#ifndef PURGIXD_DOSRT_STDIO_H
#define PURGIXD_DOSRT_STDIO_H

#include <stdarg.h>
#include <stddef.h>

extern "C" {

struct FILE {
    unsigned short uHandle;
};

extern FILE dosrtStreams[3];
#define stdin (&dosrtStreams[0])
#define stdout (&dosrtStreams[1])
#define stderr (&dosrtStreams[2])
#define EOF (-1)

int printf(const char *szFormat, ...);
int fprintf(FILE *pFile, const char *szFormat, ...);
int snprintf(char *szOut, size_t uSize, const char *szFormat, ...);
int fputs(const char *szText, FILE *pFile);
int fflush(FILE *pFile);
int getchar(void);

}

#endif
