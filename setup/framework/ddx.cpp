// Data exchange between a dialog's members and its controls, in both directions.
#include "framework/winsupport.h"

#include "framework/ddx.h"

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    CWnd control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = control.GetWindowText();
    else
        control.SetWindowText(value);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    const CWnd control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(control.SendMessage(BM_GETCHECK));
    else
        control.SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (!rControl.GetSafeHwnd())
        rControl.Attach(pDX->PrepareCtrl(nIDC).GetSafeHwnd());
}
