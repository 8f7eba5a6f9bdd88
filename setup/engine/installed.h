#ifndef SETUP_ENGINE_INSTALLED_H
#define SETUP_ENGINE_INSTALLED_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

class CSetupInfo;

// How the product's version compares with one already in the list of
// installed programs.
enum InstalledVersion {
    NOT_INSTALLED,
    OLDER_INSTALLED,
    SAME_INSTALLED,  // a reinstall: the shared files are counted already
    NEWER_INSTALLED, // setup refuses to go back to an older version
};

// The newest install of the product that the list of installed programs
// holds.
struct InstalledProduct {
    InstalledVersion version = NOT_INSTALLED;
    CString strVersionText;   // as the list shows it, e.g. "2.4"
    CString strInstallFolder; // with a trailing backslash; empty when it
                              // is not a full path below a drive's root
};

// Looks through the list below hListRoot (HKLM, written by administrators
// only, for the machine; HKCU for the user's own installs) for entries of
// this product: a key named after the product, a space and a version, with
// the product's publisher and numeric VersionMajor and VersionMinor; the
// newest of them is compared with the setup information's version.
InstalledProduct FindInstalledProduct(const CSetupInfo& info, HKEY hListRoot);

#endif
