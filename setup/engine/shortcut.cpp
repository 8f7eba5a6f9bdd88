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

BOOL CShellLinkWriter::CreateFrom(const CSetupShortcut& shortcut)
{
    m_bDirty = TRUE;
    m_strLinkPath = shortcut.GetLinkPath();
    m_strTarget = shortcut.GetTarget();
    m_strWorkingDir = shortcut.GetWorkingDir();
    m_strDescription = shortcut.GetDescription();
    m_strIconFile = shortcut.GetIconFile();
    m_strArguments = shortcut.GetArguments();
    m_nIconIndex = shortcut.GetIconIndex();
    m_wHotkey = shortcut.GetHotkey();
    m_nShowCmd = shortcut.GetShowCmd();
    return Save();
}

BOOL CShellLinkWriter::Save()
{
    if (!m_bDirty)
        return TRUE;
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
    if (MultiByteToWideChar(CP_ACP, 0, m_strLinkPath, -1, wszLinkPath, MAX_PATH) == 0)
        return FALSE;
    pLink->SetPath(m_strTarget);
    pLink->SetWorkingDirectory(m_strWorkingDir);
    pLink->SetIconLocation(m_strIconFile, m_nIconIndex);
    pLink->SetDescription(m_strDescription);
    pLink->SetArguments(m_strArguments);
    pLink->SetHotkey(m_wHotkey);
    pLink->SetShowCmd(m_nShowCmd);
    if (FAILED(pFile->Save(wszLinkPath, TRUE)))
        return FALSE;
    m_bDirty = FALSE;
    return TRUE;
}

BOOL CreateShortcutIn(const CString& strFolder, CSetupShortcut& shortcut)
{
    shortcut.SetLinkPath(strFolder + shortcut.GetLinkPath());
    CShellLinkWriter writer;
    const BOOL bResult = writer.CreateFrom(shortcut);
    SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, static_cast<LPCSTR>(strFolder), nullptr);
    return bResult;
}
