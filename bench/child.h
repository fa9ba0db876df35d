// Running one measurement in a fresh process: what it printed and what it used.
#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct ChildRun
{
    std::string output;
    double peakMb = 0; // peak resident memory of the whole run
};

/// Runs program with the given arguments and waits for it; nothing when it cannot be started,
/// fails or prints nothing. Its standard error passes through. It has this process's
/// environment and the NAME=VALUE entries of extra.
inline std::optional<ChildRun> RunChild(const std::string &program,
                                        const std::vector<std::string> &arguments,
                                        const std::vector<std::string> &extra = {})
{
    std::vector<char *> argv;
    std::vector<std::string> all { program };
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (std::string &each : all)
        argv.push_back(each.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = extra;
    std::vector<char *> envp;
    for (char **each = environ; *each; ++each)
        envp.push_back(*each);
    for (std::string &each : environment)
        envp.push_back(each.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    close(pipeFds[1]);
    ChildRun run;
    char chunk[4096];
    for (ssize_t got; (got = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        run.output.append(chunk, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    rusage usage {};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0 || run.output.empty()) {
        std::fprintf(stderr, "%s failed\n", program.c_str());
        return std::nullopt;
    }
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

/// The machine's load averages over 1, 5 and 15 minutes, as printed beside a benchmark's figures.
inline std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

/// Keeps this process, and the children it starts from here on, on the core it runs on now, so
/// that a figure and its reference meet the same core, whatever else the machine runs.
inline void StayOnThisCore()
{
    const int core = sched_getcpu();
    if (core < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    sched_setaffinity(0, sizeof one, &one);
}

} // namespace bench
