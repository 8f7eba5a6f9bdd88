// Entry point of PURGIXD.EXE, the two interrupt handlers and the absolute
// disk calls, in real 16-bit code. DOS enters with DS = ES = the PSP and SS:SP as the header sets it:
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

// bool dosrtAbsoluteDisk(vector, drive, cx, dx, far buffer, uint16_t *error):
// INT 25h or INT 26h with AL the drive, CX, DX and DS:BX the far buffer
// (segment in the high word). They keep no register but the segment
// registers and leave the caller's flags on the stack; AX holds the error
// when the carry is set.
        .globl dosrtAbsoluteDisk
dosrtAbsoluteDisk:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        pushl   28(%ebp)                // the error's address, kept across the call
        movb    12(%ebp), %al
        movw    16(%ebp), %cx
        movw    20(%ebp), %dx
        movw    24(%ebp), %bx
        movw    26(%ebp), %si
        cmpb    $0x26, 8(%ebp)
        movw    %si, %ds
        je      1f
        int     $0x25
        jmp     2f
1:      int     $0x26
2:      sbbl    %ecx, %ecx              // -1 when the carry was set
        popfw
        popl    %edi
        popw    %es
        popw    %ds
        movw    %ax, (%edi)
        leal    1(%ecx), %eax
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
