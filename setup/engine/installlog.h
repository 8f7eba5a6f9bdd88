#ifndef SETUP_ENGINE_INSTALLLOG_H
#define SETUP_ENGINE_INSTALLLOG_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

// The plain-text log of /LOG: one line per step, ending in CR LF, each
// written through at once so that the log is complete up to the step a
// run ended in. A log that is not open takes every line and drops it.
class CInstallLog {
public:
    // Creates (or empties) the file; FALSE when it cannot.
    BOOL Open(LPCSTR pszPath);
    BOOL IsOpen() const { return static_cast<bool>(m_hFile); }
    // A line break in the text becomes a blank: one step, one line.
    void Write(const CString& strLine) const;

private:
    CScopedFileHandle m_hFile;
};

#endif
