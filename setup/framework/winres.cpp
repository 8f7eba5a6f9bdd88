// Strings of the resource module, with %1 and %2 filled in.
#include "framework/winsupport.h"

#include "framework/winres.h"

#include <vector>

namespace {

HINSTANCE g_hResource = nullptr;

CString FormatWithInserts(UINT nIDS, LPCSTR psz1, LPCSTR psz2)
{
    const CString strTemplate = AfxLoadString(nIDS);
    // Always two inserts, so a %2 in a string meant for one insert reads
    // an empty text instead of whatever lies beyond the array.
    DWORD_PTR inserts[] = {reinterpret_cast<DWORD_PTR>(psz1 ? psz1 : ""),
                           reinterpret_cast<DWORD_PTR>(psz2 ? psz2 : "")};
    LPSTR pszResult = nullptr;
    const DWORD nLength = FormatMessageA(
        FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY | FORMAT_MESSAGE_ALLOCATE_BUFFER,
        static_cast<LPCSTR>(strTemplate), 0, 0, reinterpret_cast<LPSTR>(&pszResult), 0,
        reinterpret_cast<va_list*>(inserts));
    if (nLength == 0 || !pszResult)
        return strTemplate;
    CString strResult(pszResult, static_cast<int>(nLength));
    LocalFree(pszResult);
    // FormatMessage writes every line break as CR LF; give the text back
    // the LF line ends of the string table, as the unformatted texts have.
    if (strTemplate.Find('\r') < 0)
        strResult.Replace("\r\n", "\n");
    return strResult;
}

} // namespace

HINSTANCE AfxGetResourceHandle()
{
    return g_hResource ? g_hResource : GetModuleHandleA(nullptr);
}

void AfxSetResourceHandle(HINSTANCE hResource)
{
    g_hResource = hResource;
}

CString AfxLoadString(UINT nID)
{
    // A string table entry holds at most 4096 characters; grow until the
    // text fits with room to spare, since LoadString cuts silently.
    std::vector<char> buffer(256);
    for (;;) {
        const int nLength = LoadStringA(AfxGetResourceHandle(), nID, buffer.data(),
                                        static_cast<int>(buffer.size()));
        if (nLength <= 0)
            return CString();
        if (static_cast<std::size_t>(nLength) < buffer.size() - 1 || buffer.size() > 4096)
            return CString(buffer.data(), nLength);
        buffer.resize(buffer.size() * 2);
    }
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR psz1)
{
    rString = FormatWithInserts(nIDS, psz1, "");
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR psz1, LPCSTR psz2)
{
    rString = FormatWithInserts(nIDS, psz1, psz2);
}
