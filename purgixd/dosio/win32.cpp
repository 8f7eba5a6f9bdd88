// The DOS services on 32-bit Windows. Drive letters, attributes and file
// times are the system's own; what this file adds is the behaviour of the
// other hosts: only regular disk files are opened, a folder search is a
// sorted snapshot filtered by the DOS wildcard rules, and reparse points
// (symbolic links, junctions, mount points) are never handed to the core as
// files or folders.
#include "dosio.h"
#include "find_results.h"
#include "windows_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The ANSI calls take no more than MAX_PATH characters.
enum { HOST_MAX_PATH = MAX_PATH };

// DOS hands out handles from 5 on; 0 to 4 are the standard devices. The
// tool holds one file open at a time.
enum { FIRST_HANDLE = 5, MAX_OPEN_FILES = 16 };

HANDLE aOpenFiles[MAX_OPEN_FILES];

// 1970-01-01 in FILETIME ticks, the 100 ns since 1601-01-01.
const uint64_t UNIX_EPOCH_IN_FILETIME = 116444736000000000ULL;
const uint64_t FILETIME_TICKS_PER_SECOND = 10000000ULL;

const DWORD NOT_REGULAR = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
const DWORD DOS_ATTRIBUTE_BITS = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE;
const DWORD DOS_SETTABLE_BITS = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_ARCHIVE;
// Settable attributes that DOS does not know; they survive a change of the
// DOS bits.
const DWORD HOST_ONLY_BITS = FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Copies the tool's path with '/' turned into '\'. Fails for a path that
// does not fit and for the device namespaces (\\.\, \\?\, \??\), which name
// raw disks, volumes and pipes, never a DOS file.
bool toHostPath(const char *szPath, char *szHost)
{
    if (szPath == nullptr)
        return false;
    size_t uLength = strlen(szPath);
    if (uLength >= HOST_MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    for (size_t i = 0; i <= uLength; ++i)
        szHost[i] = szPath[i] == '/' ? '\\' : szPath[i];
    bool bDeviceNamespace = szHost[0] == '\\' && uLength >= 4 && szHost[3] == '\\'
        && ((szHost[1] == '\\' && (szHost[2] == '.' || szHost[2] == '?'))
            || (szHost[1] == '?' && szHost[2] == '?'));
    if (bDeviceNamespace) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    return true;
}

// szFolder + '\' (unless it already ends in a separator or is a bare
// drive "X:") + szName; false when the result does not fit.
bool joinPath(const char *szFolder, const char *szName, char *szJoined)
{
    size_t uFolderLength = strlen(szFolder);
    bool bNeedsSeparator = uFolderLength > 0 && !isSeparator(szFolder[uFolderLength - 1])
        && !(uFolderLength == 2 && szFolder[1] == ':');
    int iLength = snprintf(szJoined, HOST_MAX_PATH, "%s%s%s", szFolder, bNeedsSeparator ? "\\" : "", szName);
    return iLength >= 0 && iLength < HOST_MAX_PATH;
}

int foldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

// Compares ignoring case the way the POSIX host's strcasecmp does, folding
// to lower case, so that both hosts sort names alike.
int compareFolded(const char *szLeft, const char *szRight)
{
    const unsigned char *pLeft = reinterpret_cast<const unsigned char *>(szLeft);
    const unsigned char *pRight = reinterpret_cast<const unsigned char *>(szRight);
    for (;; ++pLeft, ++pRight) {
        int iDifference = foldCase(*pLeft) - foldCase(*pRight);
        if (iDifference != 0 || *pLeft == '\0')
            return iDifference;
    }
}

int16_t toHandle(HANDLE hFile)
{
    for (int i = 0; i < MAX_OPEN_FILES; ++i) {
        if (aOpenFiles[i] == nullptr) {
            aOpenFiles[i] = hFile;
            return static_cast<int16_t>(FIRST_HANDLE + i);
        }
    }
    CloseHandle(hFile);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return -1;
}

// The open file behind a handle, null for a handle that is not open.
HANDLE fromHandle(int16_t iFile)
{
    if (iFile < FIRST_HANDLE || iFile >= FIRST_HANDLE + MAX_OPEN_FILES)
        return nullptr;
    return aOpenFiles[iFile - FIRST_HANDLE];
}

bool isRegularDiskFile(HANDLE hFile)
{
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileType(hFile) == FILE_TYPE_DISK && GetFileInformationByHandle(hFile, &info)
        && (info.dwFileAttributes & NOT_REGULAR) == 0;
}

// Opens the path itself, not what a reparse point at it leads to, and
// refuses anything but a regular disk file before a byte is changed.
HANDLE openRegular(const char *szHost, DWORD dwDisposition, DWORD dwShare = FILE_SHARE_READ | FILE_SHARE_WRITE)
{
    HANDLE hFile = CreateFileA(szHost, GENERIC_READ | GENERIC_WRITE, dwShare, nullptr,
        dwDisposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    if (!isRegularDiskFile(hFile) || !GetFileInformationByHandle(hFile, &info) || info.nNumberOfLinks != 1) {
        CloseHandle(hFile);
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return hFile;
}

bool movePosition(HANDLE hFile, int64_t iDistance, DWORD dwMethod, ufsize *puPosition)
{
    LARGE_INTEGER liDistance;
    LARGE_INTEGER liPosition;
    liDistance.QuadPart = iDistance;
    if (!SetFilePointerEx(hFile, liDistance, &liPosition, dwMethod))
        return false;
    if (puPosition != nullptr)
        *puPosition = static_cast<ufsize>(liPosition.QuadPart);
    return true;
}

bool setPosition(HANDLE hFile, ufsize uOffset)
{
    return uOffset <= static_cast<ufsize>(INT64_MAX)
        && movePosition(hFile, static_cast<int64_t>(uOffset), FILE_BEGIN, nullptr);
}

// Sets the length and leaves the position where it was, as ftruncate does.
// A file already of that length is left alone: on a full disk Wine fails
// even to set a length that does not change.
bool setLength(HANDLE hFile, ufsize uLength)
{
    LARGE_INTEGER liLength;
    if (GetFileSizeEx(hFile, &liLength) && static_cast<ufsize>(liLength.QuadPart) == uLength)
        return true;
    ufsize uPosition;
    if (!movePosition(hFile, 0, FILE_CURRENT, &uPosition) || !setPosition(hFile, uLength))
        return false;
    bool bOk = SetEndOfFile(hFile) != 0;
    return setPosition(hFile, uPosition) && bOk;
}

bool isDiskFull(DWORD dwError)
{
    return dwError == ERROR_DISK_FULL || dwError == ERROR_HANDLE_DISK_FULL || dwError == ERROR_FILE_TOO_LARGE;
}

int64_t ticksOf(const FILETIME &ft)
{
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME fileTimeOf(uint64_t uTicks)
{
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(uTicks);
    ft.dwHighDateTime = static_cast<DWORD>(uTicks >> 32);
    return ft;
}

// The DOS stamp of a file time in local time. DOS counts from 1980 to 2107;
// times outside get the nearest end.
void dosStampOf(const FILETIME &ftUniversal, uint16_t *puDate, uint16_t *puTime)
{
    FILETIME ftLocal;
    WORD wDate;
    WORD wTime;
    if (FileTimeToLocalFileTime(&ftUniversal, &ftLocal) && FileTimeToDosDateTime(&ftLocal, &wDate, &wTime)) {
        *puDate = wDate;
        *puTime = wTime;
        return;
    }
    SYSTEMTIME st;
    bool bLate = FileTimeToSystemTime(&ftUniversal, &st) && st.wYear > 2107;
    *puDate = bLate ? static_cast<uint16_t>((127 << 9) | (12 << 5) | 31) : static_cast<uint16_t>((1 << 5) | 1);
    *puTime = bLate ? static_cast<uint16_t>((23 << 11) | (59 << 5) | 29) : 0;
}

// DOS attributes of a path; reparse points and devices do not count as
// files or folders.
bool hostAttributes(const char *szHost, DWORD *pdwAttributes)
{
    DWORD dwAttributes = GetFileAttributesA(szHost);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((dwAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    *pdwAttributes = dwAttributes;
    return true;
}

bool runningOnWine()
{
    static int iWine = -1;
    if (iWine < 0)
        iWine = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != nullptr ? 1 : 0;
    return iWine == 1;
}

typedef DWORD(WINAPI *FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);

// The path an object resolves to, without the "\\?\" in front; false when
// it cannot be opened or told.
bool finalPathOf(const char *szHost, char *szFinal)
{
    static FinalPathFunction pfnFinalPath = nullptr;
    if (pfnFinalPath == nullptr) {
        FARPROC pfnFound = GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA");
        pfnFinalPath = reinterpret_cast<FinalPathFunction>(reinterpret_cast<void (*)()>(pfnFound));
        if (pfnFinalPath == nullptr)
            return false;
    }
    HANDLE hObject = CreateFileA(szHost, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hObject == INVALID_HANDLE_VALUE)
        return false;
    char szResolved[HOST_MAX_PATH + 8];
    DWORD dwLength = pfnFinalPath(hObject, szResolved, sizeof szResolved, 0);
    CloseHandle(hObject);
    if (dwLength == 0 || dwLength >= sizeof szResolved)
        return false;
    const char *szPath = strncmp(szResolved, "\\\\?\\", 4) == 0 ? szResolved + 4 : szResolved;
    if (strlen(szPath) >= HOST_MAX_PATH)
        return false;
    memcpy(szFinal, szPath, strlen(szPath) + 1);
    return true;
}

// Under Wine a Unix symbolic link is no reparse point to a Win32 program (a
// link to a folder only carries the reparse attribute), and opening,
// renaming or deleting it acts on its target. What gives it away is that
// the object does not resolve to its own folder's path plus its own name.
// Links in the folders above the last part are followed, as on the other
// hosts; a short (8.3) spelling of the last part counts as another name
// too, which costs nothing, since the core only uses the names a search
// returns. Real Windows needs none of this: FILE_FLAG_OPEN_REPARSE_POINT and
// the reparse attribute tell.
bool isWineLink(const char *szHost)
{
    if (!runningOnWine())
        return false;
    DWORD dwAttributes = GetFileAttributesA(szHost);
    if (dwAttributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if ((dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return true;
    char szFull[HOST_MAX_PATH];
    char *szName = nullptr;
    DWORD dwLength = GetFullPathNameA(szHost, sizeof szFull, szFull, &szName);
    if (dwLength == 0 || dwLength >= sizeof szFull || szName == nullptr || *szName == '\0')
        return false;
    char szFolder[HOST_MAX_PATH];
    size_t uFolderLength = static_cast<size_t>(szName - szFull);
    memcpy(szFolder, szFull, uFolderLength);
    szFolder[uFolderLength] = '\0';
    char szFinalFolder[HOST_MAX_PATH];
    char szExpected[HOST_MAX_PATH];
    char szFinal[HOST_MAX_PATH];
    // What cannot be resolved is not trusted.
    if (!finalPathOf(szFolder, szFinalFolder) || !joinPath(szFinalFolder, szName, szExpected)
        || !finalPathOf(szHost, szFinal))
        return true;
    return compareFolded(szExpected, szFinal) != 0;
}

// The host path of a file or folder the caller is about to change. Under
// Wine a link is refused here, since every change would reach its target.
bool toItemPath(const char *szPath, char *szHost)
{
    if (!toHostPath(szPath, szHost))
        return false;
    if (isWineLink(szHost)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

struct FolderEntry {
    char szName[DOS_MAX_PATH];
    DWORD dwAttributes;
    DWORD dwReparseTag;
};

struct FolderSnapshot {
    FolderEntry *pEntries;
    size_t uCount;
};

bool appendEntry(FolderSnapshot *pSnapshot, size_t *puCapacity, const WIN32_FIND_DATAA &data)
{
    if (pSnapshot->uCount == *puCapacity) {
        size_t uCapacity = *puCapacity == 0 ? 16 : *puCapacity * 2;
        void *pGrown = realloc(pSnapshot->pEntries, uCapacity * sizeof(FolderEntry));
        if (pGrown == nullptr)
            return false;
        pSnapshot->pEntries = static_cast<FolderEntry *>(pGrown);
        *puCapacity = uCapacity;
    }
    FolderEntry *pEntry = &pSnapshot->pEntries[pSnapshot->uCount++];
    snprintf(pEntry->szName, sizeof pEntry->szName, "%s", data.cFileName);
    pEntry->dwAttributes = data.dwFileAttributes;
    // The find data carries the reparse tag only for reparse points, and
    // Wine leaves it out even then (the caller clears it, so it reads 0).
    pEntry->dwReparseTag = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? data.dwReserved0 : 0;
    return true;
}

// Reads every entry of a folder once, so that what the caller does to the
// folder afterwards cannot disturb the walk. An empty folder (a drive root
// without "." and "..") gives an empty snapshot.
bool takeSnapshot(const char *szFolder, FolderSnapshot *pSnapshot)
{
    char szSearch[HOST_MAX_PATH];
    if (!joinPath(szFolder, "*", szSearch))
        return false;
    WIN32_FIND_DATAA data = {};
    HANDLE hFind = FindFirstFileA(szSearch, &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    size_t uCapacity = 0;
    bool bOk = true;
    do {
        bOk = appendEntry(pSnapshot, &uCapacity, data);
        memset(&data, 0, sizeof data);
    } while (bOk && FindNextFileA(hFind, &data));
    if (bOk && GetLastError() != ERROR_NO_MORE_FILES)
        bOk = false;
    FindClose(hFind);
    return bOk;
}

void freeSnapshot(FolderSnapshot *pSnapshot)
{
    free(pSnapshot->pEntries);
    pSnapshot->pEntries = nullptr;
    pSnapshot->uCount = 0;
}

// What a search may return: a matching regular file or real folder whose
// hidden, system and folder bits are all in the mask. Wine marks links to
// folders as reparse points but not links to files, which need a look of
// their own.
bool isFindResult(const char *szFolder, const FolderEntry &entry, const char *szWildcard, uint8_t uMask)
{
    const uint8_t uNeedsMask = DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY;
    uint8_t uAttrib = static_cast<uint8_t>(entry.dwAttributes & DOS_ATTRIBUTE_BITS);
    if ((entry.dwAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0
        || (uAttrib & uNeedsMask & ~uMask) != 0 || !dosMatchWildcard(szWildcard, entry.szName))
        return false;
    if ((entry.dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !runningOnWine())
        return true;
    char szPath[HOST_MAX_PATH];
    return joinPath(szFolder, entry.szName, szPath) && !isWineLink(szPath);
}

// Where the folder part of a pattern ends: after its last separator, or
// after a bare drive "X:".
size_t folderPartLength(const char *szPattern)
{
    size_t uLength = 0;
    for (size_t i = 0; szPattern[i] != '\0'; ++i) {
        if (isSeparator(szPattern[i]))
            uLength = i + 1;
    }
    if (uLength == 0 && szPattern[0] != '\0' && szPattern[1] == ':')
        uLength = 2;
    return uLength;
}

} // namespace

int16_t dosOpen(const char *szPath)
{
    char szHost[HOST_MAX_PATH];
    if (!toItemPath(szPath, szHost))
        return -1;
    HANDLE hFile = openRegular(szHost, OPEN_EXISTING);
    return hFile != nullptr ? toHandle(hFile) : -1;
}

int16_t dosOpenUnshared(const char *szPath, bool *pbInUse)
{
    *pbInUse = false;
    char szHost[HOST_MAX_PATH];
    if (!toItemPath(szPath, szHost))
        return -1;
    HANDLE hFile = openRegular(szHost, OPEN_EXISTING, 0);
    if (hFile == nullptr) {
        *pbInUse = GetLastError() == ERROR_SHARING_VIOLATION;
        return -1;
    }
    return toHandle(hFile);
}

int16_t dosCreateNew(const char *szPath, bool *pbExists)
{
    *pbExists = false;
    char szHost[HOST_MAX_PATH];
    if (!toItemPath(szPath, szHost))
        return -1;
    HANDLE hFile = openRegular(szHost, CREATE_NEW);
    if (hFile == nullptr) {
        const DWORD dwError = GetLastError();
        *pbExists = dwError == ERROR_FILE_EXISTS || dwError == ERROR_ALREADY_EXISTS;
        return -1;
    }
    return toHandle(hFile);
}

bool dosClose(int16_t iFile)
{
    HANDLE hFile = fromHandle(iFile);
    if (hFile == nullptr)
        return false;
    aOpenFiles[iFile - FIRST_HANDLE] = nullptr;
    return CloseHandle(hFile) != 0;
}

// A full disk makes Windows refuse the whole request, where DOS writes what
// fits: the rest is offered in ever smaller pieces until not even one byte
// goes in, so that the last free cluster and the slack of the file's last
// cluster get covered too.
bool dosWrite(int16_t iFile, const void *pData, uint16_t uLength, uint16_t *puWritten)
{
    const char *pBytes = static_cast<const char *>(pData);
    HANDLE hFile = fromHandle(iFile);
    ufsize uStart = 0;
    bool bOk = hFile != nullptr && movePosition(hFile, 0, FILE_CURRENT, &uStart);
    DWORD dwDone = 0;
    DWORD dwPiece = uLength;
    while (bOk && dwDone < uLength && dwPiece > 0) {
        DWORD dwRequest = uLength - dwDone < dwPiece ? uLength - dwDone : dwPiece;
        DWORD dwWritten = 0;
        BOOL bWritten = WriteFile(hFile, pBytes + dwDone, dwRequest, &dwWritten, nullptr);
        dwDone += dwWritten <= dwRequest ? dwWritten : 0;
        if (bWritten) {
            if (dwWritten == 0)
                break;
            continue;
        }
        if (!isDiskFull(GetLastError())) {
            bOk = false;
            break;
        }
        // Systems differ in where a refused write leaves the position.
        bOk = setPosition(hFile, uStart + dwDone);
        dwPiece /= 2;
    }
    if (puWritten != nullptr)
        *puWritten = static_cast<uint16_t>(dwDone);
    return bOk;
}

bool dosCommit(int16_t iFile)
{
    HANDLE hFile = fromHandle(iFile);
    return hFile != nullptr && FlushFileBuffers(hFile) != 0;
}

bool dosSeekSet(int16_t iFile, ufsize uOffset)
{
    HANDLE hFile = fromHandle(iFile);
    return hFile != nullptr && setPosition(hFile, uOffset);
}

bool dosSeekEnd(int16_t iFile, ufsize *puLength)
{
    HANDLE hFile = fromHandle(iFile);
    return hFile != nullptr && movePosition(hFile, 0, FILE_END, puLength);
}

bool dosSetLength(int16_t iFile, ufsize uLength)
{
    HANDLE hFile = fromHandle(iFile);
    return hFile != nullptr && setLength(hFile, uLength);
}

// iHost holds the creation, access and write times as FILETIME ticks.
bool dosGetFileStamp(int16_t iFile, DosFileStamp *pStamp)
{
    HANDLE hFile = fromHandle(iFile);
    FILETIME ftCreation;
    FILETIME ftAccess;
    FILETIME ftWrite;
    if (hFile == nullptr || !GetFileTime(hFile, &ftCreation, &ftAccess, &ftWrite))
        return false;
    memset(pStamp->iHost, 0, sizeof pStamp->iHost);
    pStamp->iHost[0] = ticksOf(ftCreation);
    pStamp->iHost[1] = ticksOf(ftAccess);
    pStamp->iHost[2] = ticksOf(ftWrite);
    dosStampOf(ftWrite, &pStamp->uDate, &pStamp->uTime);
    return true;
}

bool dosSetFileStamp(int16_t iFile, const DosFileStamp *pStamp)
{
    HANDLE hFile = fromHandle(iFile);
    if (hFile == nullptr)
        return false;
    FILETIME ftCreation = fileTimeOf(static_cast<uint64_t>(pStamp->iHost[0]));
    FILETIME ftAccess = fileTimeOf(static_cast<uint64_t>(pStamp->iHost[1]));
    FILETIME ftWrite = fileTimeOf(static_cast<uint64_t>(pStamp->iHost[2]));
    return SetFileTime(hFile, &ftCreation, &ftAccess, &ftWrite) != 0;
}

bool dosGetAttributes(const char *szPath, uint8_t *puAttrib)
{
    char szHost[HOST_MAX_PATH];
    DWORD dwAttributes;
    if (!toItemPath(szPath, szHost) || !hostAttributes(szHost, &dwAttributes))
        return false;
    *puAttrib = static_cast<uint8_t>(dwAttributes & DOS_ATTRIBUTE_BITS);
    return true;
}

// Replaces the DOS bits only; the folder bit and the host's own attributes
// stay as they are.
bool dosSetAttributes(const char *szPath, uint8_t uAttrib)
{
    char szHost[HOST_MAX_PATH];
    DWORD dwAttributes;
    if (!toItemPath(szPath, szHost) || !hostAttributes(szHost, &dwAttributes))
        return false;
    DWORD dwNew = (dwAttributes & HOST_ONLY_BITS) | (uAttrib & DOS_SETTABLE_BITS);
    return SetFileAttributesA(szHost, dwNew != 0 ? dwNew : FILE_ATTRIBUTE_NORMAL) != 0;
}

// All three times of the file, creation included, so that none of them
// tells when it was made or used.
bool dosSetTimes(const char *szPath, uint32_t uTime)
{
    char szHost[HOST_MAX_PATH];
    if (!toItemPath(szPath, szHost))
        return false;
    HANDLE hFile = CreateFileA(szHost, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return false;
    FILETIME ft = fileTimeOf(UNIX_EPOCH_IN_FILETIME + uTime * FILETIME_TICKS_PER_SECOND);
    bool bOk = SetFileTime(hFile, &ft, &ft, &ft) != 0;
    CloseHandle(hFile);
    return bOk;
}

// Without MOVEFILE_REPLACE_EXISTING an existing new name makes the call
// fail, and without MOVEFILE_COPY_ALLOWED nothing is copied to another
// drive.
bool dosRename(const char *szOldPath, const char *szNewPath)
{
    char szOldHost[HOST_MAX_PATH];
    char szNewHost[HOST_MAX_PATH];
    return toItemPath(szOldPath, szOldHost) && toHostPath(szNewPath, szNewHost)
        && MoveFileExA(szOldHost, szNewHost, 0) != 0;
}

bool dosDelete(const char *szPath)
{
    char szHost[HOST_MAX_PATH];
    return toItemPath(szPath, szHost) && DeleteFileA(szHost) != 0;
}

bool dosRemoveFolder(const char *szPath)
{
    char szHost[HOST_MAX_PATH];
    return toItemPath(szPath, szHost) && RemoveDirectoryA(szHost) != 0;
}

// Only reparse points that stand for another name (symbolic links,
// junctions, mount points) are links. Removing one removes the link, never
// its target. Other reparse points hold data of their own; they stay, and
// so does the folder.
bool dosRemoveLinks(const char *szFolder)
{
    char szHost[HOST_MAX_PATH];
    FolderSnapshot snapshot = {};
    if (!toHostPath(szFolder, szHost))
        return false;
    bool bOk = takeSnapshot(szHost, &snapshot);
    // Every link is tried, also after one could not be removed.
    for (size_t i = 0; i < snapshot.uCount; ++i) {
        const FolderEntry &entry = snapshot.pEntries[i];
        if ((entry.dwAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || !IsReparseTagNameSurrogate(entry.dwReparseTag))
            continue;
        char szLink[HOST_MAX_PATH];
        bool bRemoved = joinPath(szHost, entry.szName, szLink)
            && ((entry.dwAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? RemoveDirectoryA(szLink) : DeleteFileA(szLink));
        bOk = bOk && bRemoved;
    }
    freeSnapshot(&snapshot);
    return bOk;
}

bool dosFindFirst(const char *szPattern, uint8_t uMask, DosFind *pFind)
{
    char szHost[HOST_MAX_PATH];
    pFind->pHost = nullptr;
    pFind->bFailed = true;
    if (!toHostPath(szPattern, szHost))
        return false;
    size_t uFolderLength = folderPartLength(szHost);
    char szWildcard[HOST_MAX_PATH];
    memcpy(szWildcard, szHost + uFolderLength, strlen(szHost + uFolderLength) + 1);
    szHost[uFolderLength] = '\0';
    FolderSnapshot snapshot = {};
    bool bOk = takeSnapshot(szHost, &snapshot) && findResultsStart(pFind);
    for (size_t i = 0; bOk && i < snapshot.uCount; ++i) {
        const FolderEntry &entry = snapshot.pEntries[i];
        if (isFindResult(szHost, entry, szWildcard, uMask))
            bOk = findResultsAdd(pFind, entry.szName, static_cast<uint8_t>(entry.dwAttributes & DOS_ATTRIBUTE_BITS));
    }
    freeSnapshot(&snapshot);
    pFind->bFailed = !bOk;
    return findResultsFirst(pFind, bOk);
}

bool dosIsRootFolder(const char *szPath)
{
    char szHost[HOST_MAX_PATH];
    char szFull[HOST_MAX_PATH];
    if (!toHostPath(szPath, szHost))
        return false;
    const DWORD dwLength = GetFullPathNameA(szHost, sizeof szFull, szFull, nullptr);
    return dwLength == 3 && szFull[1] == ':' && szFull[2] == '\\';
}

// The cluster geometry from GetDiskFreeSpaceA, the byte counts from
// GetDiskFreeSpaceExA, whose figures are not capped at 2 GB. The free space
// is what this user may fill.
bool dosGetDiskFree(uint8_t uDrive, DosDiskFree *pFree)
{
    if (uDrive < 1 || uDrive > 26)
        return false;
    char szRoot[] = "A:\\";
    szRoot[0] = static_cast<char>('A' + uDrive - 1);
    DWORD dwSectorsPerCluster;
    DWORD dwBytesPerSector;
    DWORD dwFreeClusters;
    DWORD dwTotalClusters;
    ULARGE_INTEGER uliAvailable;
    ULARGE_INTEGER uliTotal;
    ULARGE_INTEGER uliFree;
    if (!GetDiskFreeSpaceA(szRoot, &dwSectorsPerCluster, &dwBytesPerSector, &dwFreeClusters, &dwTotalClusters)
        || !GetDiskFreeSpaceExA(szRoot, &uliAvailable, &uliTotal, &uliFree))
        return false;
    ufsize uClusterBytes = static_cast<ufsize>(dwSectorsPerCluster) * dwBytesPerSector;
    if (uClusterBytes == 0)
        return false;
    pFree->uTotalClusters = uliTotal.QuadPart / uClusterBytes;
    pFree->uAvailClusters = uliAvailable.QuadPart / uClusterBytes;
    pFree->uSectorsPerCluster = dwSectorsPerCluster;
    pFree->uBytesPerSector = dwBytesPerSector;
    return true;
}

uint16_t dosGetProcessId()
{
    return static_cast<uint16_t>(GetCurrentProcessId());
}
