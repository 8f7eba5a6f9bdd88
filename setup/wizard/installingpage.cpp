// The Installing page: the install runs as soon as it is shown.
#include "framework/winsupport.h"

#include "wizard/installingpage.h"

#include "res/resource.h"
#include "wizard/messageboxes.h"
#include "wizard/progresscontrols.h"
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

BOOL CInstallingPage::OnCreatePage()
{
    m_pWizard->EnableBack(FALSE);
    m_pWizard->EnableNext(FALSE);
    m_pWizard->EnableFinish(FALSE);
    m_pWizard->GetDlgItem(IDCANCEL).EnableWindow(FALSE);
    return TRUE;
}

void CInstallingPage::OnSetActive()
{
    RunInstall();
}

// The whole installation, inside the Next command that showed the page,
// with every button of the frame off; then Finish is the way out.
void CInstallingPage::RunInstall()
{
    CProgressControls controls(*this);
    m_nInstallResult = InstallAndReport(*m_pSession, &controls);
    m_pWizard->EnableFinish(TRUE);
}
