// CDialog over a Win32 dialog procedure, modal or modeless, with virtual handlers.
#include "framework/winsupport.h"

#include "framework/dialog.h"

#include <commctrl.h>

#include "framework/syslib.h"
#include "framework/winres.h"

namespace {

// The window property that binds a window to its CDialog.
const char DIALOG_PROPERTY[] = "framework.CDialog";

bool IsKeyboardMessage(UINT nMsg)
{
    return nMsg >= WM_KEYFIRST && nMsg <= WM_KEYLAST;
}

// A child dialog that is a control parent is a part of the dialog around
// it, which moves the focus through both and owns their keys.
bool IsPartOfParentDialog(HWND hWnd)
{
    return (::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD) &&
           (::GetWindowLongPtrA(hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
}

// Offers a keyboard message to the dialogs around its window, innermost
// first; TRUE when one of them took it.
BOOL PreTranslateDialogMessage(MSG& msg)
{
    if (!IsKeyboardMessage(msg.message))
        return FALSE;
    for (HWND hWnd = msg.hwnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CDialog* pDialog = CDialog::FromHandle(hWnd);
        if (pDialog && !IsPartOfParentDialog(hWnd) && pDialog->PreTranslateMessage(msg))
            return TRUE;
        // GetParent of a top-level window is its owner: stop there.
        if (!(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog()
{
    if (m_hWnd) {
        ::RemovePropA(m_hWnd, DIALOG_PROPERTY);
        ::DestroyWindow(Detach());
    }
}

CDialog* CDialog::FromHandle(HWND hWnd)
{
    return hWnd ? static_cast<CDialog*>(::GetPropA(hWnd, DIALOG_PROPERTY)) : nullptr;
}

INT_PTR CDialog::DoModal()
{
    m_nModalResult = -1;
    m_pPendingException = nullptr;
    m_bContinueModal = TRUE;
    if (Create(m_nIDTemplate, m_pParentWnd)) {
        if (m_bContinueModal) {
            ShowWindow(SW_SHOWNORMAL);
            UpdateWindow();
            RunModalLoop();
        }
        if (m_hWnd)
            DestroyWindow();
    }
    m_bContinueModal = FALSE;
    if (m_pPendingException) {
        std::exception_ptr pException = m_pPendingException;
        m_pPendingException = nullptr;
        std::rethrow_exception(pException);
    }
    return m_nModalResult;
}

void CDialog::RunModalLoop()
{
    while (m_bContinueModal) {
        MSG msg;
        const BOOL bResult = ::GetMessageA(&msg, nullptr, 0, 0);
        if (bResult == 0) {
            // Leave the quit request for the loop that owns the thread.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (bResult < 0)
            break;
        if (!PreTranslateDialogMessage(msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    // A template may hold common controls (a progress bar); their window
    // classes must exist before the dialog is made. COMCTL32 is not a known
    // system DLL, so it is bound from the system folder, once and for good:
    // the classes it registers live as long as it stays loaded.
    static const CSystemLibrary s_commonControls("COMCTL32.DLL");
    static decltype(::InitCommonControls)* const s_pfnInit =
        s_commonControls.Find<decltype(::InitCommonControls)>("InitCommonControls");
    if (s_pfnInit)
        s_pfnInit();
    const HWND hWnd = ::CreateDialogParamA(
        AfxGetResourceHandle(), MAKEINTRESOURCEA(nIDTemplate),
        pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, &DialogProc,
        reinterpret_cast<LPARAM>(this));
    return hWnd != nullptr;
}

void CDialog::EndDialog(int nResult)
{
    if (m_bContinueModal) {
        m_nModalResult = nResult;
        m_bContinueModal = FALSE;
        // Wakes the loop should it be waiting in GetMessage.
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
    } else if (m_hWnd) {
        ::EndDialog(m_hWnd, nResult);
    }
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::PreTranslateMessage(MSG& msg)
{
    return ::IsDialogMessageA(m_hWnd, &msg);
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::OnCommand(UINT nID, UINT)
{
    switch (nID) {
    case IDOK:
        OnOK();
        return TRUE;
    case IDCANCEL:
        OnCancel();
        return TRUE;
    default:
        return FALSE;
    }
}

HBRUSH CDialog::OnCtlColor(HDC, HWND, UINT)
{
    return nullptr;
}

void CDialog::OnDestroy()
{
}

INT_PTR CDialog::OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    switch (nMsg) {
    case WM_INITDIALOG:
        return OnInitDialog();
    case WM_COMMAND:
        return OnCommand(LOWORD(wParam), HIWORD(wParam));
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // A dialog procedure answers these with the brush itself.
        return reinterpret_cast<INT_PTR>(OnCtlColor(reinterpret_cast<HDC>(wParam),
                                                    reinterpret_cast<HWND>(lParam),
                                                    nMsg - WM_CTLCOLORMSGBOX));
    case WM_DESTROY:
        OnDestroy();
        return FALSE;
    default:
        return FALSE;
    }
}

void CDialog::PassToModalLoop(std::exception_ptr pException)
{
    for (HWND hWnd = m_hWnd; hWnd; hWnd = ::GetParent(hWnd)) {
        CDialog* pDialog = FromHandle(hWnd);
        if (pDialog && pDialog->m_bContinueModal) {
            if (!pDialog->m_pPendingException)
                pDialog->m_pPendingException = pException;
            pDialog->EndDialog(-1);
            return;
        }
    }
    // No modal loop of this framework runs around the window: the
    // exception cannot be carried across the system's frames and is
    // dropped here.
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    CDialog* pDialog = nullptr;
    if (nMsg == WM_INITDIALOG) {
        pDialog = reinterpret_cast<CDialog*>(lParam);
        pDialog->m_hWnd = hWnd;
        ::SetPropA(hWnd, DIALOG_PROPERTY, pDialog);
    } else {
        pDialog = FromHandle(hWnd);
    }
    if (!pDialog)
        return FALSE;
    INT_PTR nResult = FALSE;
    try {
        nResult = pDialog->OnMessage(nMsg, wParam, lParam);
    } catch (...) {
        pDialog->PassToModalLoop(std::current_exception());
    }
    if (nMsg == WM_NCDESTROY) {
        ::RemovePropA(hWnd, DIALOG_PROPERTY);
        pDialog->m_hWnd = nullptr;
    }
    return nResult;
}
