// NOSECT.COM SERVICE DRIVE: stays resident and makes one sector service
// fail for one drive, as real systems do where the emulator serves it:
//   25    INT 25h and INT 26h fail (DOS 7.1 refuses them on FAT32 drives
//         and offers INT 21h AX=7305h instead);
//   7305  INT 21h AX=7305h fails with "invalid function" (a DOS without
//         the extended absolute disk services);
//   LOCK  the volume lock (INT 21h AX=440Dh, CX=084Ah) is refused with
//         "access denied", as Windows 9x refuses it while another program
//         holds the drive.
// Every other call, and the same call for other drives, goes on to the
// handler that was there before. Loaded more than once, each fails.
        .code16
        .text
        .globl _start
_start:
        movw    $0x81, %si
        call    skipBlanks
        movb    (%si), %al
        call    skipWord
        call    skipBlanks
        movb    (%si), %bl
        andb    $0xDF, %bl              // upper case
        subb    $'A', %bl
        cmpb    $25, %bl
        ja      usage
        movb    %bl, drive
        cmpb    $'2', %al
        je      hook25
        movw    $0x7305, refusedAx
        movw    $0x0001, refusedError
        cmpb    $'7', %al
        je      hook21
        movw    $0x440D, refusedAx
        movw    $0x0005, refusedError
        andb    $0xDF, %al
        cmpb    $'L', %al
        jne     usage

hook21:
        movw    $0x3521, %ax
        int     $0x21
        movw    %bx, old21
        movw    %es, old21 + 2
        movw    $0x2521, %ax
        movw    $int21, %dx
        int     $0x21
        jmp     stay

hook25:
        movw    $0x3525, %ax
        int     $0x21
        movw    %bx, old25
        movw    %es, old25 + 2
        movw    $0x3526, %ax
        int     $0x21
        movw    %bx, old26
        movw    %es, old26 + 2
        movw    $0x2525, %ax
        movw    $int25, %dx
        int     $0x21
        movw    $0x2526, %ax
        movw    $int26, %dx
        int     $0x21

stay:
        movw    $residentEnd + 15, %dx
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21

usage:
        movw    $0x4C01, %ax
        int     $0x21

// INT 25h and 26h leave the caller's flags on the stack and return the
// carry in the flags themselves. AL is the drive, 0 for A.
int25:
        cmpb    %cs:drive, %al
        jne     1f
        movw    $0x0207, %ax            // "unknown media"
        sti
        stc
        lret
1:      ljmp    *%cs:old25

int26:
        cmpb    %cs:drive, %al
        jne     1f
        movw    $0x0207, %ax
        sti
        stc
        lret
1:      ljmp    *%cs:old26

// AX=7305h takes the drive in DL, AX=440Dh in BL (the lock's level in
// BH), 1 for A; only the lock (CX=084Ah) is refused, not its release.
int21:
        cmpw    %cs:refusedAx, %ax
        jne     1f
        pushw   %ax
        movb    %cs:drive, %al
        incb    %al
        cmpw    $0x440D, %cs:refusedAx
        je      2f
        cmpb    %al, %dl
        jmp     3f
2:      cmpw    $0x084A, %cx
        jne     4f
        cmpb    %al, %bl
3:      popw    %ax
        jne     1f
        pushw   %bp
        movw    %sp, %bp
        orw     $1, 6(%bp)              // the carry of the flags INT pushed
        popw    %bp
        movw    %cs:refusedError, %ax
        iret
4:      popw    %ax
1:      ljmp    *%cs:old21

refusedAx:      .word   0
refusedError:   .word   0
old21:  .long   0
old25:  .long   0
old26:  .long   0
drive:  .byte   0
residentEnd:

#include "cmdtail.inc"
