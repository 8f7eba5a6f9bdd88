#ifndef SETUP_CORE_CREATEDFOLDERS_H
#define SETUP_CORE_CREATEDFOLDERS_H

#include <vector>

#include "framework/archive.h"
#include "framework/cstring.h"

// The folders setup created for an installation besides the install folder
// itself (its parents, the shared folder's levels), for the uninstaller to
// remove once they are empty. uninstall.dat holds them right after the
// setup information: a DWORD count, then each folder (trailing backslash)
// as a string of the stream, parents before their children. A reader of
// the setup information alone stops before them, so the file is still
// exactly what that reader takes.

void StoreCreatedFolders(CArchive& ar, const std::vector<CString>& folders);

// Reads them when the stream goes on after the setup information; an
// earlier file, which ends there, gives none. A list that ends early
// throws CArchiveException.
void LoadCreatedFolders(CArchive& ar, std::vector<CString>& folders);

#endif
