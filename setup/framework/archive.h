#ifndef SETUP_FRAMEWORK_ARCHIVE_H
#define SETUP_FRAMEWORK_ARCHIVE_H

#include <vector>

#include "framework/cstring.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/types.h"

// Sequential, buffered binary stream over a CFile in one direction.
// Integers are little-endian. Strings carry a length prefix: one byte n for
// n < 255; 0xFF and a WORD for n < 65534; 0xFF, WORD 0xFFFF and a DWORD
// beyond. On load 0xFF, WORD 0xFFFE introduces a UTF-16LE string (a second
// prefix counts its 16-bit units), converted to the ANSI code page; the
// store direction never writes it.
//
// Every read first checks that the stream still holds the bytes it needs
// and throws CArchiveException(endOfFile) if not, so a length or count read
// from the stream never leads to a read or allocation beyond its end.
class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1 };
    enum { defaultBufferSize = 4096 };

    CArchive(CFile* pFile, UINT nMode, int nBufSize = defaultBufferSize);
    // Writes what is still buffered; errors are lost here, so call Close.
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_nMode == load; }
    BOOL IsStoring() const { return m_nMode == store; }
    CFile* GetFile() const { return m_pFile; }

    // Writes the buffer out (when storing) and detaches from the file, which
    // stays open. Throws the file's errors.
    void Close();
    // Detaches without writing anything.
    void Abort();
    void Flush();

    // Bytes read or written through this archive so far.
    ULONGLONG GetPosition() const { return m_ullPosition; }
    // Bytes that are still to be read (loading only).
    ULONGLONG GetBytesLeft() const;
    // Throws CArchiveException(endOfFile) unless ullCount bytes are left.
    void CheckBytesLeft(ULONGLONG ullCount) const;

    // Reads up to nCount bytes, returns how many were read.
    UINT Read(void* pBuf, UINT nCount);
    void Write(const void* pBuf, UINT nCount);

    CArchive& operator<<(BYTE by);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(DWORD dw);
    CArchive& operator<<(const CString& str);

    CArchive& operator>>(BYTE& by);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(DWORD& dw);
    CArchive& operator>>(CString& str);

    // Builds the error of this archive, naming its file if it has a path.
    CArchiveException MakeException(int cause) const;

private:
    void ReadExact(void* pBuf, UINT nCount);
    [[noreturn]] void ThrowEndOfFile() const;
    void FillBuffer();
    DWORD ReadStringLength(BOOL* pbWide);

    CFile* m_pFile;
    UINT m_nMode;
    std::vector<BYTE> m_buffer;
    std::size_t m_nBufPos = 0;  // next byte to read from the buffer
    std::size_t m_nBufLen = 0;  // loading: bytes in the buffer; storing: bytes waiting
    ULONGLONG m_ullFileLeft = 0; // loading: bytes of the file not yet buffered
    ULONGLONG m_ullPosition = 0;
};

#endif
