// The wizard frame: one page at a time, Back, Next, Cancel and Finish.
#include "framework/winsupport.h"

#include "wizard/wizarddialog.h"

#include <algorithm>

CWizardDialog::CWizardDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd)
{
}

void CWizardDialog::AddPage(CWizardPage* pPage, UINT nPageId)
{
    m_pages.push_back(pPage);
    pPage->m_nPageId = nPageId;
}

CWizardPage* CWizardDialog::GetFirstPage() const
{
    return m_pages.empty() ? nullptr : m_pages.front();
}

CWizardPage* CWizardDialog::GetLastPage() const
{
    return m_pages.empty() ? nullptr : m_pages.back();
}

CWizardPage* CWizardDialog::GetActivePage() const
{
    for (CWizardPage* pPage : m_pages)
        if (pPage->m_bActive)
            return pPage;
    return nullptr;
}

CWizardPage* CWizardDialog::FindPage(UINT nPageId) const
{
    for (CWizardPage* pPage : m_pages)
        if (pPage->m_nPageId == nPageId)
            return pPage;
    return nullptr;
}

BOOL CWizardDialog::ShowPage(CWizardPage* pPage)
{
    if (!pPage)
        return FALSE;
    if (!pPage->m_bCreated) {
        // The page's own OnInitDialog runs inside Create, before it knows
        // its frame.
        if (!pPage->Create(LOWORD(pPage->m_nPageId), this))
            return FALSE;
        pPage->m_bCreated = TRUE;
        pPage->m_pWizard = this;
        if (!pPage->OnCreatePage())
            return FALSE;
    }
    if (!HideActivePage())
        return FALSE;

    RECT rcFrame = {0, 0, 0, 0};
    GetDlgItem(static_cast<int>(m_nPageFrameId)).GetWindowRect(&rcFrame);
    ScreenToClient(&rcFrame);
    // First among the frame's children, so that Tab reads the page before
    // the buttons.
    pPage->SetWindowPos(nullptr, rcFrame.left, rcFrame.top, 0, 0,
                        SWP_NOSIZE | SWP_NOACTIVATE);
    pPage->EnableWindow(TRUE);
    pPage->ShowWindow(SW_SHOW);
    // Painted in full now: the installing page works inside OnSetActive
    // without letting the message loop run.
    pPage->Invalidate(TRUE);
    pPage->UpdateWindow();

    FocusFirstControl(pPage);
    pPage->OnSetActive();
    pPage->m_bActive = TRUE;
    // A page without a control that takes the focus, or one that ended with
    // its controls disabled, hands it to the default button.
    if (!HasUsableFocus())
        FocusControl(GetDefaultButton());
    return TRUE;
}

void CWizardDialog::FocusFirstControl(CWizardPage* pPage)
{
    for (HWND hWnd = ::GetWindow(pPage->GetSafeHwnd(), GW_CHILD); hWnd;
         hWnd = ::GetWindow(hWnd, GW_HWNDNEXT)) {
        const LONG_PTR nStyle = ::GetWindowLongPtrA(hWnd, GWL_STYLE);
        if ((nStyle & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE)) {
            FocusControl(hWnd);
            return;
        }
    }
}

void CWizardDialog::FocusControl(HWND hWnd)
{
    if (hWnd && ::IsWindowEnabled(hWnd))
        SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hWnd), TRUE);
}

BOOL CWizardDialog::HasUsableFocus() const
{
    const HWND hFocus = ::GetFocus();
    // A closed message box hands the focus back to a control of the page
    // even where none takes keys, such as the Installing page's picture.
    return hFocus && ::IsChild(m_hWnd, hFocus) && ::IsWindowEnabled(hFocus) &&
           ::IsWindowVisible(hFocus) &&
           !(::SendMessageA(hFocus, WM_GETDLGCODE, 0, 0) & DLGC_STATIC);
}

HWND CWizardDialog::GetDefaultButton() const
{
    const LRESULT nResult = SendMessage(DM_GETDEFID);
    if (HIWORD(nResult) != DC_HASDEFID)
        return nullptr;
    return ::GetDlgItem(m_hWnd, LOWORD(nResult));
}

void CWizardDialog::UpdateDefaultButton()
{
    // Enter means Next; once only Finish is left, Finish.
    const HWND hNext = ::GetDlgItem(m_hWnd, ID_WIZNEXT);
    const HWND hFinish = ::GetDlgItem(m_hWnd, ID_WIZFINISH);
    UINT nDefault = ID_WIZNEXT;
    if (!(hNext && ::IsWindowEnabled(hNext)) && hFinish && ::IsWindowEnabled(hFinish))
        nDefault = ID_WIZFINISH;
    // Only on a change: the buttons are redrawn each time.
    const HWND hDefault = ::GetDlgItem(m_hWnd, static_cast<int>(nDefault));
    if (hDefault && hDefault != GetDefaultButton())
        SendMessage(DM_SETDEFID, nDefault);
}

BOOL CWizardDialog::HideActivePage()
{
    CWizardPage* pActive = GetActivePage();
    if (!pActive)
        return TRUE;
    if (!pActive->OnKillActive())
        return FALSE;
    pActive->ShowWindow(SW_HIDE);
    pActive->m_bActive = FALSE;
    return TRUE;
}

BOOL CWizardDialog::DestroyPage(CWizardPage* pPage)
{
    if (!pPage->GetSafeHwnd())
        return TRUE;
    if (!pPage->OnKillActive())
        return FALSE;
    pPage->OnDestroyPage();
    pPage->DestroyWindow();
    pPage->m_bCreated = FALSE;
    return TRUE;
}

BOOL CWizardDialog::ShowFirstPage()
{
    if (!HideActivePage())
        return FALSE;
    EnableBack(FALSE);
    const BOOL bSinglePage = m_pages.size() <= 1;
    EnableFinish(bSinglePage);
    EnableNext(!bSinglePage);
    return ShowPage(GetFirstPage());
}

void CWizardDialog::EnableBack(BOOL bEnable)
{
    EnableButton(ID_WIZBACK, bEnable);
}

void CWizardDialog::EnableNext(BOOL bEnable)
{
    EnableButton(ID_WIZNEXT, bEnable);
}

void CWizardDialog::EnableFinish(BOOL bEnable)
{
    EnableButton(ID_WIZFINISH, bEnable);
}

void CWizardDialog::EnableButton(UINT nID, BOOL bEnable)
{
    CWnd button = GetDlgItem(static_cast<int>(nID));
    if (button.GetSafeHwnd())
        button.EnableWindow(bEnable);
    UpdateDefaultButton();
}

BOOL CWizardDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Tab and mnemonics reach into the pages, which are child dialogs.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    ShowFirstPage();
    // ShowPage has set the focus.
    return FALSE;
}

BOOL CWizardDialog::PreTranslateMessage(MSG& msg)
{
    // Escape never ends the wizard: Cancel does, where it is enabled.
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) &&
        msg.wParam == VK_ESCAPE)
        return TRUE;
    // A read-only multi-line box (the licence) takes every key and does
    // nothing with Enter; there Enter presses the default button as it
    // does everywhere else on a page.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN && IsReadOnlyMultiLineEdit(msg.hwnd)) {
        PressDefaultButton();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

BOOL CWizardDialog::IsReadOnlyMultiLineEdit(HWND hWnd) const
{
    char szClass[8] = "";
    if (!hWnd || !::IsChild(m_hWnd, hWnd) || !::GetClassNameA(hWnd, szClass, sizeof szClass) ||
        lstrcmpiA(szClass, "Edit") != 0)
        return FALSE;
    const LONG_PTR nStyle = ::GetWindowLongPtrA(hWnd, GWL_STYLE);
    return (nStyle & (ES_MULTILINE | ES_READONLY)) == (ES_MULTILINE | ES_READONLY);
}

void CWizardDialog::PressDefaultButton()
{
    const HWND hDefault = GetDefaultButton();
    if (hDefault && ::IsWindowEnabled(hDefault) && ::IsWindowVisible(hDefault))
        SendMessage(WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(hDefault), BN_CLICKED),
                    reinterpret_cast<LPARAM>(hDefault));
}

BOOL CWizardDialog::OnCommand(UINT nID, UINT nNotifyCode)
{
    if (nNotifyCode == BN_CLICKED) {
        switch (nID) {
        case ID_WIZBACK:
            OnBack();
            return TRUE;
        case ID_WIZNEXT:
            OnNext();
            return TRUE;
        case ID_WIZFINISH:
            OnFinish();
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::OnCommand(nID, nNotifyCode);
}

CWizardPage* CWizardDialog::Neighbour(const CWizardPage* pPage, int nStep) const
{
    const auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    if (it == m_pages.end())
        return nullptr;
    const auto nIndex = (it - m_pages.begin()) + nStep;
    if (nIndex < 0 || nIndex >= static_cast<long>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<std::size_t>(nIndex)];
}

CWizardPage* CWizardDialog::Target(const CWizardPage* pActive, int nAnswer, int nStep) const
{
    if (nAnswer == -1)
        return nullptr;
    if (nAnswer == 0)
        return Neighbour(pActive, nStep);
    return FindPage(static_cast<UINT>(nAnswer));
}

void CWizardDialog::OnNext()
{
    CWizardPage* pActive = GetActivePage();
    if (!pActive)
        return;
    CWizardPage* pTarget = Target(pActive, pActive->OnWizardNext(), +1);
    if (!pTarget || !ShowPage(pTarget))
        return;
    // Back keeps the state the new page left it in.
    if (pTarget == GetLastPage()) {
        EnableNext(FALSE);
        EnableFinish(TRUE);
    }
}

void CWizardDialog::OnBack()
{
    CWizardPage* pActive = GetActivePage();
    if (!pActive)
        return;
    CWizardPage* pTarget = Target(pActive, pActive->OnWizardBack(), -1);
    if (!pTarget || !ShowPage(pTarget))
        return;
    if (pTarget == GetFirstPage()) {
        EnableBack(FALSE);
        EnableFinish(FALSE);
    }
    EnableNext(TRUE);
}

void CWizardDialog::OnFinish()
{
    CWizardPage* pActive = GetActivePage();
    if (!pActive || !pActive->OnKillActive())
        return;
    for (CWizardPage* pPage : m_pages)
        if (pPage->GetSafeHwnd() && !pPage->OnWizardFinish())
            return;
    EndDialog(ID_WIZFINISH);
}

void CWizardDialog::OnCancel()
{
    for (CWizardPage* pPage : m_pages)
        if (pPage->GetSafeHwnd() && !pPage->OnQueryCancel())
            return;
    CDialog::OnCancel();
}

void CWizardDialog::OnDestroy()
{
    for (CWizardPage* pPage : m_pages)
        DestroyPage(pPage);
    CDialog::OnDestroy();
}
