#ifndef SETUP_FRAMEWORK_EXCEPTIONS_H
#define SETUP_FRAMEWORK_EXCEPTIONS_H

#include "framework/cstring.h"
#include "framework/object.h"
#include "framework/types.h"

// The framework's exception family. They are thrown by value and caught by
// reference: catch (const CException& e) { ... e.GetErrorMessage() ... }.
class CException : public CObject {
public:
    // The error report in words, for a message box or a log line.
    virtual CString GetErrorMessage() const = 0;

protected:
    CException() = default;
};

class CMemoryException : public CException {
public:
    CString GetErrorMessage() const override;
};

class CArchiveException : public CException {
public:
    enum {
        none,
        genericException,
        readOnly,
        endOfFile,
        writeOnly,
        badIndex,
        badClass,
        badSchema
    };

    explicit CArchiveException(int cause = none, const CString& strFileName = CString())
        : m_cause(cause), m_strFileName(strFileName) {}

    // Names the failure's place: the field being read and the stream offset
    // at which that field starts. The report mentions them once set.
    void SetPlace(const CString& strField, ULONGLONG ullOffset);

    CString GetErrorMessage() const override;

    int m_cause;
    CString m_strFileName;
    CString m_strField;
    ULONGLONG m_ullOffset = 0;
    BOOL m_bHasPlace = FALSE;
};

class CFileException : public CException {
public:
    enum {
        none,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile
    };

    explicit CFileException(int cause = none, LONG lOsError = -1,
                            const CString& strFileName = CString())
        : m_cause(cause), m_lOsError(lOsError), m_strFileName(strFileName) {}

    // Maps a C library errno value to a cause.
    static int ErrnoToCause(int nErrno);

    CString GetErrorMessage() const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

#endif
