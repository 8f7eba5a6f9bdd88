#ifndef SETUP_INSTALLER_H
#define SETUP_INSTALLER_H

#include "framework/winsupport.h"

#include "framework/object.h"
#include "package.h"
#include "setupinfo.h"

// Base of the one installer object of a setup run: holds the accessor
// through which every resource of the package is read.
class CInstallerBase : public CObject {
public:
    // TRUE when the user went through the whole wizard to its end.
    virtual BOOL Run() = 0;

protected:
    CPackageResource m_resource;
};

// The one installer of a setup run: the setup information and the
// operations on the package. The wizard's pages reach it through a
// non-owning pointer.
class CInstaller : public CInstallerBase {
public:
    // Loads the setup information (message 14 on failure), works out the
    // target folders, makes the system checks and runs the wizard. TRUE
    // when the wizard ended with Finish.
    BOOL Run() override;

    // Reads the package's setup information into m_setupInfo through a
    // temporary file that is gone again on every path. No message.
    BOOL LoadSetupInfo();

    // Extracts payload resource pszResourceName of type "Files" into
    // pszTargetPath and sets *pSize to its size. When the resource is
    // missing, FALSE and *pSize is untouched.
    BOOL ExtractPackageFile(LPCSTR pszResourceName, LPCSTR pszTargetPath, DWORD* pSize);

    // Extracts a resource into a new file of the temporary folder named
    // "Setup....tmp" and names it in strTempPath; the caller reads and
    // deletes it. On failure (and on an exception passing through) the
    // temporary file is already deleted.
    BOOL ExtractToTempFile(LPCSTR pszName, LPCSTR pszType, CString& strTempPath);

    // Reads the licence text, every line ending in CR LF. Without a licence
    // resource strText stays as it is. Always TRUE.
    BOOL LoadLicenceText(CString& strText);

    // The install drive can hold the payload bound for it. No message: the
    // location page reports a refusal.
    BOOL CheckDiskSpace();

    CSetupInfo& GetSetupInfo() { return m_setupInfo; }

private:
    CSetupInfo m_setupInfo;
};

#endif
