#ifndef SETUP_FRAMEWORK_SINGLEINSTANCE_H
#define SETUP_FRAMEWORK_SINGLEINSTANCE_H

#include "framework/winsupport.h"

// One run of a program at a time: the first run holds a mutex of a given
// name until it ends, and records its process id beside it, so that a
// later run can bring the first one's window to the front.
//
// Any program can create a mutex of that name first. On the NT family a
// mutex that exists already counts only when its owner is the Administrators,
// SYSTEM or the owner this process gives its own objects: a program of a
// user with fewer rights cannot keep setup from running. Such a name leaves
// the run unguarded instead. Where the system names no owner (the 95 family)
// the mutex counts.
class CSingleInstance {
public:
    enum Claim {
        CLAIM_FIRST,       // this run holds the name
        CLAIM_OTHER_RUNS,  // a run of the same name holds it
        CLAIM_UNGUARDED,   // something not vouched for holds the name, or it cannot be made
    };

    CSingleInstance() = default;
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // pszName: no backslash. Machine-wide where the system has session
    // namespaces (Terminal Services), else for the one session there is.
    // Call once.
    Claim ClaimName(const char* pszName);

    // Brings the other run's topmost visible window (or the popup it last
    // activated, such as a message box) to the front; FALSE when it has
    // none, or its process is not known.
    BOOL ActivateOther() const;

private:
    CScopedHandle<KernelHandleTraits> m_mutex;
    CScopedHandle<KernelHandleTraits> m_record;
    DWORD m_dwOtherProcessId = 0;
};

#endif
