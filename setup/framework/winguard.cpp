// A call guarded by a structured exception frame of its own.
#include "framework/winsupport.h"

#include "framework/winguard.h"

namespace {

// Layout required by the system for the first two members: the link to
// the previous registration and the handler.
struct GuardFrame {
    GuardFrame* pNext;
    PEXCEPTION_ROUTINE pfnHandler;
    void* resume[5]; // __builtin_setjmp buffer
};

// The head of the thread's exception registration list, fs:[0] on x86.
// (NtCurrentTeb trips a false array-bounds warning of the compiler.)
GuardFrame* ExceptionListHead()
{
    GuardFrame* pHead;
    __asm__ __volatile__("movl %%fs:0, %0" : "=r"(pHead));
    return pHead;
}

void SetExceptionListHead(GuardFrame* pHead)
{
    __asm__ __volatile__("movl %0, %%fs:0" : : "r"(pHead) : "memory");
}

EXCEPTION_DISPOSITION __cdecl GuardHandler(PEXCEPTION_RECORD pRecord, PVOID pEstablisherFrame,
                                           PCONTEXT, PVOID)
{
    if (pRecord->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    GuardFrame* pFrame = static_cast<GuardFrame*>(pEstablisherFrame);
    // RtlUnwind runs the termination handlers of the frames below ours and
    // leaves ours at the head of the list. It is bound at run time: the
    // reference of Windows 95 and NT 4.0 documents no export of it that the
    // import table could rely on. Where it is missing those frames are
    // dropped unrun, as the list is set back past ours after the jump.
    const auto pfnUnwind = AfxImportedDllFunction<decltype(::RtlUnwind)>("kernel32.dll", "RtlUnwind");
    if (pfnUnwind)
        pfnUnwind(pFrame, nullptr, pRecord, nullptr);
    // Resume after the guarded call.
    __builtin_longjmp(pFrame->resume, 1);
}

} // namespace

BOOL CallWithFaultGuard(void (*pfn)(void*), void* pContext)
{
    GuardFrame frame{};
    frame.pfnHandler = reinterpret_cast<PEXCEPTION_ROUTINE>(&GuardHandler);
    frame.pNext = ExceptionListHead();
    volatile BOOL bCompleted = FALSE;
    if (__builtin_setjmp(frame.resume) == 0) {
        SetExceptionListHead(&frame);
        pfn(pContext);
        bCompleted = TRUE;
    }
    SetExceptionListHead(frame.pNext);
    return bCompleted;
}
