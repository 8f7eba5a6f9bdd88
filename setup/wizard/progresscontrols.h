#ifndef SETUP_WIZARD_PROGRESSCONTROLS_H
#define SETUP_WIZARD_PROGRESSCONTROLS_H

#include "framework/winsupport.h"

#include "engine/progress.h"
#include "framework/wnd.h"

// The install sequence's progress on a dialog's bar (IDC_PROGRESS) and
// status line (IDC_STATUS), as the Installing page and the window of
// /SILENT have them. Each step is followed by a pause of 50 ms, so that
// the walk takes at least 5 seconds and can be followed; the pauses handle
// the thread's messages but input (framework/busywait.h). The controls
// are not owned.
class CProgressControls : public CProgressSink {
public:
    explicit CProgressControls(const CWnd& dialog);

    // Range 0..PROGRESS_END, step 1, position 0.
    void ResetBar() override;
    void StepBar() override;
    void ShowStatus(LPCSTR pszText) override;

private:
    CWnd m_bar;
    CWnd m_status;
};

#endif
