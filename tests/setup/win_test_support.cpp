#include "win_test_support.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "core/setupinfo.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/sha256.h"
#include "wizard_robot.h"

namespace {

// The test programs drive dialogs from a second thread (the robot, the
// message-box driver). Wine was seen to hang now and then when the first
// dialog loaded the common controls while such a thread ran; setup.exe
// has one thread then. So the tests map them before main, with one thread.
const struct CommonControlsAtStart {
    CommonControlsAtStart() { InitCommonControls(); }
} g_commonControlsAtStart;

} // namespace

const std::string TEST_PAYLOAD("Kronvik payload test bytes\r\n\x00\x01\x02\xff end", 36);

namespace {

const WORD PACKAGE_LANGUAGE = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);

std::string Environment(const char* pszName)
{
    char szValue[MAX_PATH] = "";
    const DWORD n = GetEnvironmentVariableA(pszName, szValue, sizeof szValue);
    return n < sizeof szValue ? std::string(szValue, n) : std::string();
}

} // namespace

TestFolder::TestFolder(const char* pszPrefix)
{
    char szCurrent[MAX_PATH] = "";
    GetCurrentDirectoryA(sizeof szCurrent, szCurrent);
    for (unsigned n = GetTickCount() % 100000;; ++n) {
        m_strPath = std::string(szCurrent) + "\\" + pszPrefix + "-" + std::to_string(n);
        if (CreateDirectoryA(m_strPath.c_str(), nullptr))
            break;
    }
}

TestFolder::~TestFolder()
{
    for (const std::string& strName : Files())
        DeleteFileA(File(strName.c_str()).c_str());
    RemoveDirectoryA(m_strPath.c_str());
}

std::vector<std::string> TestFolder::Files() const
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    const CScopedFindHandle hFind(FindFirstFileA((m_strPath + "\\*").c_str(), &data));
    if (!hFind)
        return names;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(data.cFileName);
    } while (FindNextFileA(hFind.Get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> TestFolder::Entries() const
{
    return FolderEntries(m_strPath);
}

std::vector<std::string> FolderEntries(const std::string& strFolder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    const CScopedFindHandle hFind(FindFirstFileA((strFolder + "\\*").c_str(), &data));
    if (!hFind)
        return names;
    do {
        const std::string strName = data.cFileName;
        if (strName != "." && strName != "..")
            names.push_back(strName);
    } while (FindNextFileA(hFind.Get(), &data));
    std::sort(names.begin(), names.end());
    return names;
}

TempPathOverride::TempPathOverride(const std::string& strFolder)
    : m_strOldTmp(Environment("TMP")), m_strOldTemp(Environment("TEMP"))
{
    SetEnvironmentVariableA("TMP", strFolder.c_str());
    SetEnvironmentVariableA("TEMP", strFolder.c_str());
}

TempPathOverride::~TempPathOverride()
{
    SetEnvironmentVariableA("TMP", m_strOldTmp.c_str());
    SetEnvironmentVariableA("TEMP", m_strOldTemp.c_str());
}

std::string ReadFileBytes(const std::string& strPath)
{
    std::ifstream file(strPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream file(strPath, std::ios::binary | std::ios::trunc);
    file.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

bool FileExists(const std::string& strPath)
{
    return GetFileAttributesA(strPath.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadModuleResource(const std::string& strModule, const char* pszType, const char* pszName,
                        std::string& strBytes)
{
    const CScopedModule hModule(
        LoadLibraryExA(strModule.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
    if (!hModule)
        return false;
    HRSRC hInfo = FindResourceExA(hModule.Get(), pszType, pszName, PACKAGE_LANGUAGE);
    HGLOBAL hData = hInfo ? LoadResource(hModule.Get(), hInfo) : nullptr;
    const char* pData = hData ? static_cast<const char*>(LockResource(hData)) : nullptr;
    if (!pData)
        return false;
    strBytes.assign(pData, SizeofResource(hModule.Get(), hInfo));
    return true;
}

namespace {

// One resource of a module, its type and name as text or as "#number".
struct ModuleResource {
    std::string strType;
    std::string strName;
    WORD wLanguage;
    std::string strBytes;
};

std::string ResourceId(LPCSTR psz)
{
    return IS_INTRESOURCE(psz) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(psz))
                               : std::string(psz);
}

LPCSTR ResourceIdArgument(const std::string& str)
{
    return str[0] == '#' ? MAKEINTRESOURCEA(std::stoul(str.substr(1))) : str.c_str();
}

struct Collector {
    HMODULE hModule;
    std::vector<ModuleResource> resources;
};

BOOL CALLBACK CollectLanguage(HMODULE hModule, LPCSTR pszType, LPCSTR pszName, WORD wLanguage,
                              LONG_PTR lParam)
{
    Collector* pCollector = reinterpret_cast<Collector*>(lParam);
    HRSRC hInfo = FindResourceExA(hModule, pszType, pszName, wLanguage);
    HGLOBAL hData = hInfo ? LoadResource(hModule, hInfo) : nullptr;
    const char* pData = hData ? static_cast<const char*>(LockResource(hData)) : nullptr;
    pCollector->resources.push_back({ResourceId(pszType), ResourceId(pszName), wLanguage,
                                     pData ? std::string(pData, SizeofResource(hModule, hInfo))
                                           : std::string()});
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE hModule, LPCSTR pszType, LPSTR pszName, LONG_PTR lParam)
{
    return EnumResourceLanguagesA(hModule, pszType, pszName, &CollectLanguage, lParam);
}

BOOL CALLBACK CollectType(HMODULE hModule, LPSTR pszType, LONG_PTR lParam)
{
    return EnumResourceNamesA(hModule, pszType, &CollectName, lParam);
}

} // namespace

// Wine's UpdateResource does not delete when existing resources are kept,
// so the module's resources are written anew, all of them but those of
// size 0, which Wine refuses to write.
bool UpdateModuleResource(const std::string& strModule, const char* pszType, const char* pszName,
                          const std::string* pBytes)
{
    Collector collector{nullptr, {}};
    {
        const CScopedModule hModule(
            LoadLibraryExA(strModule.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
        if (!hModule)
            return false;
        EnumResourceTypesA(hModule.Get(), &CollectType, reinterpret_cast<LONG_PTR>(&collector));
    }
    std::vector<ModuleResource> resources;
    bool bFound = false;
    for (ModuleResource& resource : collector.resources) {
        const bool bTarget = resource.strType == pszType && resource.strName == pszName &&
                             resource.wLanguage == PACKAGE_LANGUAGE;
        bFound = bFound || bTarget;
        if (!bTarget && !resource.strBytes.empty())
            resources.push_back(resource);
        else if (pBytes)
            resources.push_back({resource.strType, resource.strName, resource.wLanguage, *pBytes});
    }
    if (!bFound && pBytes)
        resources.push_back({pszType, pszName, PACKAGE_LANGUAGE, *pBytes});
    if (!bFound && !pBytes)
        return false;

    HANDLE hUpdate = BeginUpdateResourceA(strModule.c_str(), TRUE);
    if (!hUpdate)
        return false;
    bool bUpdated = true;
    for (ModuleResource& resource : resources)
        bUpdated = bUpdated && UpdateResourceA(hUpdate, ResourceIdArgument(resource.strType),
                                               ResourceIdArgument(resource.strName),
                                               resource.wLanguage, &resource.strBytes[0],
                                               static_cast<DWORD>(resource.strBytes.size()));
    return EndUpdateResourceA(hUpdate, bUpdated ? FALSE : TRUE) && bUpdated;
}

std::vector<DWORD> ChildProcesses(DWORD dwProcessId)
{
    std::vector<DWORD> children;
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return children;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL b = Process32First(hSnapshot, &entry); b; b = Process32Next(hSnapshot, &entry))
        if (entry.th32ParentProcessID == dwProcessId && entry.th32ProcessID != dwProcessId)
            children.push_back(entry.th32ProcessID);
    CloseHandle(hSnapshot);
    return children;
}

std::vector<DWORD> ProcessAndChildren(DWORD dwProcessId, bool bChildrenToo)
{
    std::vector<DWORD> ids{dwProcessId};
    if (bChildrenToo)
        for (const DWORD dwChild : ChildProcesses(dwProcessId))
            ids.push_back(dwChild);
    return ids;
}

std::string ThisModulePath()
{
    char szPath[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    return szPath;
}

const char SETUP_EXE[] = "C:\\tests\\setup.exe";
const char DISPLAY_NAME[] = "Kronvik Internet Time Synchronizer for Windows 2.3";
const char PUBLISHER[] = "Kronvik Project Contributors";
const char UNINSTALL_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                             "Kronvik Internet Time Synchronizer for Windows 2.3";
const char APP_PATHS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\kronvik.exe";
const char SHARED_DLLS_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char PRODUCT_KEY[] = "Software\\Kronvik Project Contributors\\Kronvik";
const char RUN_KEY[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char SESSION_MANAGER_KEY[] = "System\\CurrentControlSet\\Control\\Session Manager";

const Payload PAYLOAD[8] = {
    {"kronvik.exe", "KRONVIK.EXE", false},
    {"kronvik.hlp", "KRONVIK.HLP", false},
    {"kronvik.cnt", "KRONVIK.CNT", false},
    {"servers.txt", "SERVERS.TXT", false},
    {"kronvik.dll", "KRONVIK.DLL", false},
    {"HandLong.bmp.sample", "HANDLONG.BMP.SAMPLE", false},
    {"HandShort.bmp.sample", "HANDSHORT.BMP.SAMPLE", false},
    {"zkuninstall.exe", "ZKUNINSTALL.EXE", true},
};

std::string SystemDir()
{
    char szPath[MAX_PATH] = "";
    GetSystemDirectoryA(szPath, sizeof szPath);
    return std::string(szPath) + "\\";
}

std::string SpecialFolder(int csidl)
{
    char szPath[MAX_PATH] = "";
    SHGetSpecialFolderPathA(nullptr, szPath, csidl, FALSE);
    return std::string(szPath) + "\\";
}

bool ReadString(HKEY hRoot, const char* pszKey, const char* pszName, std::string& strValue)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    char szData[1024] = "";
    DWORD dwType = 0;
    DWORD dwSize = sizeof szData - 1;
    const LONG lResult = RegQueryValueExA(hKey, pszName, nullptr, &dwType,
                                          reinterpret_cast<BYTE*>(szData), &dwSize);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || dwType != REG_SZ)
        return false;
    strValue = szData;
    return true;
}

std::string StringValue(HKEY hRoot, const char* pszKey, const char* pszName)
{
    std::string strValue;
    EXPECT_TRUE(ReadString(hRoot, pszKey, pszName, strValue)) << pszKey << " " << pszName;
    return strValue;
}

bool ReadDword(HKEY hRoot, const char* pszKey, const char* pszName, DWORD& dwValue)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    DWORD dwType = 0;
    DWORD dwSize = sizeof dwValue;
    const LONG lResult = RegQueryValueExA(hKey, pszName, nullptr, &dwType,
                                          reinterpret_cast<BYTE*>(&dwValue), &dwSize);
    RegCloseKey(hKey);
    return lResult == ERROR_SUCCESS && dwType == REG_DWORD;
}

DWORD DwordValue(HKEY hRoot, const char* pszKey, const char* pszName)
{
    DWORD dwValue = 0xDEADBEEF;
    EXPECT_TRUE(ReadDword(hRoot, pszKey, pszName, dwValue)) << pszKey << " " << pszName;
    return dwValue;
}

std::string MissingDriveRoot()
{
    const DWORD dwDrives = GetLogicalDrives();
    for (char ch = 'Y'; ch >= 'D'; --ch) {
        const std::string strRoot = std::string(1, ch) + ":\\";
        if (!(dwDrives & (1u << (ch - 'A'))) && GetDriveTypeA(strRoot.c_str()) == DRIVE_NO_ROOT_DIR)
            return strRoot;
    }
    return std::string();
}

bool KeyExists(HKEY hRoot, const char* pszKey)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, pszKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    RegCloseKey(hKey);
    return true;
}

// The strings of a REG_MULTI_SZ value; empty when it is missing.
// The renames waiting for the next start, each source followed by its
// target; an empty target deletes the source.
std::vector<std::string> PendingRenames()
{
    std::vector<std::string> strings;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, 0, KEY_READ, &hKey) !=
        ERROR_SUCCESS)
        return strings;
    std::string strData(8192, '\0');
    DWORD dwSize = static_cast<DWORD>(strData.size());
    DWORD dwType = 0;
    const LONG lResult = RegQueryValueExA(hKey, "PendingFileRenameOperations", nullptr, &dwType,
                                          reinterpret_cast<BYTE*>(&strData[0]), &dwSize);
    RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || dwType != REG_MULTI_SZ)
        return strings;
    strData.resize(dwSize);
    const auto next = [&](std::size_t& nPos) {
        const std::size_t nEnd = std::min(strData.find('\0', nPos), strData.size());
        std::string strOne = strData.substr(nPos, nEnd - nPos);
        nPos = nEnd + 1;
        return strOne;
    };
    // An empty source is the end of the list.
    for (std::size_t nPos = 0; nPos < strData.size() && strData[nPos];) {
        strings.push_back(next(nPos));
        strings.push_back(nPos < strData.size() ? next(nPos) : std::string());
    }
    return strings;
}



Link LoadLink(const std::string& strPath)
{
    Link link;
    IShellLinkA* pLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&pLink))))
        return link;
    IPersistFile* pFile = nullptr;
    if (SUCCEEDED(pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile)))) {
        WCHAR wszPath[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, strPath.c_str(), -1, wszPath, MAX_PATH);
        if (SUCCEEDED(pFile->Load(wszPath, STGM_READ))) {
            char sz[MAX_PATH] = "";
            link.bLoaded = true;
            pLink->GetPath(sz, MAX_PATH, nullptr, 0);
            link.strTarget = sz;
            pLink->GetWorkingDirectory(sz, MAX_PATH);
            link.strWorkingDir = sz;
            pLink->GetArguments(sz, MAX_PATH);
            link.strArguments = sz;
            pLink->GetDescription(sz, MAX_PATH);
            link.strDescription = sz;
            pLink->GetIconLocation(sz, MAX_PATH, &link.nIconIndex);
            link.strIconFile = sz;
        }
        pFile->Release();
    }
    pLink->Release();
    return link;
}

UINT IconCount(const std::string& strPath)
{
    return ExtractIconExA(strPath.c_str(), -1, nullptr, nullptr, 0);
}

namespace {

// A setup-information file read or written by the program's own
// serialisation; false when that fails.
bool SerializeSetupInfoFile(const std::string& strPath, CSetupInfo& info, bool bStore)
{
    try {
        CFile file;
        const UINT nMode = bStore ? CFile::modeCreate | CFile::modeWrite | CFile::typeBinary
                                  : CFile::modeRead | CFile::typeBinary;
        if (!file.Open(strPath.c_str(), nMode))
            return false;
        CArchive archive(&file, bStore ? CArchive::store : CArchive::load,
                         CArchive::defaultBufferSize);
        info.Serialize(archive);
        archive.Close();
        file.Close();
        return true;
    } catch (const CException&) {
        return false;
    }
}

} // namespace

bool LoadSetupInfo(const std::string& strPath, CSetupInfo& info)
{
    return SerializeSetupInfoFile(strPath, info, false);
}

bool StoreSetupInfo(const std::string& strPath, CSetupInfo& info)
{
    return SerializeSetupInfoFile(strPath, info, true);
}


// Every payload file at its place with the payload's bytes.
void ExpectPayloadInstalled(const std::string& strFolder)
{
    for (const Payload& p : PAYLOAD) {
        SCOPED_TRACE(p.pszFile);
        std::string strBytes;
        ASSERT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", p.pszResource, strBytes));
        const std::string strPath = (p.bSystemDir ? SystemDir() : strFolder) + p.pszFile;
        EXPECT_EQ(ReadFileBytes(strPath), strBytes);
    }
}


std::string PayloadBytes(const char* pszResource)
{
    std::string strBytes;
    EXPECT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", pszResource, strBytes)) << pszResource;
    return strBytes;
}


FileHolder::FileHolder(const std::string& strPath)
    : m_hFile(CreateFileA(strPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr))
{
}


void ExpectReplacementScheduled(const std::string& strDest, const std::string& strSource,
                                const std::string& strFolder)
{
    OSVERSIONINFOA osvi{};
    osvi.dwOSVersionInfoSize = sizeof osvi;
    GetVersionExA(&osvi);
    if (osvi.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        const std::vector<std::string> pending = PendingRenames();
        // The last pairs are this run's; earlier runs of the session went before.
        std::vector<std::string> expected{"\\??\\" + strSource, "!\\??\\" + strDest};
        if (!strFolder.empty())
            expected.insert(expected.end(), {"\\??\\" + strFolder, ""});
        ASSERT_GE(pending.size(), expected.size());
        const std::vector<std::string> last(pending.end() - expected.size(), pending.end());
        EXPECT_EQ(last, expected);
        return;
    }
    char szShortDest[MAX_PATH] = "";
    char szShortSource[MAX_PATH] = "";
    ASSERT_NE(GetShortPathNameA(strDest.c_str(), szShortDest, MAX_PATH), 0u);
    ASSERT_NE(GetShortPathNameA(strSource.c_str(), szShortSource, MAX_PATH), 0u);
    CharLowerA(szShortDest);
    CharLowerA(szShortSource);
    char szWindows[MAX_PATH] = "";
    GetWindowsDirectoryA(szWindows, MAX_PATH);
    const std::string strIni = std::string(szWindows) + "\\WININIT.INI";
    char szValue[MAX_PATH] = "";
    GetPrivateProfileStringA("rename", szShortDest, "", szValue, MAX_PATH, strIni.c_str());
    EXPECT_EQ(std::string(szValue), szShortSource) << "key " << szShortDest;
    // WININIT.INI deletes no folder: none is scheduled there.
    GetPrivateProfileStringA("rename", "NUL", "", szValue, MAX_PATH, strIni.c_str());
    EXPECT_EQ(std::string(szValue), "");
}


namespace {

const char SNAPSHOT_FOLDER[] = "C:\\tests\\";

} // namespace

void ListFiles(const std::string& strFolder, std::vector<std::string>& lines)
{
    WIN32_FIND_DATAA data;
    const HANDLE hFind = FindFirstFileA((strFolder + "*").c_str(), &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string strName = data.cFileName;
        if (strName == "." || strName == "..")
            continue;
        const std::string strPath = strFolder + strName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (strPath + "\\" == SNAPSHOT_FOLDER)
                continue;
            lines.push_back(strPath + "\\");
            ListFiles(strPath + "\\", lines);
        } else {
            lines.push_back(strPath + " " + std::to_string(data.nFileSizeLow));
        }
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
}

namespace {

// regedit's export (UTF-16) as "[key] line" for every line, sorted.
std::vector<std::string> ExportRegistry(const char* pszRoot)
{
    const std::string strFile = std::string(SNAPSHOT_FOLDER) + "export.reg";
    DeleteFileA(strFile.c_str());
    std::string strCommand = "regedit.exe /E " + strFile + " " + pszRoot;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<std::string> lines;
    if (!CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi))
        return lines;
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    const std::string strBytes = ReadFileBytes(strFile);
    std::string strLine;
    std::string strKey;
    // Narrowed by dropping the high bytes: enough to tell lines apart.
    for (std::size_t i = 2; i + 1 < strBytes.size(); i += 2) {
        const char ch = strBytes[i];
        if (ch == '\r')
            continue;
        if (ch != '\n') {
            strLine += ch;
            continue;
        }
        if (!strLine.empty() && strLine[0] == '[')
            strKey = strLine;
        else if (!strLine.empty())
            lines.push_back(strKey + " " + strLine);
        strLine.clear();
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What Wine itself rewrites at every start of the prefix, left out: the
// display driver's keys (a new GUID and the start time each time) and the
// host's fonts it registers (values naming files outside the prefix).
const char* const WINE_OWN[] = {
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video\\",
    "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Class\\"
    "{4D36E968-E325-11CE-BFC1-08002BE10318}\\",
    "=\"\\\\??\\\\unix\\\\",
};

bool IsWineOwn(const std::string& strLine)
{
    for (const char* pszMarker : WINE_OWN)
        if (strLine.find(pszMarker) != std::string::npos)
            return true;
    return false;
}

} // namespace

std::vector<std::string> Snapshot()
{
    std::vector<std::string> lines;
    ListFiles("C:\\", lines);
    for (const char* pszRoot : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"})
        for (const std::string& strLine : ExportRegistry(pszRoot))
            if (!IsWineOwn(strLine))
                lines.push_back(std::string(pszRoot) + " " + strLine);
    std::sort(lines.begin(), lines.end());
    return lines;
}

void StoreLines(const std::string& strPath, const std::vector<std::string>& lines)
{
    std::string strBytes;
    for (const std::string& strLine : lines)
        strBytes += strLine + "\n";
    WriteFileBytes(strPath, strBytes);
}

std::vector<std::string> LoadLines(const std::string& strPath)
{
    std::vector<std::string> lines;
    const std::string strBytes = ReadFileBytes(strPath);
    std::size_t nStart = 0;
    for (std::size_t nEnd; (nEnd = strBytes.find('\n', nStart)) != std::string::npos;
         nStart = nEnd + 1)
        lines.push_back(strBytes.substr(nStart, nEnd - nStart));
    return lines;
}

void ExpectPrefixAsBefore(const std::string& strBeforePath)
{
    const std::vector<std::string> before = LoadLines(strBeforePath);
    const auto exported = [&](const char* pszRoot) {
        return std::any_of(before.begin(), before.end(), [&](const std::string& strLine) {
            return strLine.rfind(std::string(pszRoot) + " [", 0) == 0;
        });
    };
    ASSERT_TRUE(exported("HKEY_LOCAL_MACHINE") && exported("HKEY_CURRENT_USER"))
        << "the first run took no snapshot of the registry";
    const std::vector<std::string> after = Snapshot();
    std::vector<std::string> gone;
    std::vector<std::string> added;
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::back_inserter(gone));
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(added));
    EXPECT_EQ(gone, std::vector<std::string>{});
    EXPECT_EQ(added, std::vector<std::string>{});
}



SplitRenames SplitUninstallerCopy(const std::vector<std::string>& pending)
{
    SplitRenames split;
    char szTemp[MAX_PATH] = "";
    GetTempPathA(sizeof szTemp, szTemp);
    const std::string strPrefix = std::string("\\??\\") + szTemp + "Setup-";
    const std::size_t nFolder = strPrefix.size() + 16;
    for (std::size_t i = 0; i + 1 < pending.size(); i += 2) {
        const std::string& strSource = pending[i];
        if (strSource.compare(0, strPrefix.size(), strPrefix) != 0 || strSource.size() < nFolder) {
            split.others.insert(split.others.end(), {strSource, pending[i + 1]});
            continue;
        }
        EXPECT_EQ(pending[i + 1], "") << strSource << " is deleted";
        split.copy.push_back(strSource.size() == nFolder ? std::string("(folder)")
                                                         : strSource.substr(nFolder + 1));
    }
    return split;
}

UninstallRun RunUninstallCommand(std::string strCommand, const std::vector<int>& answers)
{
    UninstallRun run;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, &strCommand[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &si, &pi)) {
        ADD_FAILURE() << "cannot start " << strCommand;
        return run;
    }
    // The registered program hands the work to a copy of itself.
    WizardRobot robot(pi.dwProcessId, true);
    for (const int nAnswer : answers) {
        const WizardRobot::Box box = robot.WaitForBox();
        if (!box.hWnd)
            break;
        run.boxes.push_back(box.strText);
        robot.Answer(box, nAnswer);
    }
    if (WaitForSingleObject(pi.hProcess, 15000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the uninstaller did not end: " << strCommand;
        TerminateProcess(pi.hProcess, 0xFFFFFFFF);
    }
    GetExitCodeProcess(pi.hProcess, &run.dwExitCode);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return run;
}


// What FreshInstallOfTheShippedPackage checks after the files: the
// registry, the shortcuts and the uninstall data of the shipped package
// installed to strFolder with its shortcuts in strShortcuts.
void ExpectShippedPackageAt(const std::string& strFolder, const std::string& strShortcuts)
{
    // App Paths, SharedDLLs, the uninstall list.
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, APP_PATHS_KEY, ""), strFolder + "kronvik.exe");
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, APP_PATHS_KEY, "Path"), strFolder);
    const std::string strUninstaller = SystemDir() + "zkuninstall.exe";
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, SHARED_DLLS_KEY, strUninstaller.c_str()), 1u);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayName"), DISPLAY_NAME);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallString"),
              "\"" + strUninstaller + "\" \"" + strFolder + "uninstall.dat\"");
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "VersionMajor"), 2u);
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "VersionMinor"), 3u);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "Publisher"), PUBLISHER);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "InstallLocation"), strFolder);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "HelpLink").rfind("https://", 0), 0u);
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayVersion"), "2.3");
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "DisplayIcon"),
              strFolder + "kronvik.exe,0");
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "QuietUninstallString"),
              "\"" + strUninstaller + "\" /S \"" + strFolder + "uninstall.dat\"");
    std::size_t nPayloadBytes = 0;
    for (const Payload& p : PAYLOAD) {
        std::string strBytes;
        EXPECT_TRUE(ReadModuleResource(SETUP_EXE, "FILES", p.pszResource, strBytes));
        nPayloadBytes += strBytes.size();
    }
    ASSERT_GT(nPayloadBytes % 1024, 0u) << "the rounding up is not seen";
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "EstimatedSize"),
              (nPayloadBytes + 1023) / 1024);
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "NoModify"), 1u);
    EXPECT_EQ(DwordValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "NoRepair"), 1u);
    const std::string strData = ReadFileBytes(strFolder + "uninstall.dat");
    EXPECT_EQ(StringValue(HKEY_LOCAL_MACHINE, UNINSTALL_KEY, "UninstallDataSHA256"),
              Sha256Hex(strData.data(), strData.size()));

    // The package-wide entries: the product keys with an empty default
    // value; the entries for the uninstaller only are not written.
    for (const HKEY hRoot : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        std::string strDefault = "not read";
        EXPECT_TRUE(ReadString(hRoot, PRODUCT_KEY, "", strDefault));
        EXPECT_EQ(strDefault, "");
    }
    std::string strRun;
    EXPECT_FALSE(ReadString(HKEY_CURRENT_USER, RUN_KEY, "Kronvik", strRun));

    // The two shortcuts.
    // The help file holds no icon; its shortcut shows the program's.
    const struct {
        const char* pszLink;
        const char* pszFile;
        const char* pszDescription;
    } links[] = {
        {"Kronvik Internet Time Synchronizer for Windows 2.3.lnk", "kronvik.exe",
         "Kronvik Internet Time Synchronizer for Windows"},
        {"Kronvik Internet Time Synchronizer for Windows 2.3 Help.lnk", "kronvik.hlp",
         "Kronvik Internet Time Synchronizer for Windows Help"},
    };
    const std::string strIconFile = strFolder + "kronvik.exe";
    EXPECT_GT(IconCount(strIconFile), 0u);
    EXPECT_EQ(IconCount(strFolder + "kronvik.hlp"), 0u);
    for (const auto& l : links) {
        SCOPED_TRACE(l.pszLink);
        const Link link = LoadLink(strShortcuts + l.pszLink);
        ASSERT_TRUE(link.bLoaded);
        EXPECT_EQ(link.strTarget, strFolder + l.pszFile);
        EXPECT_EQ(link.strWorkingDir, strFolder);
        EXPECT_EQ(link.strIconFile, strIconFile);
        EXPECT_EQ(link.nIconIndex, 0);
        EXPECT_EQ(link.strArguments, "");
        EXPECT_EQ(link.strDescription, l.pszDescription);
    }

    // The uninstall data, read back with the setup-information reader.
    CSetupInfo info;
    ASSERT_TRUE(LoadSetupInfo(strFolder + "uninstall.dat", info));
    EXPECT_EQ(info.GetSchema(), 2);
    EXPECT_EQ(std::string(info.GetProductName()), "Kronvik Internet Time Synchronizer for Windows");
    EXPECT_EQ(std::string(info.GetInstallLocation()), strFolder);
    EXPECT_EQ(std::string(info.GetShortcutFolder()), strShortcuts);
    EXPECT_EQ(info.GetInstallShortcuts(), 1);
    ASSERT_EQ(info.GetFileCount(), 12u);
    EXPECT_EQ(info.GetRegEntryCount(), 5u);
    for (DWORD i = 0; i < info.GetFileCount(); ++i) {
        const CSetupFile& file = info.GetFile(i);
        const std::string strName(file.GetFileName());
        SCOPED_TRACE(strName);
        const bool bSystem = strName == "zkuninstall.exe";
        const std::string strFileFolder = bSystem ? SystemDir() : strFolder;
        EXPECT_EQ(std::string(file.GetFolder()), strFileFolder);
        EXPECT_EQ(std::string(file.GetShortcut().GetTarget()), strFileFolder + strName);
        EXPECT_EQ(std::string(file.GetShortcut().GetIconFile()),
                  strFileFolder + (strName == "kronvik.hlp" ? "kronvik.exe" : strName));
        EXPECT_EQ(std::string(file.GetShortcut().GetWorkingDir()), strFileFolder);
        if (file.GetFlags() & FF_SHORTCUT) {
            EXPECT_EQ(std::string(file.GetShortcut().GetLinkPath()).rfind(strShortcuts, 0), 0u);
        } else {
            EXPECT_EQ(std::string(file.GetShortcut().GetLinkPath()), "");
        }
    }
    EXPECT_EQ(std::string(info.GetFile(0).GetRegEntry(0).GetValueData()),
              "@INSTALLLOCATION /background")
        << "a file without FF_REGISTRY keeps its entries as packaged";
}
