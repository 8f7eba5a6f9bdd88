#include <gtest/gtest.h>

#include "framework/cstring.h"

namespace {

TEST(CString, SearchAndSlicesClampTheirPositions)
{
    const CString str = "C:\\Program Files\\Kronvik\\";
    EXPECT_EQ(str.GetLength(), 25);
    EXPECT_EQ(str.Find('\\'), 2);
    EXPECT_EQ(str.Find('\\', 3), 16);
    EXPECT_EQ(str.Find("Files"), 11);
    EXPECT_EQ(str.Find("files"), -1);
    EXPECT_EQ(str.Find('x', 100), -1);
    EXPECT_EQ(str.ReverseFind('\\'), 24);
    EXPECT_EQ(str.Left(2), "C:");
    EXPECT_EQ(str.Left(-1), "");
    EXPECT_EQ(str.Left(99), str);
    EXPECT_EQ(str.Right(8), "Kronvik\\");
    EXPECT_EQ(str.Right(99), str);
    EXPECT_EQ(str.Mid(3, 7), "Program");
    EXPECT_EQ(str.Mid(17), "Kronvik\\");
    EXPECT_EQ(str.Mid(30), "");
}

TEST(CString, EditingOperations)
{
    CString str = "a-b-c";
    EXPECT_EQ(str.Replace("-", "--"), 2);
    EXPECT_EQ(str, "a--b--c");
    EXPECT_EQ(str.Replace('-', '+'), 4);
    EXPECT_EQ(str, "a++b++c");
    EXPECT_EQ(str.Replace("", "x"), 0);

    CString strCase = "Kronvik.EXE";
    EXPECT_EQ(strCase.MakeUpper(), "KRONVIK.EXE");
    EXPECT_EQ(strCase.MakeLower(), "kronvik.exe");
    EXPECT_EQ(strCase.CompareNoCase("KRONVIK.exe"), 0);
    EXPECT_LT(strCase.CompareNoCase("kronvik.exf"), 0);
    EXPECT_GT(strCase.Compare("kronvik"), 0);

    CString strSpaces = " \t text \r\n";
    EXPECT_EQ(strSpaces.TrimLeft().TrimRight(), "text");

    CString strFormatted;
    strFormatted.Format("%s %d.%02u", "Kronvik", 2, 3u);
    EXPECT_EQ(strFormatted, "Kronvik 2.03");
    strFormatted.Format("%s", std::string(1000, 'y').c_str());
    EXPECT_EQ(strFormatted.GetLength(), 1000);

    CString strJoined = CString("a") + "b" + 'c';
    strJoined += CString("d");
    EXPECT_EQ(strJoined, "abcd");
    EXPECT_EQ("abcd", strJoined);
    EXPECT_NE(strJoined, "abc");
    strJoined.Empty();
    EXPECT_TRUE(strJoined.IsEmpty());
}

} // namespace
