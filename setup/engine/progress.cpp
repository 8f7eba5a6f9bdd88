// The install sequence's progress, passed on to the sink the layer above provides.
#include "framework/winsupport.h"

#include "engine/progress.h"

void CProgress::Init()
{
    m_wPos = 0;
    if (m_pSink)
        m_pSink->ResetBar();
}

void CProgress::Step(WORD wCount)
{
    if (!m_pSink)
        return;
    const WORD wLeft = m_wPos < PROGRESS_END ? static_cast<WORD>(PROGRESS_END - m_wPos) : 0;
    const WORD wSteps = wCount < wLeft ? wCount : wLeft;
    for (WORD i = 0; i < wSteps; ++i) {
        m_pSink->StepBar();
        ++m_wPos;
    }
}

void CProgress::AdvanceTo(WORD wTarget)
{
    if (m_wPos < wTarget)
        Step(static_cast<WORD>(wTarget - m_wPos));
}

void CProgress::SetStatusText(LPCSTR pszText)
{
    if (m_pSink)
        m_pSink->ShowStatus(pszText);
}
