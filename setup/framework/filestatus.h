#ifndef SETUP_FRAMEWORK_FILESTATUS_H
#define SETUP_FRAMEWORK_FILESTATUS_H

#include "framework/winsupport.h"

// What the system tells of a file by its path, without opening it: its
// attributes, times and size, as GetFileAttributesExA gives them. That call
// came with Windows 98 and NT 4.0; on Windows 95 the file's entry in its
// folder tells the same. FALSE when there is no such file; *pData is then
// undefined.
BOOL AfxGetFileStatus(LPCSTR pszPath, WIN32_FILE_ATTRIBUTE_DATA* pData);

// The same from the folder entry, as on Windows 95, on every system. A
// path with a wildcard names no file here (a search would match others);
// nor does a drive's root, which has no entry.
BOOL AfxGetFileStatusFromFolder(LPCSTR pszPath, WIN32_FILE_ATTRIBUTE_DATA* pData);

#endif
