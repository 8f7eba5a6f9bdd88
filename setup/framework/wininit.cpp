// WININIT.INI's [rename] section, the 95 family's moves at the next start.
#include "framework/winsupport.h"

#include "framework/wininit.h"

namespace {

const char WININIT_SECTION[] = "rename";
const char WININIT_NAME[] = "\\WININIT.INI";
// The largest section the profile functions hand over.
const DWORD SECTION_CHARS = 32767;

} // namespace

std::string WininitPath()
{
    char szWindows[MAX_PATH] = "";
    const UINT nLength = GetWindowsDirectoryA(szWindows, MAX_PATH);
    if (nLength == 0 || nLength >= MAX_PATH)
        return std::string();
    return std::string(szWindows) + WININIT_NAME;
}

BOOL SetWininitRename(LPCSTR pszTarget, LPCSTR pszSource)
{
    const std::string strIni = WininitPath();
    return !strIni.empty() &&
           WritePrivateProfileStringA(WININIT_SECTION, pszTarget, pszSource, strIni.c_str());
}

std::vector<std::string> ReadWininitRenames()
{
    std::vector<std::string> lines;
    const std::string strIni = WininitPath();
    if (strIni.empty())
        return lines;
    std::vector<char> section(SECTION_CHARS);
    const DWORD nLength = GetPrivateProfileSectionA(WININIT_SECTION, section.data(),
                                                    SECTION_CHARS, strIni.c_str());
    for (DWORD nPos = 0; nPos < nLength && section[nPos];) {
        lines.emplace_back(&section[nPos]);
        nPos += static_cast<DWORD>(lines.back().size()) + 1;
    }
    return lines;
}

BOOL WriteWininitRenames(const std::vector<std::string>& lines)
{
    const std::string strIni = WininitPath();
    if (strIni.empty())
        return FALSE;
    std::vector<char> section;
    for (const std::string& strLine : lines) {
        section.insert(section.end(), strLine.begin(), strLine.end());
        section.push_back('\0');
    }
    section.push_back('\0');
    section.push_back('\0');
    return WritePrivateProfileSectionA(WININIT_SECTION, section.data(), strIni.c_str()) != FALSE;
}
