// The wizard page base: created once, kept hidden, with the common look.
#include "framework/winsupport.h"

#include "wizard/wizardpage.h"

#include "res/resource.h"

namespace {

// From this resolution on the pages show their large pictures.
const int LARGE_FONTS_LOGPIXELS = 120;

// The column of every page template that the picture fills, in dialog
// units: the text column starts 9 units to its right.
const RECT PICTURE_COLUMN = {0, 0, 81, 157};

const COLORREF BLACK = RGB(0, 0, 0);
const COLORREF WHITE = RGB(255, 255, 255);

} // namespace

CWizardPage::CWizardPage(UINT nIDTemplate, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nPageId(nIDTemplate)
{
}

BOOL CWizardPage::OnCreatePage()
{
    return TRUE;
}

void CWizardPage::OnDestroyPage()
{
}

BOOL CWizardPage::OnKillActive()
{
    return TRUE;
}

void CWizardPage::OnSetActive()
{
}

BOOL CWizardPage::OnQueryCancel()
{
    return TRUE;
}

int CWizardPage::OnWizardBack()
{
    return 0;
}

int CWizardPage::OnWizardNext()
{
    return 0;
}

BOOL CWizardPage::OnWizardFinish()
{
    return TRUE;
}

BOOL CWizardPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The page is part of the frame's dialog: Tab, Enter and mnemonics
    // reach from its controls to the buttons and back.
    ModifyStyleEx(0, WS_EX_CONTROLPARENT);
    // Height in logical units, so the title has the same pixel height at
    // every display resolution.
    m_fontTitle.CreateFont(-16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0,
                           "MS Sans Serif");
    m_brushBack.CreateSolidBrush(WHITE);
    return TRUE;
}

INT_PTR CWizardPage::OnMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // A multi-line edit asks its own parent to move the focus on Tab; the
    // frame moves it, across the page and the buttons.
    if (nMsg == WM_NEXTDLGCTL) {
        ::SendMessageA(::GetParent(m_hWnd), nMsg, wParam, lParam);
        return TRUE;
    }
    return CDialog::OnMessage(nMsg, wParam, lParam);
}

void CWizardPage::OnOK()
{
}

void CWizardPage::OnCancel()
{
}

HBRUSH CWizardPage::OnCtlColor(HDC hDC, HWND, UINT nCtlColor)
{
    switch (nCtlColor) {
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
    case CTLCOLOR_BTN:
    case CTLCOLOR_SCROLLBAR:
    case CTLCOLOR_STATIC:
        ::SetTextColor(hDC, BLACK);
        ::SetBkColor(hDC, WHITE);
        break;
    default:
        break;
    }
    return m_brushBack;
}

void CWizardPage::SetTitleFont(CStatic& wndTitle)
{
    wndTitle.SetFont(m_fontTitle, TRUE);
}

void CWizardPage::ShowLargePictureOnLargeFonts(CBitmap& bmpLarge, UINT nIDLarge)
{
    CStatic picture;
    picture.Attach(GetDlgItem(IDC_PICTURE).GetSafeHwnd());
    const HDC hDC = ::GetDC(m_hWnd);
    if (::GetDeviceCaps(hDC, LOGPIXELSX) >= LARGE_FONTS_LOGPIXELS) {
        bmpLarge.LoadBitmap(nIDLarge);
        picture.SetBitmap(bmpLarge);
    }
    ::ReleaseDC(m_hWnd, hDC);
    FitPictureToColumn(picture);
}

void CWizardPage::FitPictureToColumn(CStatic& picture)
{
    const HBITMAP hSource =
        reinterpret_cast<HBITMAP>(picture.SendMessage(STM_GETIMAGE, IMAGE_BITMAP));
    BITMAP bm{};
    if (!hSource || !::GetObjectA(hSource, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    RECT rcColumn = PICTURE_COLUMN;
    ::MapDialogRect(m_hWnd, &rcColumn);
    const int cx = rcColumn.right - rcColumn.left;
    const int cy = rcColumn.bottom - rcColumn.top;
    if (cx <= 0 || cy <= 0 || (cx == bm.bmWidth && cy == bm.bmHeight))
        return;
    // The largest part of the picture in the column's proportions, around
    // its centre, scaled to the column: the scene keeps its shape.
    int cxPart = bm.bmWidth;
    int cyPart = bm.bmHeight;
    if (cxPart * cy > cyPart * cx)
        cxPart = cyPart * cx / cy;
    else
        cyPart = cxPart * cy / cx;

    const HDC hScreen = ::GetDC(m_hWnd);
    const HDC hFrom = ::CreateCompatibleDC(hScreen);
    const HDC hTo = ::CreateCompatibleDC(hScreen);
    if (hFrom && hTo && m_bmpPicture.CreateCompatibleBitmap(hScreen, cx, cy)) {
        const HGDIOBJ hOldFrom = ::SelectObject(hFrom, hSource);
        const HGDIOBJ hOldTo = ::SelectObject(hTo, static_cast<HBITMAP>(m_bmpPicture));
        ::SetStretchBltMode(hTo, HALFTONE);
        ::SetBrushOrgEx(hTo, 0, 0, nullptr);
        ::StretchBlt(hTo, 0, 0, cx, cy, hFrom, (bm.bmWidth - cxPart) / 2,
                     (bm.bmHeight - cyPart) / 2, cxPart, cyPart, SRCCOPY);
        ::SelectObject(hTo, hOldTo);
        ::SelectObject(hFrom, hOldFrom);
        picture.SetBitmap(m_bmpPicture);
    }
    if (hTo)
        ::DeleteDC(hTo);
    if (hFrom)
        ::DeleteDC(hFrom);
    ::ReleaseDC(m_hWnd, hScreen);
}
