// ERRFILE.COM FILE PROGRAM [ARGUMENTS]: runs PROGRAM (with its extension)
// with standard error written to FILE, then writes "@@EXIT n" (its exit
// code) to standard output and exits with that code. The emulator's console
// stream shows only standard output, so the tests read standard error from
// the file. A Ctrl-C still pending in DOS after the program (one that the
// program took from the keyboard itself) is dropped by an INT 23h handler
// of ours, so that it cannot reach the batch.
        .code16
        .text
        .globl _start
_start:
        movw    $stackTop, %sp
        movw    $0x81, %si
        call    skipBlanks
        movw    %si, fileName
        call    skipWord
        movb    $0, (%si)
        incw    %si
        call    skipBlanks
        movw    %si, programName
        call    skipWord
        movw    %si, %bx                // the end of the program's name
        // The rest of the tail, its blank first, is the program's tail.
        movw    $childTail + 1, %di
        xorw    %cx, %cx
1:      lodsb
        stosb
        cmpb    $0x0D, %al
        je      2f
        incw    %cx
        jmp     1b
2:      movb    %cl, childTail
        movb    $0, (%bx)

        movw    $0x3C00, %ax            // create FILE
        xorw    %cx, %cx
        movw    fileName, %dx
        int     $0x21
        jc      fail
        movw    %ax, %bx
        movw    $2, %cx                 // handle 2 becomes FILE
        movb    $0x46, %ah
        int     $0x21
        jc      fail
        movb    $0x3E, %ah
        int     $0x21

        movw    $programEnd + 15, %bx   // give back all memory but ours
        shrw    $4, %bx
        movb    $0x4A, %ah
        int     $0x21
        jc      fail
        movw    %cs, tailSegment
        movw    %cs, fcb1Segment
        movw    %cs, fcb2Segment
        movw    $0x4B00, %ax
        movw    programName, %dx
        movw    $parameters, %bx
        int     $0x21
        jc      fail
        movb    $0x4D, %ah              // the child's exit code
        int     $0x21
        movb    %al, exitCode
        addb    %al, exitText + 7
        movw    $0x2523, %ax
        movw    $ignoreBreak, %dx
        int     $0x21
        movw    $0x4000, %ax
        movw    $1, %bx
        movw    $exitTextEnd - exitText, %cx
        movw    $exitText, %dx
        int     $0x21
        movb    exitCode, %al
        movb    $0x4C, %ah
        int     $0x21
fail:
        movw    $0x4CFF, %ax
        int     $0x21

ignoreBreak:
        iret

#include "cmdtail.inc"

exitText:       .ascii "@@EXIT 0\r\n"
exitTextEnd:
exitCode:       .byte 0
fileName:       .word 0
programName:    .word 0
parameters:
        .word   0                       // the environment: ours
        .word   childTail
tailSegment:    .word 0
        .word   0x5C
fcb1Segment:    .word 0
        .word   0x6C
fcb2Segment:    .word 0
childTail:      .space 128
        .balign 16
        .space  256
stackTop:
programEnd:
