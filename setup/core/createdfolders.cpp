// The list of folders setup created, stored in uninstall.dat after the setup information.
#include "core/createdfolders.h"

namespace {

// The smallest stored folder: an empty string's one length byte.
const ULONGLONG MIN_FOLDER_BYTES = 1;

} // namespace

void StoreCreatedFolders(CArchive& ar, const std::vector<CString>& folders)
{
    ar << static_cast<DWORD>(folders.size());
    for (const CString& strFolder : folders)
        ar << strFolder;
}

void LoadCreatedFolders(CArchive& ar, std::vector<CString>& folders)
{
    folders.clear();
    if (ar.GetBytesLeft() == 0)
        return;
    DWORD nCount = 0;
    ar >> nCount;
    ar.CheckBytesLeft(nCount * MIN_FOLDER_BYTES);
    folders.resize(nCount);
    for (CString& strFolder : folders)
        ar >> strFolder;
}
