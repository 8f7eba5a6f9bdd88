// Kronvik's uninstaller, the uninstall command of the product's entry in the
// list of installed programs:
//   zkuninstall.exe [/S] <path of uninstall.dat>   (the path quoted or not)
// It removes what setup recorded in the uninstall data and nothing else.
// Exit codes, those of setup (contract.h): 0 removed completely, 1 no data
// file named or an unknown option, 2 the user said No (nothing removed),
// 4 the data file is missing, unreadable, damaged, not the one whose digest
// setup recorded in the product's entry, names an unsafe path or anything
// the product cannot own (nothing removed), or something could not be
// removed, 5 removed, with files in use left for the next restart.
// A running program cannot delete its own file, and this one is to go with
// the product: it hands the work to a copy of itself in a private folder,
// waits for its exit code and ends with it; the copy removes the original
// once it has ended.
#include "framework/winsupport.h"

#include <string>
#include <vector>

#include "core/cmdline.h"
#include "core/contract.h"
#include "core/setupinfo.h"
#include "framework/cstring.h"
#include "framework/syslib.h"
#include "uninstaller/datafile.h"
#include "uninstaller/pathnames.h"
#include "uninstaller/privatecopy.h"
#include "uninstaller/removal.h"

namespace {

const char ERROR_TITLE[] = "Uninstall";

int Fail(const std::string& strText, int nExitCode)
{
    MessageBoxA(nullptr, strText.c_str(), ERROR_TITLE, MB_OK | MB_ICONSTOP);
    return nExitCode;
}

int Uninstall(const char* pszCmdLine, RunningOriginal& original)
{
    const UninstallOptions cmd = ParseUninstallCommandLine(pszCmdLine);
    const std::string strDamaged = "The uninstall data file \"" + cmd.strDataPath +
                                   "\" is damaged or of another version. Nothing was removed.";
    if (cmd.bUnknownOption)
        return Fail(std::string("Unknown option. Nothing was removed.\n\n") + UNINSTALL_USAGE,
                    EXIT_USAGE);
    if (cmd.strDataPath.empty())
        return Fail(std::string("No uninstall data file was given. Nothing was removed.\n\n") +
                        UNINSTALL_USAGE,
                    EXIT_USAGE);
    CSetupInfo info;
    std::vector<CString> created;
    std::string strFileDigest;
    switch (ReadUninstallData(cmd.strDataPath, info, created, strFileDigest)) {
    case DataFileRead::Read:
        break;
    case DataFileRead::Unreadable:
        return Fail("The uninstall data file \"" + cmd.strDataPath +
                        "\" cannot be read. Nothing was removed.",
                    EXIT_FAILED);
    case DataFileRead::Damaged:
        return Fail(strDamaged, EXIT_FAILED);
    }
    std::string strDigest;
    HKEY hListRoot = HKEY_LOCAL_MACHINE;
    const std::string strEntry = FindUninstallEntry(cmd.strDataPath, strDigest, hListRoot);
    if (strEntry.empty() || strDigest.empty() || !EqualNoCase(strDigest, strFileDigest))
        return Fail("The uninstall data file \"" + cmd.strDataPath +
                        "\" was not written by setup for a product in the list of installed "
                        "programs. Nothing was removed.",
                    EXIT_FAILED);
    const std::string strUnsafe = FindUnsafePath(info);
    if (!strUnsafe.empty())
        return Fail("The uninstall data file names a path that is not a full path below a "
                    "drive's root: \"" + strUnsafe + "\". Nothing was removed.",
                    EXIT_FAILED);
    if (!FindForeignEntry(info, hListRoot == HKEY_CURRENT_USER).empty() || !FindForeignFolder(info, created).empty())
        return Fail(strDamaged, EXIT_FAILED);

    const std::string strProduct(info.GetProductName());
    const std::string strDisplay = strProduct + " " + std::string(info.GetVersionText());
    if (!cmd.bSilent &&
        MessageBoxA(nullptr,
                    ("Do you want to completely remove " + strDisplay +
                     " and all of its components?").c_str(),
                    strProduct.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return EXIT_DECLINED;

    CUninstaller uninstaller(info, created, strEntry, hListRoot, cmd.strDataPath, original);
    uninstaller.Run();
    if (!uninstaller.Left().empty()) {
        std::string strText = strDisplay + " could not be removed completely. Left in place:";
        for (const std::string& strItem : uninstaller.Left())
            strText += "\n" + strItem;
        MessageBoxA(nullptr, strText.c_str(), strProduct.c_str(), MB_OK | MB_ICONWARNING);
        return EXIT_FAILED;
    }
    if (!cmd.bSilent)
        MessageBoxA(nullptr,
                    uninstaller.RestartNeeded()
                        ? (strDisplay + " was removed. Restart Windows to complete the removal "
                                        "of the files in use.").c_str()
                        : (strDisplay + " was removed completely.").c_str(),
                    strProduct.c_str(), MB_OK | MB_ICONINFORMATION);
    return uninstaller.RestartNeeded() ? EXIT_RESTART_NEEDED : EXIT_REMOVED;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR pszCmdLine, int)
{
    AfxRestrictDllSearch();
    const char* pszArguments = pszCmdLine;
    CopyOrigin origin;
    if (!TakeCopyOrigin(pszArguments, origin)) {
        // Usage errors are told here; no copy is made for them.
        const UninstallOptions cmd = ParseUninstallCommandLine(pszArguments);
        int nExitCode = EXIT_FAILED;
        if (!cmd.bUnknownOption && !cmd.strDataPath.empty() &&
            RunPrivateCopy(pszArguments, nExitCode))
            return nExitCode;
        RunningOriginal none;
        return Uninstall(pszArguments, none);
    }
    const int nExitCode = Uninstall(pszArguments, origin.original);
    FinishAsCopy(origin, nExitCode);
    return nExitCode;
}
