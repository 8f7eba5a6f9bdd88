#ifndef SETUP_UNINSTALLER_REGISTRY_H
#define SETUP_UNINSTALLER_REGISTRY_H

#include "framework/winsupport.h"

#include <string>
#include <vector>

class CSetupFile;
class CSetupRegEntry;

// The uninstaller's registry work, through setup's registry key. What
// cannot be removed is added to left, by its key (and value) name.

// The predefined root an entry names; the stream holds its handle value.
HKEY RootOf(const CSetupRegEntry& entry);

// Deletes the key if nothing is left in it; true when it is gone.
bool DeleteKeyIfEmpty(HKEY hRoot, const std::string& strKey);

// An App Paths key of the file's name below hRoot that names another
// program is not ours.
bool IsOwnAppPath(const CSetupFile& file, HKEY hRoot);

// One user fewer of a shared file: true when it was the last one and the
// file is to go. A file without a count is someone else's.
bool ReleaseSharedFile(const std::string& strPath, std::vector<std::string>& left);

// A key of this program's own (App Paths, the uninstall entry): its values
// go, then the key when nothing else is in it.
void RemoveWholeKey(HKEY hRoot, const std::string& strKey, std::vector<std::string>& left);

// An entry names a value, which goes; its key goes when left empty if
// setup wrote the entry. An entry for the uninstaller only without a value
// name names the key itself, which goes when empty.
void RemoveRegEntry(const CSetupRegEntry& entry, std::vector<std::string>& left);

#endif
