// Folder paths checked as full paths below a drive's root, and paths shortened for messages.
#include "core/folderpath.h"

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

std::string CompactPath(const std::string& strPath, std::size_t nMax)
{
    const std::string ELLIPSIS = "...";
    if (strPath.size() <= nMax)
        return strPath;
    const std::size_t nNameEnd = !strPath.empty() && strPath.back() == '\\' ? strPath.size() - 1
                                                                             : strPath.size();
    const std::size_t nTail = nNameEnd == 0 ? std::string::npos
                                            : strPath.rfind('\\', nNameEnd - 1);
    if (nTail != std::string::npos && nTail > 0 &&
        strPath.size() - nTail + ELLIPSIS.size() < nMax) {
        const std::size_t nRoom = nMax - ELLIPSIS.size() - (strPath.size() - nTail);
        const std::size_t nHead = strPath.rfind('\\', nRoom - 1);
        if (nHead != std::string::npos && nHead < nTail)
            return strPath.substr(0, nHead + 1) + ELLIPSIS + strPath.substr(nTail);
    }
    return strPath.substr(0, nMax - ELLIPSIS.size()) + ELLIPSIS;
}
