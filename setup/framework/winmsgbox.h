#ifndef SETUP_FRAMEWORK_WINMSGBOX_H
#define SETUP_FRAMEWORK_WINMSGBOX_H

#include "framework/winsupport.h"

#include "framework/cstring.h"
#include "framework/exceptions.h"

// Modal message box with the application title as caption, owned by the
// application's main window while that window exists. MB_SETFOREGROUND is
// always added: setup's boxes must come to the front even when no window
// of setup exists yet. The application object's DoMessageBox shows them.
// Returns the button pressed.
int AfxMessageBox(LPCSTR pszText, UINT nType);
int AfxMessageBox(UINT nIDPrompt, UINT nType);

// The error report of an exception in a box with the stop icon.
void AfxReportException(const CException& e);

#endif
