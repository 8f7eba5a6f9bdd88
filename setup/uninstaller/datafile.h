#ifndef SETUP_UNINSTALLER_DATAFILE_H
#define SETUP_UNINSTALLER_DATAFILE_H

#include "framework/winsupport.h"

#include <string>
#include <vector>

#include "framework/cstring.h"

class CSetupInfo;

// The uninstall data: read once into memory, so that the bytes checked are
// the bytes used, and checked before anything is removed.

enum class DataFileRead {
    Read,
    Unreadable, // the file cannot be opened
    Damaged,    // it cannot be read whole, or is no setup information with its folder list
};

// Reads the setup information and the created folders of the file, and
// the digest of its bytes as 64 lower-case hexadecimal digits.
DataFileRead ReadUninstallData(const std::string& strPath, CSetupInfo& info,
                               std::vector<CString>& created, std::string& strDigest);

// Whoever may write the install folder could have written the file; only
// the digest setup left in the product's entry vouches for it. The name of
// the entry in the list of installed programs whose uninstall command
// names this data file, with its digest value in strDigest and the root
// whose list holds it in hListRoot: HKLM for an install for all users,
// else the user's own HKCU; empty when there is none.
std::string FindUninstallEntry(const std::string& strDataPath, std::string& strDigest,
                               HKEY& hListRoot);

// The paths of the data file this program would act on; the first that is
// unsafe, or empty when all are safe.
std::string FindUnsafePath(const CSetupInfo& info);

// What this product can own: its files below the install folder, its
// shared files in the system folder too, and its own registry entries.
// An install the user's HKCU vouches for (bPerUser) owns nothing of the
// machine's: no shared file, nothing in the system folder or HKLM. The
// first entry beyond that, or empty when there is none.
std::string FindForeignEntry(const CSetupInfo& info, bool bPerUser);

// A folder setup may have created: one of the levels of the install folder
// or of a shared file's folder, the drive's root never. The first other,
// or empty when there is none.
std::string FindForeignFolder(const CSetupInfo& info, const std::vector<CString>& created);

#endif
