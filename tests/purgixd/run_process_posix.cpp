#include "run_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace test {

ProcessResult runProcess(const std::string &program, const std::vector<std::string> &arguments,
                         const ProcessOptions &options)
{
    int outPipe[2], errPipe[2], inPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0)
        throw std::runtime_error("pipe");
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        for (int fd : { inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1] })
            close(fd);
        if (options.bCloseOutput)
            close(1);
        if (!options.workingFolder.empty() && chdir(options.workingFolder.c_str()) != 0)
            _exit(127);
        if (options.lFileSizeLimit > 0) {
            // SIGXFSZ keeps its default, which ends the program: it is the
            // program's own job to ignore it.
            const rlimit limit = { static_cast<rlim_t>(options.lFileSizeLimit), static_cast<rlim_t>(options.lFileSizeLimit) };
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const auto &variable : options.environment)
            setenv(variable.first.c_str(), variable.second.c_str(), 1);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    signal(SIGPIPE, SIG_IGN);
    if (!options.input.empty() && write(inPipe[1], options.input.data(), options.input.size()) < 0)
        throw std::runtime_error("write input");
    if (options.bCloseInput)
        close(inPipe[1]);

    ProcessResult result;
    pollfd fds[2] = { { outPipe[0], POLLIN, 0 }, { errPipe[0], POLLIN, 0 } };
    int iOpen = 2;
    while (iOpen > 0) {
        if (poll(fds, 2, -1) < 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0)
                continue;
            char buffer[65536];
            ssize_t iRead = read(fds[i].fd, buffer, sizeof buffer);
            if (iRead <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --iOpen;
                continue;
            }
            (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(iRead));
            if (i == 0 && options.onOutput)
                options.onOutput(pid, result.out);
        }
    }
    if (!options.bCloseInput)
        close(inPipe[1]);
    int iStatus = 0;
    waitpid(pid, &iStatus, 0);
    if (WIFEXITED(iStatus))
        result.iExitCode = WEXITSTATUS(iStatus);
    if (WIFSIGNALED(iStatus))
        result.iSignal = WTERMSIG(iStatus);
    return result;
}

} // namespace test
