#ifndef SETUP_CORE_FOLDERPATH_H
#define SETUP_CORE_FOLDERPATH_H

#include <string>

// A full folder path below a drive's root, "X:\a\b\" with its trailing
// backslash: no empty, "." or ".." component, no colon past the drive and
// no forward slash, so that nothing built on it can leave it. The install
// folder of an unattended install and every folder the uninstaller acts
// on must be one.
bool IsFolderBelowDriveRoot(const std::string& strFolder);

// A path of at most nMax characters for a message: a longer one keeps its
// beginning up to a backslash and its last name (with a trailing
// backslash), with "..." in their place between; when the last name alone
// is too long, the path's first characters and "..." at the end. nMax is
// at least 4.
std::string CompactPath(const std::string& strPath, std::size_t nMax);

#endif
