#ifndef SETUP_ENGINE_PACKAGE_H
#define SETUP_ENGINE_PACKAGE_H

#include "framework/winsupport.h"

#include "framework/cstring.h"
#include "framework/object.h"
#include "framework/tempfolder.h"

class CSetupInfo;

// Resource types and names of the package inside setup's own executable.
// The system matches them without regard to case.
extern const char PACKAGE_TYPE_INSTALL[]; // "Install"
extern const char PACKAGE_TYPE_FILES[];   // "Files": one resource per payload file
extern const char PACKAGE_SETUPINFO[];    // "setupinf.dat"
extern const char PACKAGE_LICENCE[];      // "license-and-disclaimer.txt"
// The prefix of the temporary files resources are extracted into.
extern const char PACKAGE_TEMP_PREFIX[];  // "Setup"

// Finds, measures and extracts one resource of the package at a time:
// Find, use, Release. Nothing needs freeing; resources of a loaded module
// stay valid as long as the module.
class CPackageResource : public CObject {
public:
    ~CPackageResource() override { Release(); }

    // Finds, loads and locks the resource in the resource module
    // (AfxGetResourceHandle). TRUE only if all three steps succeed.
    BOOL Find(LPCSTR pszName, LPCSTR pszType);
    // *pSize = the found resource's size, 0 when none is found. TRUE if
    // the size is nonzero.
    BOOL GetSize(DWORD* pSize) const;
    void Release();

    // Writes the whole resource into pszPath, creating or truncating it.
    // FALSE without touching the disk when no resource of nonzero size is
    // found. A write error leaves the partly written file for the caller.
    BOOL ExtractToFile(LPCSTR pszPath) const;

private:
    HRSRC m_hResInfo = nullptr;
    HGLOBAL m_hResData = nullptr;
    const void* m_pData = nullptr;
};

// Deletes a file when it goes out of scope, unless kept.
class CTempFileRemover {
public:
    explicit CTempFileRemover(const CString& strPath) : m_strPath(strPath) {}
    ~CTempFileRemover();

    CTempFileRemover(const CTempFileRemover&) = delete;
    CTempFileRemover& operator=(const CTempFileRemover&) = delete;

    void Keep() { m_strPath.Empty(); }

private:
    CString m_strPath;
};

// The package a setup run installs from: the resources of the resource
// module, and the run's own temporary folder that they are extracted into,
// made below the system's on first use.
class CInstallPackage {
public:
    CInstallPackage() = default;
    CInstallPackage(const CInstallPackage&) = delete;
    CInstallPackage& operator=(const CInstallPackage&) = delete;

    // Reads the package's setup information into info through a temporary
    // file that is gone again on every path. No message.
    BOOL LoadSetupInfo(CSetupInfo& info);
    // Reads the licence text, every line ending in CR LF. Without a licence
    // resource strText stays as it is. Always TRUE.
    BOOL LoadLicenceText(CString& strText);

    // Extracts payload resource pszResourceName of type "Files" into
    // pszTargetPath and sets *pSize to its size. When the resource is
    // missing, FALSE and *pSize is untouched.
    BOOL ExtractFile(LPCSTR pszResourceName, LPCSTR pszTargetPath, DWORD* pSize);
    // Extracts a resource into a new file named "Setup....tmp" in the run's
    // temporary folder and names it in strTempPath; the caller reads and
    // deletes it. On failure (and on an exception passing through) the
    // temporary file is already deleted.
    BOOL ExtractToTempFile(LPCSTR pszName, LPCSTR pszType, CString& strTempPath);

    // The accessor of the resources, for measuring the payload.
    CPackageResource& GetResource() { return m_resource; }

    // The run's temporary folder with a trailing backslash; empty until the
    // first extraction made it.
    const CString& GetTempFolder() const { return m_tempFolder.GetPath(); }
    // strPath, a file in the temporary folder, stays there for a
    // replacement at the next start.
    void KeepTempFile(const CString& strPath) { m_tempFolder.Keep(strPath); }
    // Deletes the temporary folder, or, when a file in it waits for the
    // next start, schedules the folder's deletion after that replacement
    // (NT family only).
    void RemoveTempFolder(BOOL bWindowsNT);

private:
    CPackageResource m_resource;
    CPrivateFolder m_tempFolder;
};

#endif
