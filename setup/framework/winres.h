#ifndef SETUP_FRAMEWORK_WINRES_H
#define SETUP_FRAMEWORK_WINRES_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

// Module whose resources are read: the executable unless set otherwise.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hResource);

// String nID of the resource module, or an empty string if there is none.
CString AfxLoadString(UINT nID);

// String nIDS with %1 (and %2) filled in by FormatMessage. The inserted
// texts are taken literally, so a path holding "%" stays as it is. A
// string that FormatMessage refuses is returned unformatted.
void AfxFormatString1(CString& rString, UINT nIDS, LPCSTR psz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCSTR psz1, LPCSTR psz2);

#endif
