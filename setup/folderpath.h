#ifndef SETUP_FOLDERPATH_H
#define SETUP_FOLDERPATH_H

#include <string>

// A full folder path below a drive's root, "X:\a\b\" with its trailing
// backslash: no empty, "." or ".." component, no colon past the drive and
// no forward slash, so that nothing built on it can leave it. The install
// folder of an unattended install and every folder the uninstaller acts
// on must be one.
bool IsFolderBelowDriveRoot(const std::string& strFolder);

#endif
