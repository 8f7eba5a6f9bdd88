#ifndef SETUP_ENGINE_PROGRESS_H
#define SETUP_ENGINE_PROGRESS_H

#include "framework/winsupport.h"

// The end of the progress bar: the install sequence walks this many steps.
const WORD PROGRESS_END = 100;

// Where the install sequence shows how far it has come: a bar of
// PROGRESS_END steps and a status line. The engine calls it; the wizard's
// Installing page and the window of /SILENT show it.
class CProgressSink {
public:
    // The bar back at its start, ready for PROGRESS_END single steps.
    virtual void ResetBar() = 0;
    // One step further; the pace of the walk is the sink's.
    virtual void StepBar() = 0;
    virtual void ShowStatus(LPCSTR pszText) = 0;

protected:
    ~CProgressSink() = default;
};

// The install sequence's walk along the bar. Without a sink every call
// does nothing and the position stays where it is.
class CProgress {
public:
    // The sink shown from now on (not owned), or null for none.
    void Attach(CProgressSink* pSink) { m_pSink = pSink; }

    // Position 0, and the bar reset.
    void Init();
    // Up to wCount single steps, never past PROGRESS_END.
    void Step(WORD wCount);
    // On to wTarget when the position is short of it.
    void AdvanceTo(WORD wTarget);
    void SetStatusText(LPCSTR pszText);
    WORD GetPos() const { return m_wPos; }

    // A phase of wShare steps over nItems items: with none, the whole share
    // at once; else pszStatus, then fnItem(i) for every item, each followed
    // by its equal part of the share (the rest of the division is left for
    // the next phase). FALSE when fnItem gave FALSE for any of them.
    template <typename ItemFn>
    BOOL StepThrough(DWORD nItems, WORD wShare, LPCSTR pszStatus, ItemFn fnItem)
    {
        if (nItems == 0) {
            Step(wShare);
            return TRUE;
        }
        SetStatusText(pszStatus);
        const WORD wPerItem = static_cast<WORD>(wShare / nItems);
        BOOL bResult = TRUE;
        for (DWORD i = 0; i < nItems; ++i) {
            if (!fnItem(i))
                bResult = FALSE;
            Step(wPerItem);
        }
        return bResult;
    }

private:
    CProgressSink* m_pSink = nullptr;
    WORD m_wPos = 0;
};

#endif
