#include "win_test_support.h"

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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

std::string ThisModulePath()
{
    char szPath[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, szPath, sizeof szPath);
    return szPath;
}
