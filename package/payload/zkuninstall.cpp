// Kronvik's stand-in uninstaller, the uninstall command of the product's
// entry in the list of installed programs. Given the path of the uninstall
// data file, it tells whether setup left readable uninstall data there.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

const WORD UNINSTALL_DATA_SCHEMA = 2;

// Reads the schema number at the start of the data file; 0 if none.
WORD ReadSchema(const char* pszPath)
{
    std::FILE* pFile = std::fopen(pszPath, "rb");
    if (!pFile)
        return 0;
    unsigned char bytes[2] = {0, 0};
    const size_t nRead = std::fread(bytes, 1, sizeof bytes, pFile);
    std::fclose(pFile);
    return nRead == sizeof bytes ? static_cast<WORD>(bytes[0] | (bytes[1] << 8)) : 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR pszCmdLine, int)
{
    char szPath[MAX_PATH] = "";
    std::snprintf(szPath, sizeof szPath, "%s", pszCmdLine);
    const size_t nLength = std::strlen(szPath);
    if (nLength >= 2 && szPath[0] == '"' && szPath[nLength - 1] == '"') {
        std::memmove(szPath, szPath + 1, nLength - 2);
        szPath[nLength - 2] = '\0';
    }
    const bool bFound = szPath[0] && ReadSchema(szPath) == UNINSTALL_DATA_SCHEMA;
    MessageBoxA(nullptr,
                bFound ? "The uninstall data of Kronvik was found."
                       : "No uninstall data of Kronvik was found.",
                "Kronvik Uninstall", MB_OK | (bFound ? MB_ICONINFORMATION : MB_ICONSTOP));
    return bFound ? 0 : 1;
}
