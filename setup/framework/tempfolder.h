#ifndef SETUP_FRAMEWORK_TEMPFOLDER_H
#define SETUP_FRAMEWORK_TEMPFOLDER_H

#include "framework/winsupport.h"

#include <vector>

#include "framework/cstring.h"

// A folder of this process's own below the temporary folder, for the files
// it extracts. The shared temporary folder is open to every program (and,
// with an unprotected temporary folder, to every user): a file there under a
// name that can be guessed can be prepared, read or swapped by another.
// This folder is made under a new random name, never one that exists; on
// the NT family only the current user, SYSTEM and the Administrators can
// enter it. The owner removes it when it goes.
class CPrivateFolder {
public:
    CPrivateFolder() = default;
    ~CPrivateFolder() { Remove(); }

    CPrivateFolder(const CPrivateFolder&) = delete;
    CPrivateFolder& operator=(const CPrivateFolder&) = delete;

    // Makes the folder on the first call; TRUE when it exists. Fails
    // when the temporary folder's path does not fit or no new name could be
    // created there.
    BOOL Create();
    // The folder with a trailing backslash; empty before Create succeeds.
    const CString& GetPath() const { return m_strPath; }

    // strPath, a file in the folder, stays on removal (a replacement at the
    // next start takes it from there).
    void Keep(const CString& strPath) { m_kept.push_back(strPath); }

    // Whether pszFolder (trailing backslash) has the place and the form of
    // such a folder: directly in the temporary folder, under this class's
    // prefix. It says nothing of who made it.
    static BOOL IsNamedLikeOne(LPCSTR pszFolder);

    // Deletes the files in the folder that are not kept, then the folder.
    // TRUE when it is gone (or was never made); FALSE when something stays
    // in it. Afterwards GetPath is empty either way: the object is done with
    // the folder, and what stays is for the caller to schedule.
    BOOL Remove();

private:
    CString m_strPath;
    std::vector<CString> m_kept;
};

#endif
