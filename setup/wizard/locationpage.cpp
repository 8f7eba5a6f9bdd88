// The location page: install folder and shortcut folder, checked on Next.
#include "framework/winsupport.h"

#include "wizard/locationpage.h"

#include <shlobj.h>

#include <vector>

#include "core/installscope.h"
#include "core/macros.h"
#include "engine/scope.h"
#include "engine/session.h"
#include "engine/target.h"
#include "framework/ansitext.h"
#include "framework/winmsgbox.h"
#include "res/resource.h"
#include "wizard/directorydialog.h"
#include "wizard/messageboxes.h"
#include "wizard/wizarddialog.h"

namespace {

const char INSTALL_FOLDER_PROMPT[] = "Please select the root directory for \\";
const char SHORTCUT_FOLDER_PROMPT[] = "Please select the folder for the program shortcut(s).";

// Whether the box's text survives the ANSI code page setup works in. The
// 95 family keeps no Unicode text: there the ANSI text is all there is.
bool TextFitsCodePage(HWND hWnd)
{
    const int nLength = GetWindowTextLengthW(hWnd);
    // An empty box ends here too: it has nothing to convert and counts as fitting.
    if (nLength <= 0)
        return true;
    // The length leaves out the terminating zero, hence the extra element.
    std::vector<wchar_t> text(static_cast<std::size_t>(nLength) + 1);
    if (GetWindowTextW(hWnd, text.data(), nLength + 1) == 0)
        return true;
    return FitsAnsiCodePage(text.data());
}

} // namespace

CLocationPage::CLocationPage()
    : CWizardPage(IDD_LOCATION)
{
}

void CLocationPage::Propose(const InstallTarget& target)
{
    m_strInstallFolder = target.strInstallFolder;
    // Remembered only when the proposed folder does not fit the code page. OnWizardNext compares
    // the box with it to see whether the user has changed the text; an empty string means there is
    // nothing to compare.
    m_strFolderNotAnsi = target.bFolderFitsCodePage ? CString() : target.strInstallFolder;
    m_strShortcutFolder = target.strShortcutFolder;
    m_bInstallShortcuts = target.bInstallShortcuts ? 1 : 0;
}

void CLocationPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_TITLE, m_wndTitle);
    DDX_Control(pDX, IDC_SCOPE, m_wndScope);
    DDX_Text(pDX, IDC_INSTALL_FOLDER, m_strInstallFolder);
    DDX_Text(pDX, IDC_SHORTCUT_FOLDER, m_strShortcutFolder);
    DDX_Check(pDX, IDC_INSTALL_SHORTCUTS, m_bInstallShortcuts);
}

BOOL CLocationPage::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    SetTitleFont(m_wndTitle);
    m_wndScope.SetWindowText(ScopeDescription(m_pSession->GetScope()));
    EnableShortcutFolder();

    ShowLargePictureOnLargeFonts(m_bmpLarge, IDB_LOCATION_LARGE);
    return TRUE;
}

void CLocationPage::OnSetActive()
{
    m_pWizard->EnableBack(TRUE);
}

BOOL CLocationPage::OnCommand(UINT nID, UINT nNotifyCode)
{
    if (nNotifyCode == BN_CLICKED) {
        switch (nID) {
        case IDC_INSTALL_SHORTCUTS:
            OnInstallShortcuts();
            return TRUE;
        case IDC_BROWSE_INSTALL:
            OnBrowseInstallFolder();
            return TRUE;
        case IDC_BROWSE_SHORTCUT:
            OnBrowseShortcutFolder();
            return TRUE;
        default:
            break;
        }
    }
    return CWizardPage::OnCommand(nID, nNotifyCode);
}

void CLocationPage::OnInstallShortcuts()
{
    // The new check state must be in m_bInstallShortcuts before EnableShortcutFolder reads it.
    UpdateData(TRUE);
    EnableShortcutFolder();
}

void CLocationPage::EnableShortcutFolder()
{
    GetDlgItem(IDC_SHORTCUT_FOLDER).EnableWindow(m_bInstallShortcuts != 0);
    GetDlgItem(IDC_BROWSE_SHORTCUT).EnableWindow(m_bInstallShortcuts != 0);
}

void CLocationPage::OnBrowseInstallFolder()
{
    const CString strFolderName = m_pSession->GetSetupInfo().GetFolderName();
    CDirectoryDialog browser;
    BOOL bNotAnsi = FALSE;
    CString strChosen = m_strInstallFolder;
    if (!browser.BrowseForFolder(strChosen, INSTALL_FOLDER_PROMPT + strFolderName, 0,
                                 &bNotAnsi)) {
        if (bNotAnsi)
            AfxMessageBox(IDS_SELECT_LOCATION, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The user picks the parent; the product's own folder goes below it.
    EnsureTrailingBackslash(strChosen);
    strChosen += strFolderName;
    EnsureTrailingBackslash(strChosen);
    if (!AcceptBrowsedFolder(strChosen))
        return;
    m_strInstallFolder = strChosen;
    GetDlgItem(IDC_INSTALL_FOLDER).SetWindowText(m_strInstallFolder);
}

BOOL CLocationPage::AcceptBrowsedFolder(const CString& strFolder)
{
    if (FolderFitsScope(std::string(strFolder), m_pSession->GetScope(), UserOwnFolders()))
        return TRUE;
    AfxMessageBox(IDS_SELECT_LOCATION, MB_OK | MB_ICONINFORMATION);
    return FALSE;
}

void CLocationPage::OnBrowseShortcutFolder()
{
    CDirectoryDialog browser;
    BOOL bNotAnsi = FALSE;
    if (!browser.BrowseForFolder(m_strShortcutFolder, SHORTCUT_FOLDER_PROMPT, CSIDL_STARTMENU,
                                 &bNotAnsi)) {
        if (bNotAnsi)
            AfxMessageBox(IDS_SELECT_SHORTCUT_LOCATION, MB_OK | MB_ICONINFORMATION);
        return;
    }
    EnsureTrailingBackslash(m_strShortcutFolder);
    GetDlgItem(IDC_SHORTCUT_FOLDER).SetWindowText(m_strShortcutFolder);
}

int CLocationPage::OnWizardNext()
{
    UpdateData(TRUE);
    // A /DIR folder the code page could not hold shows as its near name
    // until the user changes it.
    if (!TextFitsCodePage(GetDlgItem(IDC_INSTALL_FOLDER).GetSafeHwnd()) ||
        (!m_strFolderNotAnsi.IsEmpty() && m_strInstallFolder == m_strFolderNotAnsi)) {
        AfxMessageBox(IDS_SELECT_LOCATION, MB_OK | MB_ICONINFORMATION);
        return -1;
    }
    InstallTarget target;
    target.strInstallFolder = m_strInstallFolder;
    target.strShortcutFolder = m_strShortcutFolder;
    target.bInstallShortcuts = m_bInstallShortcuts;
    CMessageBoxes boxes;
    const TargetVerdict verdict = AcceptTarget(*m_pSession, target, boxes);
    m_strInstallFolder = target.strInstallFolder;
    m_strShortcutFolder = target.strShortcutFolder;
    return verdict == TARGET_ACCEPTED ? 0 : -1;
}
