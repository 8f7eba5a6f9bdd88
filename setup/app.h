#ifndef SETUP_APP_H
#define SETUP_APP_H

#include "framework/winapp.h"

// The setup program: runs one installer and ends.
class CSetupApp : public CWinApp {
public:
    // Runs the installer under a guard that reports framework exceptions;
    // always FALSE, so the program ends afterwards.
    BOOL InitInstance() override;
    // Uninitialises COM.
    int ExitInstance() override;
};

#endif
