// The welcome page: greeting and licence agreement.
#include "framework/winsupport.h"

#include "wizard/welcomepage.h"

#include "res/resource.h"
#include "wizard/wizarddialog.h"

CWelcomePage::CWelcomePage()
    : CWizardPage(IDD_WELCOME)
{
}

void CWelcomePage::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_TITLE, m_wndTitle);
    DDX_Text(pDX, IDC_LICENCE, m_strLicense);
}

BOOL CWelcomePage::OnInitDialog()
{
    CWizardPage::OnInitDialog();
    SetTitleFont(m_wndTitle);
    CheckRadioButton(IDC_ACCEPT, IDC_DECLINE, IDC_DECLINE);
    ShowLargePictureOnLargeFonts(m_bmpLarge, IDB_WELCOME_LARGE);
    return TRUE;
}

void CWelcomePage::OnSetActive()
{
    m_pWizard->EnableNext(FALSE);
    // The licence is read from its first line, with nothing selected.
    CWnd licence = GetDlgItem(IDC_LICENCE);
    licence.SendMessage(EM_SETSEL, 0, 0);
    licence.SendMessage(EM_SCROLLCARET);
}

BOOL CWelcomePage::OnCommand(UINT nID, UINT nNotifyCode)
{
    if ((nID == IDC_ACCEPT || nID == IDC_DECLINE) && nNotifyCode == BN_CLICKED) {
        OnAgreementChoice();
        return TRUE;
    }
    return CWizardPage::OnCommand(nID, nNotifyCode);
}

void CWelcomePage::OnAgreementChoice()
{
    m_pWizard->EnableNext(IsDlgButtonChecked(IDC_ACCEPT) == BST_CHECKED);
}
