#ifndef SETUP_WIZARD_PROGRESSWINDOW_H
#define SETUP_WIZARD_PROGRESSWINDOW_H

#include "framework/dialog.h"

// The small window of /SILENT: the Installing page's progress bar and
// status line, no buttons. The install sequence runs on the thread that
// made it without reading its queue, so it is painted before it starts.
class CProgressWindow : public CDialog {
public:
    CProgressWindow();

    // Creates, shows and paints the window; FALSE when it cannot be made.
    BOOL Open();
};

#endif
