// The runtime's own interface to DOS, for the C library here and dos.cpp:
// INT 21h calls, far memory in blocks from DOS, and the process's state.
// Near pointers are offsets in the one data segment (DS = ES = SS).
#ifndef PURGIXD_DOSRT_H
#define PURGIXD_DOSRT_H

#include <stdint.h>

// The registers of one INT 21h call, in and out.
struct DosRegs {
    uint16_t ax, bx, cx, dx, si, di;
};

// Calls INT 21h; true when DOS reported success (carry clear). A Ctrl-C that
// DOS noticed during the call is delivered as SIGINT before this returns.
bool dosrtCall(DosRegs *pRegs);
// The error code (AX) of the last call that reported one; 0 before any.
uint16_t dosrtLastError();

inline uint16_t nearOffset(const void *p)
{
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// Delivers SIGINT when a handler is in place, the next key waiting is
// Ctrl-C or Ctrl-Break and nothing went to the console since the last
// call; any other key stays. For the long stretches without console
// output, in which DOS does not look.
void dosrtPollBreak();
// Tells dosrtPollBreak that DOS had a chance to see Ctrl-C: something was
// written to a character device.
void dosrtNoteConsoleOutput();

// Far memory in whole paragraphs (16 bytes), taken from DOS; 0 when DOS has
// no block that large.
uint16_t dosrtFarAlloc(uint16_t uParagraphs);
// The paragraphs of the largest block DOS could give now.
uint16_t dosrtFarLargest();
void dosrtFarFree(uint16_t uSegment);
// Copies between far memory (segment:offset) and the data segment.
void dosrtFarRead(uint16_t uSegment, uint16_t uOffset, void *pTo, uint16_t uLength);
void dosrtFarWrite(uint16_t uSegment, uint16_t uOffset, const void *pFrom, uint16_t uLength);

// INT 25h (absolute disk read, uVector 0x25) or INT 26h (write, 0x26) of
// drive uDrive (0 for A), with CX and DX as the call takes them and DS:BX
// the far address uSegment:uOffset: a sector count and the first sector,
// or FFFFh and the address of a packet for the large-disk form. True on
// success; *puError receives DOS's error code otherwise.
extern "C" bool dosrtAbsoluteDisk(uint32_t uVector, uint32_t uDrive, uint32_t uCx, uint32_t uDx, uint32_t uFarAddress,
                                  uint16_t *puError);

inline uint32_t farAddress(uint16_t uSegment, uint16_t uOffset)
{
    return static_cast<uint32_t>(uSegment) << 16 | uOffset;
}

// The data segment, for far addresses of near objects.
uint16_t dosrtDataSegment();
// The code segment, where constant tables the data segment has no room for
// are kept.
uint16_t dosrtCodeSegment();

// The PSP segment, which is also the process identifier.
uint16_t dosrtPsp();
// Bytes of stack left below the current stack pointer.
uint16_t dosrtStackLeft();

#endif
