#include <gtest/gtest.h>

#include <string>

#include "stream_util.h"

namespace {

Bytes StoreString(const CString& str)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar << str;
    ar.Close();
    return file.GetData();
}

CString LoadString(const Bytes& bytes, ULONGLONG* pLeft = nullptr)
{
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    CString str;
    ar >> str;
    if (pLeft)
        *pLeft = ar.GetBytesLeft();
    return str;
}

// Length prefixes of the stream format: one byte below 255, 0xFF + WORD
// below 65534, 0xFF + 0xFFFF + DWORD above.
TEST(Archive, StringLengthPrefixes)
{
    struct Case {
        int nLength;
        Bytes prefix;
    };
    const Case cases[] = {
        {0, {0x00}},
        {3, {0x03}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {65533, {0xFF, 0xFD, 0xFF}},
        {65534, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nLength);
        const CString str('a', c.nLength);
        const Bytes stored = StoreString(str);
        ASSERT_EQ(stored.size(), c.prefix.size() + static_cast<std::size_t>(c.nLength));
        EXPECT_EQ(Bytes(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(c.prefix.size())), c.prefix);
        ULONGLONG ullLeft = 1;
        EXPECT_EQ(LoadString(stored, &ullLeft), str);
        EXPECT_EQ(ullLeft, 0u);
    }
    EXPECT_EQ(StoreString("abc"), (Bytes{0x03, 'a', 'b', 'c'}));
}

// 0xFF 0xFFFE marks UTF-16LE text with its own prefix; it arrives in the
// ANSI code page (Windows-1252 on the host).
TEST(Archive, WideStringsAreConvertedOnLoad)
{
    struct Case {
        const char* pszName;
        Bytes stream;
        std::string strExpected;
    };
    const Case cases[] = {
        {"ascii", {0xFF, 0xFE, 0xFF, 0x02, 'h', 0, 'i', 0}, "hi"},
        {"latin and euro", {0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 0xE9, 0, 0xAC, 0x20}, "a\xE9\x80"},
        {"not in the code page", {0xFF, 0xFE, 0xFF, 0x02, 0xA9, 0x03, 'x', 0}, "?x"},
        {"surrogate pair once", {0xFF, 0xFE, 0xFF, 0x02, 0x3D, 0xD8, 0x00, 0xDE}, "?"},
        {"empty", {0xFF, 0xFE, 0xFF, 0x00}, ""},
        {"word count", {0xFF, 0xFE, 0xFF, 0xFF, 0x01, 0x00, 'z', 0}, "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        ULONGLONG ullLeft = 1;
        EXPECT_EQ(LoadString(c.stream, &ullLeft).GetString(), c.strExpected);
        EXPECT_EQ(ullLeft, 0u);
    }
}

TEST(Archive, MalformedAndShortStringsFail)
{
    struct Case {
        const char* pszName;
        Bytes stream;
        int nCause;
    };
    const Case cases[] = {
        {"wide inside wide", {0xFF, 0xFE, 0xFF, 0xFF, 0xFE, 0xFF, 0x00}, CArchiveException::genericException},
        {"text cut short", {0x05, 'a', 'b'}, CArchiveException::endOfFile},
        {"4 GiB claimed by 3 bytes", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c'}, CArchiveException::endOfFile},
        {"wide text cut short", {0xFF, 0xFE, 0xFF, 0x02, 'a', 0, 'b'}, CArchiveException::endOfFile},
        {"huge wide count", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}, CArchiveException::endOfFile},
        {"prefix cut short", {0xFF, 0x01}, CArchiveException::endOfFile},
        {"nothing", {}, CArchiveException::endOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        try {
            LoadString(c.stream);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.nCause);
        }
    }
}

TEST(Archive, IntegersAreLittleEndian)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    ar << static_cast<BYTE>(0x12) << static_cast<WORD>(0x3456) << static_cast<DWORD>(0x789ABCDE);
    ar.Close();
    const Bytes expected = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78};
    ASSERT_EQ(file.GetData(), expected);

    CMemFile in(expected.data(), expected.size());
    CArchive load(&in, CArchive::load);
    BYTE by = 0;
    WORD w = 0;
    DWORD dw = 0;
    load >> by >> w >> dw;
    EXPECT_EQ(by, 0x12);
    EXPECT_EQ(w, 0x3456);
    EXPECT_EQ(dw, 0x789ABCDEu);
    EXPECT_THROW(load >> by, CArchiveException);
}

TEST(Archive, EachDirectionRefusesTheOther)
{
    CMemFile file;
    CArchive store(&file, CArchive::store);
    DWORD dw = 0;
    try {
        store >> dw;
        ADD_FAILURE() << "read from a storing archive";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
    const Bytes bytes = {1, 2, 3, 4};
    CMemFile in(bytes.data(), bytes.size());
    CArchive load(&in, CArchive::load);
    try {
        load << dw;
        ADD_FAILURE() << "wrote to a loading archive";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

// Data larger than the buffer crosses buffer boundaries in both directions.
TEST(Archive, SmallBufferRoundTripThroughADiskFile)
{
    const TempFolder folder;
    const std::string strPath = folder.Path("big.dat");
    CString strBig;
    for (int i = 0; i < 5000; ++i)
        strBig += static_cast<char>('A' + i % 26);
    {
        CFile file(strPath.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        CArchive ar(&file, CArchive::store, 7);
        ar << strBig << static_cast<DWORD>(0xCAFEF00D) << CString("end");
        ar.Close();
        file.Close();
    }
    CFile file(strPath.c_str(), CFile::modeRead | CFile::typeBinary);
    CArchive ar(&file, CArchive::load, 7);
    CString strA, strEnd;
    DWORD dw = 0;
    ar >> strA >> dw >> strEnd;
    EXPECT_EQ(strA, strBig);
    EXPECT_EQ(dw, 0xCAFEF00Du);
    EXPECT_EQ(strEnd, "end");
    EXPECT_EQ(ar.GetBytesLeft(), 0u);
    EXPECT_EQ(ar.GetPosition(), file.GetLength());
}

} // namespace
