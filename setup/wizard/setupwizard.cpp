// The setup's wizard frame.
#include "framework/winsupport.h"

#include "wizard/setupwizard.h"

#include "res/resource.h"

CSetupWizard::CSetupWizard()
    : CWizardDialog(IDD_WIZARD, nullptr)
{
}

BOOL CSetupWizard::OnInitDialog()
{
    SetPageFrameId(IDC_PAGE_FRAME);
    return CWizardDialog::OnInitDialog();
}
