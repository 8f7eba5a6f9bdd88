#ifndef SETUP_APP_APP_H
#define SETUP_APP_APP_H

#include "core/cmdline.h"
#include "core/contract.h"
#include "engine/installlog.h"
#include "framework/winapp.h"

// The setup program: reads its command line, runs one installer and ends
// with the installer's exit code.
class CSetupApp : public CWinApp {
public:
    // Refuses a bad command line with the usage (exit code 1; the /LOG it
    // names, where it can be read and opened, tells why), else runs the
    // installer under a guard that reports framework exceptions; always
    // FALSE, so the program ends afterwards.
    BOOL InitInstance() override;
    // Uninitialises COM; the result is the run's exit code.
    int ExitInstance() override;
    // Under /VERYSILENT or /SUPPRESSMSGBOXES a box is not shown and takes
    // its default answer; every box goes into the log with its answer.
    int DoMessageBox(LPCSTR pszText, UINT nType, UINT nIDPrompt) override;

private:
    // The log's last lines: the outcome and the exit code.
    void WriteOutcome() const;

    SetupOptions m_options;
    CInstallLog m_log;
    int m_nExitCode = EXIT_FAILED;
};

#endif
