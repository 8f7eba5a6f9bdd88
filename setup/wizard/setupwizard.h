#ifndef SETUP_WIZARD_SETUPWIZARD_H
#define SETUP_WIZARD_SETUPWIZARD_H

#include "wizard/wizarddialog.h"

// The setup's wizard frame: template 161 with no parent window, pages
// placed on its placeholder control 1011.
class CSetupWizard : public CWizardDialog {
public:
    CSetupWizard();

protected:
    BOOL OnInitDialog() override;
};

#endif
