#include "framework/winsupport.h"

#include "wizard/installingpage.h"

#include "res/resource.h"
#include "wizard/wizarddialog.h"

CInstallingPage::CInstallingPage()
    : CWizardPage(IDD_INSTALLING)
{
}

void CInstallingPage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_TITLE, m_wndTitle);
}

BOOL CInstallingPage::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    SetTitleFont(m_wndTitle);
    ShowLargePictureOnLargeFonts(m_bmpLarge, IDB_INSTALLING_LARGE);
    return TRUE;
}

void CInstallingPage::OnSetActive()
{
    RunInstall();
}

// The button states of the install sequence: nothing leads back from this
// page and nothing cancels it, Finish is the way out. It installs nothing:
// copying the payload, the registry entries and the uninstall data are
// not part of this program.
void CInstallingPage::RunInstall()
{
    m_pWizard->EnableBack(FALSE);
    m_pWizard->EnableNext(FALSE);
    m_pWizard->EnableFinish(FALSE);
    m_pWizard->GetDlgItem(IDCANCEL).EnableWindow(FALSE);
    m_pWizard->EnableFinish(TRUE);
}
