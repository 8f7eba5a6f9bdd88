// Start-up, INT 21h calls, far memory, signals and exit of the DOS runtime.
#include "dosrt.h"

#include <signal.h>
#include <stdlib.h>

extern "C" {
void dosrtBreakHandler();
void dosrtCriticalHandler();
bool dosrtTakeBreak();
int dosrtStart(uint32_t uPsp);
char **dosrtArgv;
extern char __stack_limit[];
}

namespace {

uint16_t uPspSegment;

// The INT 23h vector in force before ours, put back for SIG_DFL.
uint16_t uOldBreakSegment;
uint16_t uOldBreakOffset;
bool bBreakHooked;
bool bConsoleWritten;
sighandler_t pSigint = SIG_DFL;
sighandler_t pSigabrt = SIG_DFL;

// At most 63 arguments fit the 127 bytes of a command tail.
enum { TAIL_SIZE = 128, MAX_ARGUMENTS = 64 };
char szTail[TAIL_SIZE];
char *apArguments[MAX_ARGUMENTS + 1];
char szProgramName[] = "PURGIXD";

uint16_t codeSegment()
{
    uint16_t uSegment;
    asm("movw %%cs, %0" : "=r"(uSegment));
    return uSegment;
}

// INT 21h AH=25h, which takes the handler in DS:DX.
void setVector(uint8_t uVector, uint16_t uSegment, uint16_t uOffset)
{
    asm volatile("pushw %%ds\n\tmovw %w2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | uVector)), "d"(uOffset), "r"(uSegment)
                 : "memory");
}

// INT 21h AH=35h, which returns the vector in ES:BX.
void getVector(uint8_t uVector, uint16_t *puSegment, uint16_t *puOffset)
{
    uint16_t uSegment, uOffset;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %0\n\tpopw %%es"
                 : "=c"(uSegment), "=b"(uOffset)
                 : "a"(static_cast<uint16_t>(0x3500 | uVector))
                 : "memory");
    *puSegment = uSegment;
    *puOffset = uOffset;
}

void hookBreak(bool bHook)
{
    if (bHook && !bBreakHooked) {
        getVector(0x23, &uOldBreakSegment, &uOldBreakOffset);
        setVector(0x23, codeSegment(), nearOffset(reinterpret_cast<void *>(&dosrtBreakHandler)));
    } else if (!bHook && bBreakHooked) {
        setVector(0x23, uOldBreakSegment, uOldBreakOffset);
    }
    bBreakHooked = bHook;
}

// One-shot, as signal() is in C: the handler is reset before it runs, so a
// second Ctrl-C meets DOS's own handler, which ends the program.
void deliverBreak()
{
    sighandler_t pHandler = pSigint;
    if (pHandler == SIG_DFL || pHandler == SIG_IGN)
        return;
    pSigint = SIG_DFL;
    hookBreak(false);
    pHandler(SIGINT);
}

// INT 16h AH=01h shows the next key without taking it (ZF set: none); the
// BIOS keeps Ctrl-C as ASCII 03h and Ctrl-Break as the word 0000h.
bool peekKey(uint16_t *puKey)
{
    uint16_t uKey = 0x0100;
    bool bNone;
    asm volatile("int $0x16" : "=@ccz"(bNone), "+a"(uKey) : : "cc");
    *puKey = uKey;
    return !bNone;
}

void takeKey()
{
    uint16_t uKey = 0x0000;
    asm volatile("int $0x16" : "+a"(uKey) : : "cc");
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Splits the command tail at blanks; double quotes group blanks into an
// argument and are dropped ("" is an empty argument).
int splitTail()
{
    uint8_t uLength = 0;
    dosrtFarRead(uPspSegment, 0x80, &uLength, 1);
    if (uLength > TAIL_SIZE - 1)
        uLength = TAIL_SIZE - 1;
    dosrtFarRead(uPspSegment, 0x81, szTail, uLength);
    szTail[uLength] = '\0';

    int iCount = 0;
    apArguments[iCount++] = szProgramName;
    char *pRead = szTail;
    while (iCount < MAX_ARGUMENTS) {
        while (isBlank(*pRead))
            ++pRead;
        if (*pRead == '\0' || *pRead == '\r')
            break;
        char *pWrite = pRead;
        apArguments[iCount++] = pWrite;
        bool bQuoted = false;
        for (; *pRead != '\0' && *pRead != '\r' && (bQuoted || !isBlank(*pRead)); ++pRead) {
            if (*pRead == '"')
                bQuoted = !bQuoted;
            else
                *pWrite++ = *pRead;
        }
        if (*pRead != '\0')
            ++pRead;
        *pWrite = '\0';
    }
    apArguments[iCount] = nullptr;
    return iCount;
}

// The error code of the last call that failed, for dosLastError.
uint16_t uLastError = 0;

} // namespace

bool dosrtCall(DosRegs *pRegs)
{
    bool bCarry;
    asm volatile("int $0x21"
                 : "=@ccc"(bCarry), "+a"(pRegs->ax), "+b"(pRegs->bx), "+c"(pRegs->cx), "+d"(pRegs->dx),
                   "+S"(pRegs->si), "+D"(pRegs->di)
                 :
                 : "memory");
    if (bCarry)
        uLastError = pRegs->ax;
    if (dosrtTakeBreak())
        deliverBreak();
    return !bCarry;
}

uint16_t dosrtLastError()
{
    return uLastError;
}

void dosrtNoteConsoleOutput()
{
    bConsoleWritten = true;
}

// DOS looks for Ctrl-C when a program writes to the console; between two
// such writes there is nothing to do here. Otherwise, when the next key is
// Ctrl-C or Ctrl-Break, DOS is asked first (AH=0Bh looks for Ctrl-C on
// MS-DOS); where it does not deliver, the key and those typed ahead of it
// are taken, as DOS does, and SIGINT is delivered here.
void dosrtPollBreak()
{
    const bool bWritten = bConsoleWritten;
    bConsoleWritten = false;
    uint16_t uKey;
    if (bWritten || !bBreakHooked || !peekKey(&uKey) || (uKey != 0 && (uKey & 0xFF) != 0x03))
        return;
    DosRegs status = { 0x0B00, 0, 0, 0, 0, 0 };
    dosrtCall(&status);
    if (!bBreakHooked)
        return;
    while (peekKey(&uKey))
        takeKey();
    deliverBreak();
}

uint16_t dosrtFarAlloc(uint16_t uParagraphs)
{
    DosRegs regs = { 0x4800, uParagraphs, 0, 0, 0, 0 };
    return dosrtCall(&regs) ? regs.ax : 0;
}

// AH=48h asked for more than DOS has fails with the largest block in BX.
uint16_t dosrtFarLargest()
{
    DosRegs regs = { 0x4800, 0xFFFF, 0, 0, 0, 0 };
    return dosrtCall(&regs) ? 0xFFFF : regs.bx;
}

// INT 21h AH=49h, which takes the block in ES.
void dosrtFarFree(uint16_t uSegment)
{
    uint16_t uAx = 0x4900;
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es"
                 : "+a"(uAx)
                 : "r"(uSegment)
                 : "memory", "cc");
}

void dosrtFarRead(uint16_t uSegment, uint16_t uOffset, void *pTo, uint16_t uLength)
{
    uint32_t uFrom = uOffset, uInto = nearOffset(pTo), uCount = uLength;
    asm volatile("pushw %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpopw %%ds"
                 : "+S"(uFrom), "+D"(uInto), "+c"(uCount)
                 : "r"(uSegment)
                 : "memory");
}

void dosrtFarWrite(uint16_t uSegment, uint16_t uOffset, const void *pFrom, uint16_t uLength)
{
    uint32_t uSource = nearOffset(pFrom), uInto = uOffset, uCount = uLength;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpopw %%es"
                 : "+S"(uSource), "+D"(uInto), "+c"(uCount)
                 : "r"(uSegment)
                 : "memory");
}

uint16_t dosrtDataSegment()
{
    uint16_t uSegment;
    asm("movw %%ds, %0" : "=r"(uSegment));
    return uSegment;
}

uint16_t dosrtCodeSegment()
{
    uint16_t uSegment;
    asm("movw %%cs, %0" : "=r"(uSegment));
    return uSegment;
}

uint16_t dosrtPsp()
{
    return uPspSegment;
}

uint16_t dosrtStackLeft()
{
    uint32_t uStack;
    asm("movl %%esp, %0" : "=r"(uStack));
    return static_cast<uint16_t>(uStack - nearOffset(__stack_limit));
}

// Called by _start with the PSP segment; returns argc for main, with the
// arguments in dosrtArgv.
int dosrtStart(uint32_t uPsp)
{
    uPspSegment = static_cast<uint16_t>(uPsp);
    asm volatile("fninit");
    setVector(0x24, codeSegment(), nearOffset(reinterpret_cast<void *>(&dosrtCriticalHandler)));
    const int iCount = splitTail();
    dosrtArgv = apArguments;
    return iCount;
}

sighandler_t signal(int iSignal, sighandler_t pHandler)
{
    sighandler_t pOld;
    if (iSignal == SIGINT) {
        pOld = pSigint;
        pSigint = pHandler;
        hookBreak(pHandler != SIG_DFL);
    } else if (iSignal == SIGABRT) {
        pOld = pSigabrt;
        pSigabrt = pHandler;
    } else {
        pOld = SIG_ERR;
    }
    return pOld;
}

// The open files are closed by DOS, which also puts back the INT 23h and
// INT 24h vectors kept in the PSP.
void exit(int iCode)
{
    DosRegs regs = { static_cast<uint16_t>(0x4C00 | (iCode & 0xFF)), 0, 0, 0, 0, 0 };
    dosrtCall(&regs);
    for (;;) {
    }
}

void abort()
{
    sighandler_t pHandler = pSigabrt;
    pSigabrt = SIG_DFL;
    if (pHandler != SIG_DFL && pHandler != SIG_IGN)
        pHandler(SIGABRT);
    exit(3);
}

