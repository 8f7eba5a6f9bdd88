// The progress window of /SILENT.
#include "framework/winsupport.h"

#include "wizard/progresswindow.h"

#include "res/resource.h"

CProgressWindow::CProgressWindow()
    : CDialog(IDD_PROGRESS, nullptr)
{
}

BOOL CProgressWindow::Open()
{
    if (!Create(IDD_PROGRESS, nullptr))
        return FALSE;
    UpdateWindow();
    return TRUE;
}
