// Runs the built purgixd with arguments, input and a folder, and collects
// its exit code and the exact bytes of both output streams.
#ifndef PURGIXD_TESTS_RUN_PROCESS_H
#define PURGIXD_TESTS_RUN_PROCESS_H

#include <functional>
#include <string>
#include <vector>

namespace test {

struct ProcessResult {
    int iExitCode = -1;      // -1 when it did not exit normally
    int iSignal = 0;
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::string workingFolder;                         // empty: the current one
    std::vector<std::pair<std::string, std::string>> environment;   // added
    std::string input;                                 // then end of input
    bool bCloseInput = true;
    bool bCloseOutput = false;   // start with standard output closed (>&-)
    long lFileSizeLimit = 0;   // bytes one file may reach (ulimit -f), 0 for no limit
    // Called with the child's pid each time standard output grows.
    std::function<void(int, const std::string &)> onOutput;
};

ProcessResult runProcess(const std::string &program, const std::vector<std::string> &arguments,
                         const ProcessOptions &options = ProcessOptions());

} // namespace test

#endif
