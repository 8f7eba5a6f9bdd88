// Shell shortcuts (.lnk) written through the shell's link object.
#include "framework/winsupport.h"

#include "engine/shortcut.h"

#include <objbase.h>
#include <shlobj.h>

#include "core/setupinfo.h"

namespace {

// Releases a COM interface when it goes out of scope.
template <typename Interface>
class CComRelease {
public:
    explicit CComRelease(Interface* p) : m_p(p) {}
    ~CComRelease() { m_p->Release(); }
    CComRelease(const CComRelease&) = delete;
    CComRelease& operator=(const CComRelease&) = delete;

private:
    Interface* m_p;
};

} // namespace

BOOL SaveShellLink(const CSetupShortcut& shortcut)
{
    IShellLinkA* pLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&pLink))))
        return FALSE;
    const CComRelease<IShellLinkA> linkRelease(pLink);
    IPersistFile* pFile = nullptr;
    if (FAILED(pLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pFile))))
        return FALSE;
    const CComRelease<IPersistFile> fileRelease(pFile);

    WCHAR wszLinkPath[MAX_PATH];
    // A path that does not fit is not saved under a cut name.
    if (MultiByteToWideChar(CP_ACP, 0, shortcut.GetLinkPath(), -1, wszLinkPath, MAX_PATH) == 0)
        return FALSE;
    pLink->SetPath(shortcut.GetTarget());
    pLink->SetWorkingDirectory(shortcut.GetWorkingDir());
    pLink->SetIconLocation(shortcut.GetIconFile(), shortcut.GetIconIndex());
    pLink->SetDescription(shortcut.GetDescription());
    pLink->SetArguments(shortcut.GetArguments());
    pLink->SetHotkey(shortcut.GetHotkey());
    pLink->SetShowCmd(shortcut.GetShowCmd());
    return SUCCEEDED(pFile->Save(wszLinkPath, TRUE));
}

BOOL CreateShortcutIn(const CString& strFolder, CSetupShortcut& shortcut)
{
    shortcut.SetLinkPath(strFolder + shortcut.GetLinkPath());
    const BOOL bResult = SaveShellLink(shortcut);
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, static_cast<LPCSTR>(strFolder), nullptr);
    return bResult;
}
