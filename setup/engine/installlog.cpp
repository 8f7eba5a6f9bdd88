// The plain-text log of /LOG, written through line by line.
#include "framework/winsupport.h"

#include "engine/installlog.h"

BOOL CInstallLog::Open(LPCSTR pszPath)
{
    m_hFile.Reset(CreateFileA(pszPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    return IsOpen();
}

void CInstallLog::Write(const CString& strLine) const
{
    if (!IsOpen())
        return;
    CString strText;
    for (int i = 0; i < strLine.GetLength(); ++i) {
        const char ch = strLine[i];
        if (ch == '\r')
            continue;
        strText += ch == '\n' ? ' ' : ch;
    }
    strText += "\r\n";
    DWORD dwWritten = 0;
    // A line that cannot be written is lost; the installation goes on.
    WriteFile(m_hFile.Get(), static_cast<LPCSTR>(strText), static_cast<DWORD>(strText.GetLength()),
              &dwWritten, nullptr);
}
