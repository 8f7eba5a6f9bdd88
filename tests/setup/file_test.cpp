#include <gtest/gtest.h>

#include <string>

#include "stream_util.h"

namespace {

TEST(File, OpenReportsAMissingFile)
{
    const TempFolder folder;
    const std::string strPath = folder.Path("missing.dat");
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(strPath.c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_NE(std::string(error.GetErrorMessage()).find("missing.dat"), std::string::npos);
    // Writing without create needs the file too.
    EXPECT_FALSE(file.Open(strPath.c_str(), CFile::modeWrite, &error));
    EXPECT_THROW(CFile(strPath.c_str(), CFile::modeRead), CFileException);
}

TEST(File, CreateTruncatesAndNoTruncateKeeps)
{
    const TempFolder folder;
    const std::string strPath = folder.Path("data.bin");
    WriteBinaryFile(strPath, Bytes(100, 0xAA));
    {
        CFile file(strPath.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeNoTruncate);
        EXPECT_EQ(file.GetLength(), 100u);
        file.Write("xy", 2);
        file.Close();
    }
    Bytes kept = ReadBinaryFile(strPath);
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept[0], 'x');
    EXPECT_EQ(kept[2], 0xAA);
    {
        CFile file(strPath.c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write("z", 1);
        file.Close();
    }
    EXPECT_EQ(ReadBinaryFile(strPath), Bytes{'z'});
}

// CR LF, LF and a last line without its end all read as lines.
TEST(File, ReadStringSplitsLines)
{
    const TempFolder folder;
    const std::string strPath = folder.Path("licence.txt");
    const std::string strText = "one\r\ntwo\nthree";
    WriteBinaryFile(strPath, Bytes(strText.begin(), strText.end()));
    CStdioFile file(strPath.c_str(), CFile::modeRead | CFile::typeText);
    CString strLine;
    std::string strLines;
    while (file.ReadString(strLine))
        strLines += std::string(strLine) + "|";
    EXPECT_EQ(strLines, "one|two|three|");
}

TEST(File, RemoveDeletesOrThrows)
{
    const TempFolder folder;
    const std::string strPath = folder.Path("gone.txt");
    WriteBinaryFile(strPath, Bytes{1});
    CFile::Remove(strPath.c_str());
    EXPECT_FALSE(std::filesystem::exists(strPath));
    EXPECT_THROW(CFile::Remove(strPath.c_str()), CFileException);
}

} // namespace
