#ifndef SETUP_FRAMEWORK_WININIT_H
#define SETUP_FRAMEWORK_WININIT_H

#include "framework/winsupport.h"

#include <string>
#include <vector>

// WININIT.INI in the Windows folder, through whose [rename] section the 95
// family makes moves at the next start: lines of target=source in short
// paths; NUL as the target deletes the source. Several lines may name the
// same target.

// The file's full path; empty when the Windows folder's path does not fit.
std::string WininitPath();

// Writes the line target=source; a line of the same target is replaced.
BOOL SetWininitRename(LPCSTR pszTarget, LPCSTR pszSource);

// The section's lines in their order; none when the file or section is missing.
std::vector<std::string> ReadWininitRenames();

// Replaces the whole section by these lines.
BOOL WriteWininitRenames(const std::vector<std::string>& lines);

#endif
