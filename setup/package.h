#ifndef SETUP_PACKAGE_H
#define SETUP_PACKAGE_H

#include "framework/winsupport.h"

#include "framework/cstring.h"
#include "framework/object.h"

// Resource types and names of the package inside setup's own executable.
// The system matches them without regard to case.
extern const char PACKAGE_TYPE_INSTALL[]; // "Install"
extern const char PACKAGE_TYPE_FILES[];   // "Files": one resource per payload file
extern const char PACKAGE_SETUPINFO[];    // "setupinf.dat"
extern const char PACKAGE_LICENCE[];      // "license-and-disclaimer.txt"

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

#endif
