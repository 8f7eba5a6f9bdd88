// The fixed texts of the tool, written out here so that the tests compare
// the exact bytes the built binary prints.
#ifndef PURGIXD_TESTS_CLI_EXPECT_H
#define PURGIXD_TESTS_CLI_EXPECT_H

#include <string>

namespace expect {

const std::string BANNER = "PurgixD - data eraser, version 5.1.4770.0\n"
                           "Copyright (C) 2026 the PurgixD developers. Erased data cannot be brought back.\n"
                           "\n";
const std::string USAGE = BANNER
    + "Usage:\n  purgixd [Data] [-passes passes] [-verify] [-silent]\n\n  Data:\n\n    -file\tdata [-nodel]\n"
      "    -folder\tdata [-subfolders] [-keepfolder]\n    -disk\tdrive: [-notips]\n    -allfiles\tdrive:\n\n"
      "  Parameters:\n\n    -file\t\tErase file(s) (wildcards allowed)\n     -nodel\t\t Do not delete file(s) after erasing\n"
      "    -folder\t\tErase all files in the folder\n     -subfolders\t Include subfolders\n"
      "     -keepfolder\t Do not delete the folder\n    -disk\t\tErase unused space on the drive\n"
      "     -notips\t\t Do not erase cluster tip area\n    -allfiles\t\tErase all files on a drive\n"
      "    -passes\t\tNumber of overwriting passes (default 1)\n"
      "    -verify\t\tRead back and compare what the last pass wrote\n    -silent\t\tNothing to standard output\n";
const std::string CLEAR = "\r" + std::string(79, ' ') + "\r";

// The progress lines of one file that fits a single block per pass.
inline std::string singleBlockProgress(const std::string &name)
{
    return "\r|" + std::string(54, ' ') + "| " + name + " | 0.00%" + "\r|" + std::string(54, '=') + "| " + name
        + " | 100.00%" + CLEAR;
}

} // namespace expect

#endif
