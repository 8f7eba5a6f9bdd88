#ifndef SETUP_FRAMEWORK_FILE_H
#define SETUP_FRAMEWORK_FILE_H

#include <cstdio>
#include <vector>

#include "framework/cstring.h"
#include "framework/exceptions.h"
#include "framework/object.h"
#include "framework/types.h"

// A disk file over the C library's buffered streams. The throwing
// operations raise CFileException; Open reports failure through its result
// (and fills *pError when given). The destructor closes without throwing.
class CFile : public CObject {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,     // create, or truncate an existing file
        modeNoTruncate = 0x2000, // with modeCreate: keep an existing file's contents
        typeText = 0x4000,       // the C library's text mode (CR LF read as line end)
        typeBinary = 0x8000
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CFile() = default;
    // Opens or throws CFileException.
    CFile(LPCSTR pszFileName, UINT nOpenFlags);
    ~CFile() override;

    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual BOOL Open(LPCSTR pszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Reads up to nCount bytes; returns how many were read (0 at the end).
    virtual UINT Read(void* pBuf, UINT nCount);
    // Writes all nCount bytes or throws.
    virtual void Write(const void* pBuf, UINT nCount);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void Flush();
    // Closes; throws if buffered data could not be written. Closed either way.
    virtual void Close();
    // Closes and ignores every error.
    virtual void Abort();

    BOOL IsOpen() const { return m_pStream != nullptr; }
    CString GetFilePath() const { return m_strFileName; }

    // Deletes a file or throws.
    static void Remove(LPCSTR pszFileName);

protected:
    [[noreturn]] void ThrowErrno(int nErrno) const;

    std::FILE* m_pStream = nullptr;
    CString m_strFileName;
};

// A file opened in text mode that is read and written by lines.
class CStdioFile : public CFile {
public:
    CStdioFile() = default;
    CStdioFile(LPCSTR pszFileName, UINT nOpenFlags) : CFile(pszFileName, nOpenFlags) {}

    // Reads the next line without its line end; FALSE at the end of the file.
    BOOL ReadString(CString& rString);
    void WriteString(LPCSTR psz);
};

// A file in memory: reads from given bytes, or collects what is written.
class CMemFile : public CFile {
public:
    CMemFile() = default;
    CMemFile(const BYTE* pData, std::size_t nSize) : m_data(pData, pData + nSize) {}

    BOOL Open(LPCSTR pszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;
    UINT Read(void* pBuf, UINT nCount) override;
    void Write(const void* pBuf, UINT nCount) override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    ULONGLONG GetPosition() const override { return m_ullPosition; }
    ULONGLONG GetLength() const override { return m_data.size(); }
    void Flush() override {}
    void Close() override {}
    void Abort() override {}

    const std::vector<BYTE>& GetData() const { return m_data; }

private:
    std::vector<BYTE> m_data;
    ULONGLONG m_ullPosition = 0;
};

#endif
