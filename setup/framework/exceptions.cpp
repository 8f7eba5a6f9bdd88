// The exception family and the error reports each gives.
#include "framework/exceptions.h"

#include <cerrno>

namespace {

const char* ArchiveCauseText(int cause)
{
    switch (cause) {
    case CArchiveException::none: return "No error occurred";
    case CArchiveException::readOnly: return "Tried to write to an archive opened for loading";
    case CArchiveException::endOfFile: return "Reached the end of the file before the data was complete";
    case CArchiveException::writeOnly: return "Tried to read from an archive opened for storing";
    case CArchiveException::badIndex: return "The file holds a value out of range";
    case CArchiveException::badClass: return "The file holds an object of an unexpected kind";
    case CArchiveException::badSchema: return "The file has a format version this program does not read";
    default: return "An unknown error occurred while reading or writing the file";
    }
}

const char* FileCauseText(int cause)
{
    switch (cause) {
    case CFileException::none: return "No error occurred";
    case CFileException::fileNotFound: return "The file could not be found";
    case CFileException::badPath: return "The path is not valid";
    case CFileException::tooManyOpenFiles: return "Too many files are open";
    case CFileException::accessDenied: return "Access to the file was denied";
    case CFileException::invalidFile: return "The file handle is not valid";
    case CFileException::removeCurrentDir: return "The current folder cannot be removed";
    case CFileException::directoryFull: return "The folder cannot hold more entries";
    case CFileException::badSeek: return "The file position could not be set";
    case CFileException::hardIO: return "A hardware error occurred while accessing the file";
    case CFileException::sharingViolation: return "The file is in use by another program";
    case CFileException::lockViolation: return "A locked region of the file was accessed";
    case CFileException::diskFull: return "The disk is full";
    case CFileException::endOfFile: return "Reached the end of the file";
    default: return "An unknown error occurred while accessing the file";
    }
}

} // namespace

CString CMemoryException::GetErrorMessage() const
{
    return "Out of memory.";
}

void CArchiveException::SetPlace(const CString& strField, ULONGLONG ullOffset)
{
    m_strField = strField;
    m_ullOffset = ullOffset;
    m_bHasPlace = TRUE;
}

CString CArchiveException::GetErrorMessage() const
{
    CString str = m_strFileName.IsEmpty() ? CString() : m_strFileName + ": ";
    str += ArchiveCauseText(m_cause);
    if (m_bHasPlace) {
        CString strPlace;
        strPlace.Format(" in %s at byte offset %llu", static_cast<const char*>(m_strField),
                        static_cast<unsigned long long>(m_ullOffset));
        str += strPlace;
    }
    return str + ".";
}

int CFileException::ErrnoToCause(int nErrno)
{
    switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE: return badSeek;
    case EIO: return hardIO;
    case EBUSY: return sharingViolation;
    case ENOSPC:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

CString CFileException::GetErrorMessage() const
{
    CString str = m_strFileName.IsEmpty() ? CString() : m_strFileName + ": ";
    return str + FileCauseText(m_cause) + ".";
}
