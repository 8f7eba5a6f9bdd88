#ifndef SETUP_WIZARD_MESSAGEBOXES_H
#define SETUP_WIZARD_MESSAGEBOXES_H

#include "framework/winsupport.h"

#include "engine/messages.h"

class CInstallSession;
class CProgressSink;

// The engine's messages as setup's message boxes: each by its string
// number and with its buttons and icon (one table in messageboxes.cpp). A
// path or file name is shortened so that the box stays well inside the
// screen. The wizard's pages and the unattended run answer through it.
class CMessageBoxes : public CMessageSink {
public:
    BOOL Ask(SetupMessage message, LPCSTR pszInsert = nullptr) override;
    void Tell(SetupMessage message, LPCSTR pszInsert = nullptr) override;

private:
    static int Show(SetupMessage message, LPCSTR pszInsert);
};

// The install sequence on the sink given (null for none) with its messages
// in boxes: the engine's InstallAndReport with a CMessageBoxes.
int InstallAndReport(CInstallSession& session, CProgressSink* pSink);

#endif
