// The install's progress on a dialog's bar and status line.
#include "framework/winsupport.h"

#include "wizard/progresscontrols.h"

#include <commctrl.h>

#include "framework/busywait.h"
#include "res/resource.h"

namespace {

const DWORD STEP_PAUSE_MS = 50;

} // namespace

CProgressControls::CProgressControls(const CWnd& dialog)
    : m_bar(dialog.GetDlgItem(IDC_PROGRESS)), m_status(dialog.GetDlgItem(IDC_STATUS))
{
}

void CProgressControls::ResetBar()
{
    m_bar.SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_END));
    m_bar.SendMessage(PBM_SETSTEP, 1);
    m_bar.SendMessage(PBM_SETPOS, 0);
}

void CProgressControls::StepBar()
{
    m_bar.SendMessage(PBM_STEPIT);
    // The pauses keep the window painted and movable while it installs.
    AfxBusyWait(STEP_PAUSE_MS);
}

void CProgressControls::ShowStatus(LPCSTR pszText)
{
    m_status.SetWindowText(pszText);
}
