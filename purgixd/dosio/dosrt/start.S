// Entry point of PURGIXD.EXE and the two interrupt handlers, in real 16-bit
// code. DOS enters with DS = ES = the PSP and SS:SP as the header sets it:
// the top of the data segment, which the linker script makes 64 KiB long.
// The C++ code is 32-bit code run in real mode (-m16), so the upper half of
// every register it uses as a pointer must be zero.
        .code16
        .section .text.start, "ax"
        .globl _start
_start:
        movw    %ds, %bx                // the PSP segment
        movw    %ss, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movl    $__stack_top, %esp
        xorl    %ebp, %ebp
        cld
        // Zero the .bss, which is not part of the file.
        movl    $__bss_start, %edi
        movl    $__bss_end, %ecx
        subl    %edi, %ecx
        xorb    %al, %al
        rep stosb
        movzwl  %bx, %eax
        pushl   %eax
        calll   dosrtStart              // argc in EAX, argv in dosrtArgv
        pushl   dosrtArgv
        pushl   %eax
        calll   main
        pushl   %eax
        calll   exit

// INT 23h, Ctrl-C or Ctrl-Break: DOS calls it from inside one of our own
// INT 21h calls. Only a flag in the code segment is raised (DS may be
// anything here); the runtime delivers SIGINT when that call has returned.
        .globl dosrtBreakHandler
dosrtBreakHandler:
        movb    $1, %cs:breakPending
        iret

// INT 24h, critical error (a write-protected or missing disk): answer Fail,
// so that the INT 21h call returns an error instead of asking the user.
        .globl dosrtCriticalHandler
dosrtCriticalHandler:
        movb    $3, %al
        iret

// Returns and clears the flag raised by the INT 23h handler.
        .globl dosrtTakeBreak
dosrtTakeBreak:
        xorl    %eax, %eax
        xchgb   %al, %cs:breakPending
        retl

breakPending:
        .byte   0
