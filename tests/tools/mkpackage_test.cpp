/*
 * Runs the mkpackage program through the shell and judges it by its exit code, its two output
 * streams and the files it leaves. Build turns a TOML manifest into a binary stream and Dump
 * prints a stream as a manifest again, so the good cases go round that circle and compare bytes.
 * The others hand in manifests, streams and command lines that must be refused, with exit code 1
 * for bad input and 2 for a bad command line. Each test works in a temporary folder of its own,
 * which is removed afterwards.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

// Read as binary, so the bytes of a stream arrive unchanged. A file that can't be opened gives an
// empty string, and two missing files would compare equal, so check the exit code of a build
// before comparing its output.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& str)
{
    // Opening truncates an existing file, which lets the loops below use one name again and again.
    std::ofstream out(path, std::ios::binary);
    out << str;
}

struct Result {
    // The exit code of the program, or -1 if the command didn't end in the normal way.
    int nExit;
    std::string strOut;
    std::string strErr;
};

// Runs mkpackage in a fresh folder; the arguments are names inside it.
class MkpackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string strTemplate = (fs::temp_directory_path() / "mkpackage_test.XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder, so it needs the writable
        // buffer of the string, which holds the real name afterwards.
        if (!mkdtemp(&strTemplate[0]))
            throw std::runtime_error("cannot make a temporary folder");
        m_dir = strTemplate;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path In(const char* pszName) const { return m_dir / pszName; }

    // Keeps the shell from splitting or expanding a path. The string must not contain a single
    // quote itself.
    static std::string Quote(const std::string& str) { return "'" + str + "'"; }

    // The arguments go to the shell as they are, so one string can hold several of them and
    // callers quote the paths. Each run overwrites the files "stdout" and "stderr" in the test's
    // folder; both are read before returning, so earlier results stay valid.
    Result Run(const std::string& strArgs) const
    {
        const fs::path out = m_dir / "stdout", err = m_dir / "stderr";
        const std::string strCommand = Quote(MKPACKAGE) + " " + strArgs + " >" + Quote(out.string()) + " 2>" +
                                       Quote(err.string());
        const int nStatus = std::system(strCommand.c_str());
        // system returns a wait status and not the exit code itself, so the code is taken out with
        // the macros.
        return Result{WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1, ReadText(out), ReadText(err)};
    }

    Result Build(const fs::path& manifest, const fs::path& output) const
    {
        return Run("build " + Quote(manifest.string()) + " -o " + Quote(output.string()));
    }

    Result Dump(const fs::path& stream) const { return Run("dump " + Quote(stream.string())); }

    fs::path m_dir;
};

TEST_F(MkpackageTest, KronvikBuildDumpBuildGivesTheSameBytes)
{
    ASSERT_EQ(Build(KRONVIK_MANIFEST, In("first.dat")).nExit, 0);
    const std::string strFirst = ReadText(In("first.dat"));
    // The size is tied to two other tests: trailing bytes are reported at offset 1346, and the
    // last field, 4 bytes long, begins at 1342. A change to the Kronvik manifest that alters the
    // size has to be followed in all three.
    EXPECT_EQ(strFirst.size(), 1346u);

    const Result dump = Dump(In("first.dat"));
    ASSERT_EQ(dump.nExit, 0) << dump.strErr;
    EXPECT_TRUE(dump.strErr.empty()) << dump.strErr;
    WriteText(In("dumped.toml"), dump.strOut);
    const Result rebuilt = Build(In("dumped.toml"), In("second.dat"));
    ASSERT_EQ(rebuilt.nExit, 0) << rebuilt.strErr;
    EXPECT_EQ(ReadText(In("second.dat")), strFirst);
    // The second dump is compared too, so the text form as well as the bytes must settle after one
    // round.
    EXPECT_EQ(Dump(In("second.dat")).strOut, dump.strOut);
}

// Bits and codes without a name, and every byte of the code page, survive
// a dump and a new build.
TEST_F(MkpackageTest, UnnamedValuesAndAnsiTextSurvive)
{
    WriteText(In("odd.toml"),
              "product_name = \"Caf\xC3\xA9 \xE2\x82\xAC \\u0081 \\u0000 \\\"q\\\" \\\\ tab\\t\"\n"
              "install_shortcuts = 4294967295\n"
              "[[files]]\n"
              "file_name = \"x.dll\"\n"
              "flags = [\"FF_SHARED\", 0x80, 0x80000000]\n"
              "[files.shortcut]\n"
              "icon_index = -1\n"
              "hotkey = 65535\n"
              "[[files.registry]]\n"
              "root = 0x12345678\n"
              "flags = [0xFFFFFFFE]\n"
              "type = 3\n"
              "dword_data = 4294967295\n");
    ASSERT_EQ(Build(In("odd.toml"), In("odd.dat")).nExit, 0);
    const Result dump = Dump(In("odd.dat"));
    ASSERT_EQ(dump.nExit, 0) << dump.strErr;
    // Bits without a name come back joined in one number after the named ones: 0x80 and 0x80000000
    // give 0x80000080.
    EXPECT_NE(dump.strOut.find("flags = [\"FF_SHARED\", 0x80000080]"), std::string::npos) << dump.strOut;
    EXPECT_NE(dump.strOut.find("root = 0x12345678"), std::string::npos) << dump.strOut;
    EXPECT_NE(dump.strOut.find("type = 0x3"), std::string::npos) << dump.strOut;
    WriteText(In("again.toml"), dump.strOut);
    ASSERT_EQ(Build(In("again.toml"), In("again.dat")).nExit, 0);
    EXPECT_EQ(ReadText(In("again.dat")), ReadText(In("odd.dat")));
    const std::string strStream = ReadText(In("odd.dat"));
    // In the stream each character is one byte, with E9 for the accented e and 80 for the euro
    // sign. The count of 9 covers the text up to the last space, and the zero byte is added
    // separately to show that it doesn't end the name.
    EXPECT_NE(strStream.find(std::string("Caf\xE9 \x80 \x81 ", 9) + '\0'), std::string::npos);
}

TEST_F(MkpackageTest, BadManifestsNameThePlace)
{
    struct Case {
        const char* pszName;
        const char* pszManifest;
        const char* pszPlace;   // expected after "bad.toml:"
        const char* pszMessage;
    };
    // The number rows sit just outside the range: 0x100000000 needs 33 bits, 65536 is one above
    // the 16-bit limit and -1 is one below zero.
    const Case cases[] = {
        {"syntax", "product_name = \"open\n", "1:", ""},
        {"unknown top key", "\nproduct = \"x\"\n", "2:1: product: ", "unknown key"},
        {"unknown file key", "[[files]]\nfile_name = \"a\"\nflag = []\n", "3:", "files[0].flag: unknown key"},
        {"unknown flag", "[[files]]\nfile_name = \"a\"\nflags = [\"FF_SHARED\", \"FF_SHRED\"]\n", "3:",
         "files[0].flags[1]: unknown flag name \"FF_SHRED\""},
        {"flag too wide", "[[files]]\nfile_name = \"a\"\nflags = [0x100000000]\n", "3:",
         "files[0].flags[0]: flag bits must fit in 32 bits"},
        {"string expected", "publisher = 3\n", "1:", "publisher: expected a string"},
        {"missing file name", "[[files]]\nresource_name = \"a\"\n", "1:", "files[0].file_name: missing key"},
        {"missing root", "[[registry]]\ntype = \"RVT_STRING\"\n", "1:", "registry[0].root: missing key"},
        {"unknown root", "[[registry]]\nroot = \"HKEY_CURRENT\"\ntype = 1\n", "2:",
         "registry[0].root: unknown name \"HKEY_CURRENT\""},
        {"type beyond 16 bits", "[[registry]]\nroot = \"HKEY_USERS\"\ntype = 65536\n", "3:",
         "registry[0].type: value 65536 is outside 0..65535"},
        {"hotkey beyond 16 bits", "[[files]]\nfile_name = \"a\"\n[files.shortcut]\nhotkey = -1\n", "4:",
         "files[0].shortcut.hotkey: value -1 is outside"},
        {"not in the code page", "product_name = \"\xCE\xA9\"\n", "1:",
         "product_name: character U+03A9 is not in the ANSI code page"},
        {"payload without resource", "[[files]]\nfile_name = \"a\"\npayload = \"a\"\n", "3:",
         "files[0].payload: a payload needs a resource_name"},
        {"files not tables", "files = [1, 2]\n", "1:",
         "files: expected an array of tables ([[files]] sections)"},
        {"a file's registry not tables", "[[files]]\nfile_name = \"a\"\nregistry = [1]\n", "3:",
         "files[0].registry: expected an array of tables ([[files.registry]] sections)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        WriteText(In("bad.toml"), c.pszManifest);
        const Result r = Build(In("bad.toml"), In("out.dat"));
        EXPECT_EQ(r.nExit, 1);
        const std::string strPrefix = "mkpackage: " + In("bad.toml").string() + ":" + c.pszPlace;
        EXPECT_EQ(r.strErr.compare(0, strPrefix.size(), strPrefix), 0) << r.strErr;
        EXPECT_NE(r.strErr.find(c.pszMessage), std::string::npos) << r.strErr;
        // A refused manifest may leave neither the output nor the partial file next to it.
        EXPECT_FALSE(fs::exists(In("out.dat")));
        EXPECT_FALSE(fs::exists(In("out.dat.part")));
    }
}

TEST_F(MkpackageTest, BadStreamsNameTheOffsetAndField)
{
    ASSERT_EQ(Build(KRONVIK_MANIFEST, In("good.dat")).nExit, 0);
    const std::string strGood = ReadText(In("good.dat"));
    struct Case {
        const char* pszName;
        std::string strStream;
        const char* pszMessage;
    };
    std::string strSchema3 = strGood;
    // The schema number stands at offset 0, so changing the first byte is enough to turn a good
    // stream into one of another version.
    strSchema3[0] = 3;
    // The offset in a message is where the unfinished field begins, not where the data ends: cut
    // to 10 bytes, the stream is reported at 2, the start of product_name. Without its last byte
    // it has 1345 bytes and is reported at 1342.
    const Case cases[] = {
        {"schema 3", strSchema3, "format version this program does not read in schema at byte offset 0."},
        {"cut in the product name", strGood.substr(0, 10), "in product_name at byte offset 2."},
        {"cut in the last field", strGood.substr(0, strGood.size() - 1), "in install_shortcuts at byte offset 1342."},
        {"empty", std::string(), "in schema at byte offset 0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        WriteText(In("bad.dat"), c.strStream);
        const Result r = Dump(In("bad.dat"));
        EXPECT_EQ(r.nExit, 1);
        // Nothing may be printed before the error, so half a manifest is never taken for a whole
        // one.
        EXPECT_TRUE(r.strOut.empty());
        EXPECT_EQ(r.strErr.rfind("mkpackage: " + In("bad.dat").string() + ": ", 0), 0u) << r.strErr;
        EXPECT_NE(r.strErr.find(c.pszMessage), std::string::npos) << r.strErr;
    }
    const Result missing = Dump(In("missing.dat"));
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_NE(missing.strErr.find("could not be found"), std::string::npos) << missing.strErr;
}

TEST_F(MkpackageTest, TrailingBytesAreReportedAndIgnored)
{
    ASSERT_EQ(Build(KRONVIK_MANIFEST, In("good.dat")).nExit, 0);
    WriteText(In("long.dat"), ReadText(In("good.dat")) + "xyz");
    const Result r = Dump(In("long.dat"));
    EXPECT_EQ(r.nExit, 0);
    // Extra bytes lead to a notice on the error stream but not to a failure: the exit code stays 0
    // and the dump equals that of the stream without them.
    EXPECT_NE(r.strErr.find("3 bytes after the end of the setup information at byte offset 1346"), std::string::npos)
        << r.strErr;
    EXPECT_EQ(r.strOut, Dump(In("good.dat")).strOut);
}

// "None" spelled as an empty array or by leaving the key out: the same bytes.
TEST_F(MkpackageTest, EmptyArraysMeanNone)
{
    const struct {
        const char* pszName;
        const char* pszWithEmptyArrays;
        const char* pszWithKeysLeftOut;
    } cases[] = {
        {"the package's lists", "product_name = \"P\"\nfiles = []\nregistry = []\n",
         "product_name = \"P\"\n"},
        {"a file's registry", "[[files]]\nfile_name = \"a\"\nregistry = []\n",
         "[[files]]\nfile_name = \"a\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        WriteText(In("empty.toml"), c.pszWithEmptyArrays);
        WriteText(In("left-out.toml"), c.pszWithKeysLeftOut);
        // Both spellings must build with exit code 0 before the bytes are compared, since two
        // outputs that were never written would look the same.
        const Result r = Build(In("empty.toml"), In("empty.dat"));
        EXPECT_EQ(r.nExit, 0) << r.strErr;
        ASSERT_EQ(Build(In("left-out.toml"), In("left-out.dat")).nExit, 0);
        EXPECT_EQ(ReadText(In("empty.dat")), ReadText(In("left-out.dat")));
    }
}

TEST_F(MkpackageTest, ManifestThatIsNoFileIsAnError)
{
    // A folder needs its own case because Linux lets it be opened for reading and fails only at
    // the read, whereas a missing file fails at once. Both must end in the same message.
    fs::create_directory(In("folder"));
    for (const char* pszManifest : {"folder", "missing.toml"}) {
        SCOPED_TRACE(pszManifest);
        const Result r = Build(In(pszManifest), In("out.dat"));
        EXPECT_EQ(r.nExit, 1);
        EXPECT_EQ(r.strErr, "mkpackage: " + In(pszManifest).string() + ": not a readable manifest file\n");
        EXPECT_FALSE(fs::exists(In("out.dat")));
    }
}

TEST_F(MkpackageTest, HelpGoesToStandardOutput)
{
    for (const char* pszArgs : {"--help", "-h", "help"}) {
        SCOPED_TRACE(pszArgs);
        // These arguments contain nothing that the shell would change, so they are passed without
        // quotes.
        const Result r = Run(pszArgs);
        EXPECT_EQ(r.nExit, 0);
        EXPECT_EQ(r.strOut.rfind("usage: mkpackage build MANIFEST -o FILE\n", 0), 0u);
        EXPECT_EQ(r.strErr, "");
    }
}

TEST_F(MkpackageTest, BadCommandLinesShowTheUsage)
{
    // The file x.toml doesn't exist, yet the code is 2 and not 1, so the command line is judged
    // before any file is opened. The empty string runs the program without arguments.
    for (const char* pszArgs : {"", "build x.toml", "build x.toml -x out", "dump", "pack x"}) {
        SCOPED_TRACE(pszArgs);
        const Result r = Run(pszArgs);
        EXPECT_EQ(r.nExit, 2);
        EXPECT_NE(r.strErr.find("usage: mkpackage build MANIFEST -o FILE"), std::string::npos);
    }
}

} // namespace
