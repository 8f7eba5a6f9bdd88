// Text between Unicode and the ANSI code page, refusing characters the code page lacks.
#include "framework/winsupport.h"

#include "framework/ansitext.h"

#include <vector>

bool FitsAnsiCodePage(const wchar_t* pszText)
{
    BOOL bMissing = FALSE;
    return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, pszText, -1, nullptr, 0, nullptr,
                               &bMissing) > 0 &&
           !bMissing;
}

std::string ToAnsiExactly(const wchar_t* pszText, char chMissing)
{
    const char szMissing[] = {chMissing, '\0'};
    const int nSize =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, pszText, -1, nullptr, 0, szMissing, nullptr);
    if (nSize <= 0)
        return std::string();
    std::vector<char> text(static_cast<std::size_t>(nSize));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, pszText, -1, text.data(), nSize, szMissing,
                        nullptr);
    return std::string(text.data());
}
