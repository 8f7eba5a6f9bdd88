#ifndef SETUP_FRAMEWORK_WINMSGBOX_H
#define SETUP_FRAMEWORK_WINMSGBOX_H

#include "framework/winsupport.h"

#include "framework/cstring.h"
#include "framework/exceptions.h"

// String nID of the resource module, or an empty string if there is none.
CString AfxLoadString(UINT nID);

// String nIDS with %1 (and %2) filled in by FormatMessage. The inserted
// texts are taken literally, so a path holding "%" stays as it is. A
// string that FormatMessage refuses is returned unformatted.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR psz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR psz1, LPCSTR psz2);

// Modal message box with the application title as caption and no owner.
// MB_SETFOREGROUND is always added: setup's boxes must come to the front
// even when no window of setup exists yet. Returns the button pressed.
int AfxMessageBox(LPCSTR pszText, UINT nType);
int AfxMessageBox(UINT nIDPrompt, UINT nType);

// The error report of an exception in a box with the stop icon.
void AfxReportException(const CException& e);

#endif
