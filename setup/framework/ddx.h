#ifndef SETUP_FRAMEWORK_DDX_H
#define SETUP_FRAMEWORK_DDX_H

#include "framework/winsupport.h"

#include "framework/cstring.h"
#include "framework/wnd.h"

// One pass of data exchange between a dialog's members and its controls.
// Each DDX_ function serves both directions: with m_bSaveAndValidate the
// control's state is read into the member, otherwise the member is shown
// in the control.
class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    // The control nIDC of the dialog; a window with no handle if missing.
    CWnd PrepareCtrl(int nIDC) const { return m_pDlgWnd->GetDlgItem(nIDC); }

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
};

// Text of a control (edit box, label) and a string.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// State of a check box and an int: 0 clear, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Attaches control nIDC to rControl once; nothing is exchanged afterwards.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

#endif
