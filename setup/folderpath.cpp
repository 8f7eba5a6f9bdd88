#include "folderpath.h"

bool IsFolderBelowDriveRoot(const std::string& str)
{
    const char chDrive = str.empty() ? '\0' : str[0];
    const bool bLetter = (chDrive >= 'A' && chDrive <= 'Z') || (chDrive >= 'a' && chDrive <= 'z');
    if (str.size() < 4 || !bLetter || str[1] != ':' || str[2] != '\\' || str.back() != '\\' ||
        str.find('/') != std::string::npos)
        return false;
    for (std::size_t nStart = 3; nStart < str.size();) {
        const std::size_t nEnd = str.find('\\', nStart);
        const std::string strPart = str.substr(nStart, nEnd - nStart);
        if (strPart.empty() || strPart == "." || strPart == ".." ||
            strPart.find(':') != std::string::npos)
            return false;
        nStart = nEnd + 1;
    }
    return true;
}
