// A piece of a test run in a child process (POSIX): for limits the test runner itself must not
// live under (a file size limit, an alarm) and for ends that may be signals.
#pragma once

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace talv::test {

struct ChildExit {
    bool exited;  // false: ended by a signal
    int status;   // exit status or signal number
};

// Runs body in a forked child and waits for it; the child exits with the low 8 bits of what body
// returns. A file_size_limit other than 0 is the child's RLIMIT_FSIZE, set before body runs.
template <typename Body>
ChildExit in_child(Body body, std::uint64_t file_size_limit = 0) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (file_size_limit != 0) {
            const rlimit limit{file_size_limit, file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        ::_exit(static_cast<int>(body()) & 0xFF);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return {false, -1};
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
    return {false, WTERMSIG(status)};
}

// A built program run fresh in folder with args, its standard output into the file printed.
inline ChildExit run_built_program(const char* program, const std::filesystem::path& folder,
                                   const std::vector<std::string>& args,
                                   const std::filesystem::path& printed) {
    return in_child([&]() -> int {
        if (::chdir(folder.c_str()) != 0) return 126;
        const int fd = ::open(printed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) return 126;
        ::close(fd);
        std::vector<char*> argv{const_cast<char*>(program)};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(program, argv.data());
        return 127;
    });
}

}  // namespace talv::test
#endif
