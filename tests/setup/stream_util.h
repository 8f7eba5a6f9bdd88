#ifndef TESTS_SETUP_STREAM_UTIL_H
#define TESTS_SETUP_STREAM_UTIL_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "core/setupinfo.h"
#include "framework/archive.h"
#include "framework/file.h"

using Bytes = std::vector<BYTE>;

inline Bytes ReadBinaryFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream the package build makes from package/kronvik.toml.
inline Bytes ShippedStream()
{
    return ReadBinaryFile(SHIPPED_STREAM);
}

template <typename T>
void LoadFrom(const Bytes& bytes, T& object)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    object.Serialize(ar);
}

template <typename T>
Bytes StoreToBytes(T& object)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    ar.Close();
    return file.GetData();
}

inline void WriteBinaryFile(const std::string& strPath, const Bytes& bytes)
{
    std::ofstream out(strPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under the system's temporary folder, removed with its contents.
class TempFolder {
public:
    TempFolder()
    {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "setupcore_test.XXXXXX").string();
        if (!mkdtemp(&strTemplate[0]))
            throw std::runtime_error("cannot make a temporary folder");
        m_path = strTemplate;
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const char* pszName) const { return (m_path / pszName).string(); }

private:
    std::filesystem::path m_path;
};

// Little-endian appenders for building streams by hand.
inline void PutWord(Bytes& b, WORD w)
{
    b.push_back(static_cast<BYTE>(w));
    b.push_back(static_cast<BYTE>(w >> 8));
}

inline void PutDword(Bytes& b, DWORD dw)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<BYTE>(dw >> (8 * i)));
}

inline void PutShortString(Bytes& b, const std::string& str)
{
    b.push_back(static_cast<BYTE>(str.size()));
    b.insert(b.end(), str.begin(), str.end());
}

#endif
