// mkpackage: writes the setup information stream of a package from its
// TOML manifest, and prints a stream back as a manifest.
//
//   mkpackage build MANIFEST -o FILE
//   mkpackage dump FILE
//   mkpackage --help
//
// Errors go to standard error with their place; the exit code is 1 for a
// bad manifest or stream, 2 for a bad command line. Help asked for goes to
// standard output with exit code 0.

#include <cstdio>
#include <iostream>
#include <string>

#include "core/setupinfo.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "manifest.h"

namespace {

const int EXIT_BAD_INPUT = 1;
const int EXIT_USAGE = 2;

const char USAGE[] = "usage: mkpackage build MANIFEST -o FILE\n"
                     "       mkpackage dump FILE\n";

int Usage()
{
    std::cerr << USAGE;
    return EXIT_USAGE;
}

int Help()
{
    std::cout << USAGE
              << "build writes the setup information stream of the TOML manifest MANIFEST into FILE;\n"
                 "dump prints a setup information stream back as a manifest.\n";
    return 0;
}

int Fail(const std::string& strMessage)
{
    std::cerr << "mkpackage: " << strMessage << '\n';
    return EXIT_BAD_INPUT;
}

// Writes into a side file first, so a failed build leaves no partial output.
int Build(const std::string& strManifest, const std::string& strOutput)
{
    CSetupInfo info;
    try {
        LoadManifest(strManifest, info);
    } catch (const ManifestError& e) {
        return Fail(e.what());
    }
    const std::string strPartial = strOutput + ".part";
    try {
        CFile file(strPartial.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        CArchive ar(&file, CArchive::store);
        info.Serialize(ar);
        ar.Close();
        file.Close();
    } catch (const CMemoryException&) {
        std::remove(strPartial.c_str());
        return Fail(strOutput + ": out of memory");
    } catch (const CException& e) {
        std::remove(strPartial.c_str());
        return Fail(e.GetErrorMessage().GetString());
    }
    if (std::rename(strPartial.c_str(), strOutput.c_str()) != 0) {
        std::remove(strPartial.c_str());
        return Fail(strOutput + ": cannot be written");
    }
    return 0;
}

int Dump(const std::string& strStream)
{
    CSetupInfo info;
    ULONGLONG ullUnread = 0;
    ULONGLONG ullEnd = 0;
    try {
        CFile file(strStream.c_str(), CFile::modeRead | CFile::typeBinary);
        CArchive ar(&file, CArchive::load);
        info.Serialize(ar);
        ullEnd = ar.GetPosition();
        ullUnread = ar.GetBytesLeft();
        ar.Close();
    } catch (const CMemoryException&) {
        return Fail(strStream + ": out of memory");
    } catch (const CException& e) {
        return Fail(e.GetErrorMessage().GetString());
    }
    if (ullUnread > 0)
        std::cerr << "mkpackage: warning: " << strStream << ": " << ullUnread
                  << " bytes after the end of the setup information at byte offset " << ullEnd
                  << " are ignored, as setup ignores them\n";
    std::cout << DumpManifest(info);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string strCommand = argc > 1 ? argv[1] : "";
    if (strCommand == "build" && argc == 5 && std::string(argv[3]) == "-o")
        return Build(argv[2], argv[4]);
    if (strCommand == "dump" && argc == 3)
        return Dump(argv[2]);
    if ((strCommand == "--help" || strCommand == "-h" || strCommand == "help") && argc == 2)
        return Help();
    return Usage();
}
