// The command lines of setup (the program name skipped, the switches of an unattended install)
// and of the uninstaller, with their usage texts.
#include "core/cmdline.h"

#include <cstring>

#include "core/contract.h"
#include "core/folderpath.h"

namespace {

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// One argument: blanks inside quotation marks belong to it, the marks
// themselves go. FALSE for a quotation mark left open.
bool NextArgument(const char*& psz, std::string& strArgument)
{
    strArgument.clear();
    bool bQuoted = false;
    for (; *psz && (bQuoted || !IsBlank(*psz)); ++psz) {
        if (*psz == '"')
            bQuoted = !bQuoted;
        else
            strArgument += *psz;
    }
    return !bQuoted;
}

bool SameName(const std::string& strA, const char* pszB)
{
    if (strA.size() != std::strlen(pszB))
        return false;
    for (std::size_t i = 0; i < strA.size(); ++i) {
        char ch = strA[i];
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
        if (ch != pszB[i])
            return false;
    }
    return true;
}

// "X:\..." or "\\server\share...": an unattended install never depends on
// the current folder it was started in.
bool IsFullPath(const std::string& str)
{
    const bool bDrive = str.size() >= 3 &&
                        ((str[0] >= 'A' && str[0] <= 'Z') || (str[0] >= 'a' && str[0] <= 'z')) &&
                        str[1] == ':' && str[2] == '\\';
    const bool bUnc = str.size() >= 3 && str[0] == '\\' && str[1] == '\\' && str[2] != '\\';
    return bDrive || bUnc;
}

// The install folder as the uninstaller will take it: below a drive's
// root, with no "." or ".." in it, else the product could not be removed.
bool IsInstallFolder(const std::string& str)
{
    return IsFolderBelowDriveRoot(!str.empty() && str.back() == '\\' ? str : str + "\\");
}

// The options, from a table: a flag sets its member, a value option
// (written /NAME=value) fills its string once its check accepts it, else
// the refusal names what it needs.
struct Option {
    const char* pszName;
    bool SetupOptions::*pbFlag;
    std::string SetupOptions::*pstrValue;
    bool (*pfnAccepts)(const std::string& strValue);
    const char* pszNeeds;
};

const Option OPTIONS[] = {
    {"SILENT", &SetupOptions::bSilent, nullptr, nullptr, nullptr},
    {"VERYSILENT", &SetupOptions::bVerySilent, nullptr, nullptr, nullptr},
    {"SUPPRESSMSGBOXES", &SetupOptions::bSuppressMsgBoxes, nullptr, nullptr, nullptr},
    {"NORESTART", &SetupOptions::bNoRestart, nullptr, nullptr, nullptr},
    {"NOSHORTCUTS", &SetupOptions::bNoShortcuts, nullptr, nullptr, nullptr},
    {"ALLUSERS", &SetupOptions::bAllUsers, nullptr, nullptr, nullptr},
    {"CURRENTUSER", &SetupOptions::bCurrentUser, nullptr, nullptr, nullptr},
    {"?", &SetupOptions::bHelp, nullptr, nullptr, nullptr},
    {"HELP", &SetupOptions::bHelp, nullptr, nullptr, nullptr},
    {"DIR", nullptr, &SetupOptions::strDir, &IsInstallFolder, "a folder below a drive's root"},
    {"LOG", nullptr, &SetupOptions::strLog, &IsFullPath, "a full path"},
};

// FALSE with strError set when the argument is not an option of the table
// written the way it takes.
bool ApplyArgument(const std::string& strArgument, SetupOptions& options, std::string& strError)
{
    if (strArgument.size() < 2 || strArgument[0] != '/') {
        strError = "Unknown option: " + strArgument;
        return false;
    }
    const std::size_t nEquals = strArgument.find('=');
    const std::string strName = strArgument.substr(1, nEquals == std::string::npos
                                                          ? std::string::npos
                                                          : nEquals - 1);
    for (const Option& option : OPTIONS) {
        if (!SameName(strName, option.pszName))
            continue;
        if (option.pbFlag) {
            if (nEquals != std::string::npos) {
                strError = "The option takes no value: " + strArgument;
                return false;
            }
            options.*option.pbFlag = true;
            return true;
        }
        const std::string strValue =
            nEquals == std::string::npos ? std::string() : strArgument.substr(nEquals + 1);
        if (!option.pfnAccepts(strValue)) {
            strError = std::string("The option needs ") + option.pszNeeds + ": " + strArgument;
            return false;
        }
        options.*option.pstrValue = strValue;
        return true;
    }
    strError = "Unknown option: " + strArgument;
    return false;
}

} // namespace

// Lines of at most 47 characters: a message box of Wine breaks them past
// about 55 in its font.
const char SETUP_USAGE[] =
    "Usage: setup.exe [/SILENT | /VERYSILENT]\n"
    "    [/SUPPRESSMSGBOXES] [/NORESTART]\n"
    "    [/ALLUSERS | /CURRENTUSER]\n"
    "    [/DIR=\"folder\"] [/NOSHORTCUTS] [/LOG=\"file\"]\n\n"
    "/SILENT: shows only the installation's progress\n"
    "/VERYSILENT: shows nothing at all\n"
    "/SUPPRESSMSGBOXES: takes every default answer\n"
    "/NORESTART: never restarts Windows\n"
    "/DIR: the install folder, below a drive's root\n"
    "/NOSHORTCUTS: creates no shortcuts\n"
    "/ALLUSERS: installs for every user\n"
    "/CURRENTUSER: installs for you alone\n"
    "/LOG: writes a log of every step to the file\n"
    "/? or /HELP: shows this text\n\n"
    "Exit codes: 0 installed, 1 usage, 2 cancelled,\n"
    "3 refused by the system checks, 4 failed,\n"
    "5 installed, restart needed.";

const char UNINSTALL_USAGE[] = "Usage: zkuninstall.exe [/S] \"uninstall data file\"\n\n"
                               "/S\tremoves without asking and shows only errors.";

const char* SkipProgramName(const char* psz)
{
    if (*psz == '"') {
        const char* pszEnd = std::strchr(psz + 1, '"');
        psz = pszEnd ? pszEnd + 1 : psz + std::strlen(psz);
    } else {
        while (*psz && !IsBlank(*psz))
            ++psz;
    }
    while (IsBlank(*psz))
        ++psz;
    return psz;
}

bool ParseSetupCommandLine(const char* psz, SetupOptions& options, std::string& strError)
{
    strError.clear();
    std::string strArgument;
    while (*psz) {
        if (IsBlank(*psz)) {
            ++psz;
            continue;
        }
        const char* pszStart = psz;
        const bool bClosed = NextArgument(psz, strArgument);
        // Every argument is read, so that a silent switch after the bad
        // one still keeps the run silent.
        if (!bClosed) {
            if (strError.empty())
                strError = std::string("A quotation mark is not closed: ") + pszStart;
        } else {
            std::string strThisError;
            if (!ApplyArgument(strArgument, options, strThisError) && strError.empty())
                strError = strThisError;
        }
    }
    // One install cannot be for every user and for one alone.
    if (strError.empty() && options.bAllUsers && options.bCurrentUser)
        strError = "The options exclude each other: /ALLUSERS /CURRENTUSER";
    return strError.empty();
}

UninstallOptions ParseUninstallCommandLine(const char* psz)
{
    UninstallOptions options;
    while (IsBlank(*psz))
        ++psz;
    while (*psz == '/') {
        const char* pszEnd = psz;
        while (*pszEnd && !IsBlank(*pszEnd))
            ++pszEnd;
        if (SameName(std::string(psz, pszEnd), UNINSTALL_SILENT_SWITCH))
            options.bSilent = true;
        else
            options.bUnknownOption = true;
        psz = pszEnd;
        while (IsBlank(*psz))
            ++psz;
    }
    std::string str(psz);
    if (!str.empty() && str[0] == '"') {
        const std::size_t nEnd = str.find('"', 1);
        str = nEnd == std::string::npos ? std::string() : str.substr(1, nEnd - 1);
    }
    while (!str.empty() && IsBlank(str.back()))
        str.pop_back();
    options.strDataPath = str;
    return options;
}
