#ifndef SETUP_ENGINE_RESTART_H
#define SETUP_ENGINE_RESTART_H

#include "framework/winsupport.h"

#include "framework/cstring.h"

// What waits for the next start of Windows: files that replace files in
// use, folders that go after them, and the restart itself.

// Whether the installation left something for the next start, and whether
// setup may offer that start.
class CRestartPlan {
public:
    // A replacement waits for the next start; never cleared.
    void Require() { m_bRequired = TRUE; }
    BOOL IsRequired() const { return m_bRequired; }

    // Under /NORESTART Windows is never restarted, nor is a restart offered.
    void SetNoRestart(BOOL bNoRestart) { m_bNoRestart = bNoRestart; }
    BOOL MayOffer() const { return !m_bNoRestart; }

private:
    BOOL m_bRequired = FALSE;
    BOOL m_bNoRestart = FALSE;
};

// Replaces the path by its short form in lower case. An empty path counts
// as success; on failure the path is left as it was.
BOOL GetShortLowerPath(CString& strPath);

// Schedules the replacement of strDest by strSource at the next start:
// strSource is first moved to strDest + ".new" (and then names it), then
// the move is registered with the system (NT family) or written into the
// "rename" section of WININIT.INI (Windows 95 family).
BOOL ScheduleReplacement(CString& strSource, const CString& strDest, BOOL bWindowsNT,
                         BOOL* pbMoved);

// Schedules the deletion of strFolder (trailing backslash or not) at the
// next start, after the replacements scheduled before it, in the system's
// delayed-move list; a folder is deleted then only if empty. FALSE on the
// 95 family, whose WININIT.INI cannot delete folders.
BOOL ScheduleRemoval(const CString& strFolder, BOOL bWindowsNT);

// Asks Windows for a forced restart; on the NT family the process first
// enables the shutdown privilege of its token, and any failure there (the
// privilege not held included) gives FALSE before the request.
BOOL RequestRestart(BOOL bWindowsNT);

#endif
