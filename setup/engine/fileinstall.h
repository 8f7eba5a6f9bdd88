#ifndef SETUP_ENGINE_FILEINSTALL_H
#define SETUP_ENGINE_FILEINSTALL_H

#include "framework/winsupport.h"

#include <vector>

#include "framework/cstring.h"

class CInstallSession;
class CMessageSink;
class CSetupFile;

// The reasons a result of the version-aware copy is made of, one bit each.
const UINT CR_NOT_TRIED = 0x01;      // nothing was copied: the copy was not tried
const UINT CR_COPY_REFUSED = 0x02;   // the copy into place was tried and refused
const UINT CR_DRIVE_REFUSES = 0x08;  // the drive cannot take the file (space, rights):
                                     // a replacement at the next start would not help
const UINT CR_KEPT = 0x10;           // the present file stays
const UINT CR_NEWER_THERE = 0x20;    // the present file has a higher version

// Results of the version-aware copy; only these six occur.
const UINT CR_OK = 0x00;                                     // copied
const UINT CR_SAME_PRESENT = CR_KEPT;                        // the same version is there; success
const UINT CR_COPY_FAILED = CR_COPY_REFUSED;                 // the file in place is in use
                                                             // (sharing or lock violation)
const UINT CR_NO_SPACE = CR_DRIVE_REFUSES | CR_NOT_TRIED;    // the drive lacks the space
const UINT CR_WRITE_FAILED = CR_DRIVE_REFUSES | CR_COPY_REFUSED; // denied, write-protected
const UINT CR_NEWER_PRESENT = CR_NEWER_THERE | CR_KEPT;      // a higher version is there; success

// Makes sure the folder exists, creating it level by level from the left.
// Only components followed by a backslash are created, so pass a folder
// that ends in one. With bAskFirst a missing folder is created only after
// the user agreed to SetupMessage::AskCreateFolder; a level that can
// neither be entered nor created is told as SetupMessage::FolderNotCreated.
// The process's current directory is
// left at the folder (or the last level reached). FALSE for an empty
// path, a refusal or a failure; *pbDeclined, when given, tells a refusal.
// After a failure the levels this call made are removed again; on
// success they are added to *pCreated, when given, parents first.
BOOL CreateFolder(const CString& strFolder, BOOL bAskFirst, CMessageSink& messages,
                  BOOL* pbDeclined = nullptr, std::vector<CString>* pCreated = nullptr);

// SetupMessage::FolderNotCreated: the folder cannot be created (or used)
// where it was asked for.
void ReportFolderNotCreated(const CString& strFolder, CMessageSink& messages);

// On the NT family the install folder of a machine-wide install gets the
// rights of Program Files (framework/folderacl.h), before any file goes
// in, so that they inherit them; a per-user one keeps those of the user's
// folders. TRUE also where the drive keeps no rights; the result is logged.
BOOL ProtectInstallFolder(CInstallSession& session);

// The file version of pszPath, most significant part first. All four
// parts are 0 when there is none (FALSE).
BOOL GetFileVersion(LPCSTR pszPath, WORD* pwMajor, WORD* pwMinor, WORD* pwBuild, WORD* pwRevision);
// 1 when a's version is higher or either cannot be read, 0 when equal,
// -1 when b's is higher.
int CompareFileVersions(LPCSTR pszPathA, LPCSTR pszPathB);

// The copy step of InstallPackageFile: the temporary file
// strTempDir + strTempName goes to strDestDir + strFileName unless the
// present file has the same or a higher version, which stays as it is
// (also when damaged: the version is all that is compared); the space
// test gives credit for the clusters of a file being replaced.
UINT CopyWithVersionCheck(const CString& strTempName, const CString& strFileName,
                          const CString& strTempDir, const CString& strDestDir, DWORD dwNewSize);

// One file entry: extraction into the temporary folder, the version-aware
// copy, and the replacement at the next start for a file in use. Tells
// its own failures to messages; on success the entry is bound to its folder.
BOOL InstallPackageFile(CInstallSession& session, CSetupFile& file, CMessageSink& messages);

#endif
