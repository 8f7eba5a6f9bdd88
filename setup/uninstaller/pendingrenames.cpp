// Moves and deletions waiting for the next start, as the uninstaller schedules and cancels them.
#include "framework/winsupport.h"

#include "uninstaller/pendingrenames.h"

#include <vector>

#include "framework/security.h"
#include "framework/wininit.h"
#include "uninstaller/pathnames.h"

namespace {

// The system's list of moves at the next start (NT family): pairs of
// source and target, "\??\" before each path, "!" before a target that is
// replaced, an empty target for a deletion; an empty source ends it.
const wchar_t SESSION_MANAGER_KEY[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t PENDING_RENAMES_VALUE[] = L"PendingFileRenameOperations";

std::wstring Widen(const std::string& str)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, str.c_str(), -1, nullptr, 0);
    std::vector<wchar_t> wide(static_cast<std::size_t>(n > 0 ? n : 1));
    if (n <= 0 || MultiByteToWideChar(CP_ACP, 0, str.c_str(), -1, wide.data(), n) <= 0)
        return std::wstring();
    return std::wstring(wide.data());
}

// The path a list entry names, without its "!" and "\??\".
std::wstring PendingPath(std::wstring str)
{
    if (!str.empty() && str[0] == L'!')
        str.erase(0, 1);
    if (str.compare(0, 4, L"\\??\\") == 0)
        str.erase(0, 4);
    return str;
}

// The replacements of strPath waiting in WININIT.INI.
void CancelWininitReplacements(const std::string& strPath)
{
    char szShort[MAX_PATH] = "";
    if (!GetShortPathNameA(strPath.c_str(), szShort, sizeof szShort) || WininitPath().empty())
        return;
    std::vector<std::string> kept;
    bool bChanged = false;
    for (const std::string& strLine : ReadWininitRenames()) {
        const std::size_t nEquals = strLine.find('=');
        if (nEquals != std::string::npos && EqualNoCase(strLine.substr(0, nEquals), szShort)) {
            DeleteFileA(strLine.substr(nEquals + 1).c_str());
            bChanged = true;
            continue;
        }
        kept.push_back(strLine);
    }
    if (bChanged)
        WriteWininitRenames(kept);
}

} // namespace

bool ScheduleDeletion(const std::string& strPath)
{
    if (AfxIsWindowsNT())
        return MoveFileExA(strPath.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
    char szShort[MAX_PATH] = "";
    if (!GetShortPathNameA(strPath.c_str(), szShort, sizeof szShort) || WininitPath().empty())
        return false;
    std::vector<std::string> lines = ReadWininitRenames();
    lines.push_back(std::string("NUL=") + szShort);
    return WriteWininitRenames(lines) != FALSE;
}

void CancelPendingReplacements(const std::string& strPath)
{
    if (!AfxIsWindowsNT()) {
        CancelWininitReplacements(strPath);
        return;
    }
    const std::wstring strWide = Widen(strPath);
    HKEY hKey = nullptr;
    if (strWide.empty() || RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, 0,
                                         KEY_QUERY_VALUE | KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
        return;
    DWORD dwType = 0;
    DWORD cbData = 0;
    if (RegQueryValueExW(hKey, PENDING_RENAMES_VALUE, nullptr, &dwType, nullptr, &cbData) !=
            ERROR_SUCCESS ||
        dwType != REG_MULTI_SZ) {
        RegCloseKey(hKey);
        return;
    }
    std::vector<wchar_t> data(cbData / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(hKey, PENDING_RENAMES_VALUE, nullptr, &dwType,
                         reinterpret_cast<BYTE*>(data.data()), &cbData) != ERROR_SUCCESS) {
        RegCloseKey(hKey);
        return;
    }
    const std::size_t nChars = cbData / sizeof(wchar_t);
    std::vector<std::wstring> kept;
    bool bChanged = false;
    for (std::size_t nPos = 0; nPos < nChars && data[nPos];) {
        const std::wstring strSource(&data[nPos]);
        nPos += strSource.size() + 1;
        const std::wstring strTarget(nPos < nChars ? &data[nPos] : L"");
        nPos += strTarget.size() + 1;
        const std::wstring strTo = PendingPath(strTarget);
        if (!strTo.empty() && CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, strTo.c_str(), -1,
                                             strWide.c_str(), -1) == CSTR_EQUAL) {
            const std::wstring strFrom = PendingPath(strSource);
            SetFileAttributesW(strFrom.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(strFrom.c_str());
            bChanged = true;
            continue;
        }
        kept.push_back(strSource);
        kept.push_back(strTarget);
    }
    if (bChanged) {
        std::wstring strList;
        for (const std::wstring& str : kept)
            strList += str + L'\0';
        strList += L'\0';
        if (kept.empty())
            RegDeleteValueW(hKey, PENDING_RENAMES_VALUE);
        else
            RegSetValueExW(hKey, PENDING_RENAMES_VALUE, 0, REG_MULTI_SZ,
                           reinterpret_cast<const BYTE*>(strList.data()),
                           static_cast<DWORD>(strList.size() * sizeof(wchar_t)));
    }
    RegCloseKey(hKey);
}
