// DLLs planted beside setup.exe and zkuninstall.exe: each program is
// started from a folder of its own that holds a marker DLL under every
// name below, with Wine told to prefer such native DLLs for that program.
// What the programs map from their folder must be no more than what a
// minimal message-box program maps there, which is Wine's own start-up. The marker DLL, the minimal program and the two
// programs lie beside this test (C:\tests).
//
// Wine has no KnownDLLs: a DLL that the import table names is taken from the
// program's folder when it is preferred native, where Windows always maps
// the system's, and so are the KnownDLLs that Wine's builtin ones import.
// Those names (KnownDLLs, see setup_win_imports) stay builtin for the
// program that imports them.
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "win_msgbox_driver.h"
#include "win_test_support.h"

namespace {

const char* const PLANTED[] = {
    "version",  "comctl32", "shell32", "ole32",  "oleaut32", "shlwapi",  "comdlg32", "imm32",
    "uxtheme",  "msimg32",  "riched20", "winmm", "dwmapi",   "setupapi", "userenv",
};

std::string Lower(std::string str)
{
    for (char& ch : str)
        ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
    return str;
}

// Tells Wine to prefer a DLL of the program's folder for every planted
// name but those in the import table (Wine's per-program overrides, read
// when the program starts).
bool PreferNative(const char* pszProgram, const std::set<std::string>& imported)
{
    const std::string strKey =
        std::string("Software\\Wine\\AppDefaults\\") + pszProgram + "\\DllOverrides";
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &hKey, nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot write " << strKey;
        return false;
    }
    bool bOk = true;
    for (const char* pszName : PLANTED) {
        static const char NATIVE_FIRST[] = "native,builtin";
        static const char BUILTIN[] = "builtin";
        const char* pszOrder = imported.count(pszName) ? BUILTIN : NATIVE_FIRST;
        bOk = bOk && RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszOrder),
                                    static_cast<DWORD>(strlen(pszOrder) + 1)) == ERROR_SUCCESS;
    }
    RegCloseKey(hKey);
    EXPECT_TRUE(bOk) << strKey;
    return bOk;
}

struct PlantedRun {
    std::set<std::string> mapped; // base names without ".dll", lower case
    std::vector<AnsweredBox> boxes;
    DWORD dwExitCode = 1;
};

// Starts a copy of C:\tests\pszProgram from a new folder full of planted
// DLLs (its current folder too), answers its boxes and collects the names
// the marker DLL wrote.
PlantedRun RunPlanted(const char* pszProgram, const std::string& strArguments, int nAnswer,
                      const std::set<std::string>& imported = {})
{
    PlantedRun run;
    if (!PreferNative(pszProgram, imported))
        return run;
    TestFolder folder("planted");
    const std::string strExe = folder.File(pszProgram);
    EXPECT_TRUE(CopyFileA((std::string("C:\\tests\\") + pszProgram).c_str(), strExe.c_str(), FALSE));
    for (const char* pszName : PLANTED)
        EXPECT_TRUE(CopyFileA("C:\\tests\\win_planted_marker.dll",
                              folder.File((std::string(pszName) + ".dll").c_str()).c_str(), FALSE))
            << pszName;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string strCommand = "\"" + strExe + "\" " + strArguments;
    if (!CreateProcessA(strExe.c_str(), &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.Path().c_str(), &si, &pi)) {
        ADD_FAILURE() << "cannot start " << strCommand;
        return run;
    }
    const CScopedKernelHandle hProcess(pi.hProcess);
    const CScopedKernelHandle hThread(pi.hThread);
    {
        // zkuninstall.exe shows its boxes from a copy of itself.
        MessageBoxDriver driver({nAnswer}, pi.dwProcessId, true);
        EXPECT_EQ(WaitForSingleObject(hProcess.Get(), 30000), WAIT_OBJECT_0);
        run.boxes = driver.Boxes();
    }
    GetExitCodeProcess(hProcess.Get(), &run.dwExitCode);
    std::istringstream log(FileExists(folder.File("planted.log")) ? ReadFileBytes(folder.File("planted.log"))
                                                                  : std::string());
    for (std::string strLine; std::getline(log, strLine);) {
        strLine = Lower(strLine.substr(0, strLine.find('\r')));
        const std::string strName = strLine.substr(strLine.rfind('\\') + 1);
        run.mapped.insert(strName.substr(0, strName.rfind('.')));
    }
    return run;
}

std::string Names(const std::set<std::string>& names)
{
    std::string str;
    for (const std::string& strName : names)
        str += strName + " ";
    return str.empty() ? "(none)" : str;
}

TEST(Planting, ProgramsMapNoPlantedDllBeyondWineStartUp)
{
    const PlantedRun baseline = RunPlanted("win_minimal_box.exe", "", IDOK);
    ASSERT_EQ(baseline.boxes.size(), 1u);
    std::cout << "minimal program maps from its folder: " << Names(baseline.mapped) << "\n";

    // Proof that the setting works: a bare-name load of a planted DLL
    // shows up in the marker file.
    const PlantedRun control = RunPlanted("win_minimal_box.exe", "winmm.dll", IDOK);
    ASSERT_EQ(baseline.mapped.count("winmm"), 0u);
    ASSERT_EQ(control.mapped.count("winmm"), 1u)
        << "a planted DLL loaded by its bare name must be seen: " << Names(control.mapped);

    struct Case {
        const char* pszProgram;
        const char* pszArguments;
        int nAnswer;
        const char* pszTextStart; // of the one box the run shows
        // Planted KnownDLLs in the import table, and shlwapi, which Wine's
        // shell32 imports.
        std::set<std::string> imported;
    };
    const Case cases[] = {
        // Message 1 answered No: nothing is installed.
        {"setup.exe", "", IDNO, "This will install Kronvik", {"shell32", "ole32", "shlwapi"}},
        {"zkuninstall.exe", "C:\\tests\\no-such-uninstall.dat", IDOK,
         "The uninstall data file \"C:\\tests\\no-such-uninstall.dat\" cannot be read.",
         {"shell32", "shlwapi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszProgram);
        const PlantedRun run = RunPlanted(c.pszProgram, c.pszArguments, c.nAnswer, c.imported);
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].strText.substr(0, strlen(c.pszTextStart)), c.pszTextStart);
        std::set<std::string> beyond;
        std::set_difference(run.mapped.begin(), run.mapped.end(), baseline.mapped.begin(),
                            baseline.mapped.end(), std::inserter(beyond, beyond.end()));
        EXPECT_TRUE(beyond.empty()) << "mapped from the program's folder: " << Names(beyond);
    }
}

} // namespace
