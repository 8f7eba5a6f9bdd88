#include "framework/winsupport.h"

#include "wizard/installingpage.h"

#include "engine/sequence.h"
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

// The whole installation, inside the Next command that showed the page.
void CInstallingPage::RunInstall()
{
    CWnd progress = GetDlgItem(IDC_PROGRESS);
    CWnd status = GetDlgItem(IDC_STATUS);
    RunInstallSequence(*m_pInstaller, *m_pWizard, progress, status);
}
