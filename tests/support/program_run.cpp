/*
 * Runs a real program for a test and watches it. Start merges the test's environment changes into
 * this process's environment, points the child's standard output and error at files, a descriptor
 * or /dev/null, and spawns it. Finish is then called with the returned pid: it polls until the
 * child ends or the limit passes, then kills and reaps it. While the child runs, WaitForText can
 * poll the file that receives its output.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace modemdiag::testing_support {

pid_t Start(const ProgramStart& start) {
    // A sorted map: each name appears once in the child's environment, and an inherited entry
    // without '=' gets an empty value.
    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto eq = text.find('=');
        variables[text.substr(0, eq)] = eq == std::string::npos ? "" : text.substr(eq + 1);
    }
    // A value replaces the inherited one; an empty optional removes the variable.
    for (const auto& [name, value] : start.env) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::vector<std::string> env_texts;
    for (const auto& [name, value] : variables) env_texts.push_back(name + "=" + value);
    // Filled only after env_texts is complete, because growing that vector could move short
    // strings' buffers and leave these pointers dangling.
    std::vector<char*> envp;
    for (std::string& text : env_texts) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (const std::string& arg : start.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // An empty name sends the stream to /dev/null; a named file is created or truncated with mode
    // 0644.
    const auto open_as = [&](int fd, const std::string& file) {
        posix_spawn_file_actions_addopen(&actions, fd, file.empty() ? "/dev/null" : file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    };
    // A descriptor, when given, wins over out_file.
    if (start.out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, start.out_fd, 1);
    } else {
        open_as(1, start.out_file);
    }
    // File actions run in order, so this dup2 copies the already redirected standard output.
    if (start.err_to_out) {
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    } else {
        open_as(2, start.err_file);
    }
    pid_t pid = -1;
    // posix_spawn does no PATH search: args[0] must be a path to the program.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

Ending Finish(pid_t pid, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        // WNOHANG returns 0 while the child runs; with a 5 second limit that is about 250 polls 20
        // ms apart.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
            return {false, WTERMSIG(status)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Reaping after SIGKILL leaves no zombie; signal 0 in the result marks the timeout.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return {false, 0};
}

bool WaitForText(const std::string& file, const std::string& text, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Reopened on each pass so text written since the last one is seen; a missing file reads
        // as empty.
        std::ifstream in(file);
        std::stringstream content;
        content << in.rdbuf();
        if (content.str().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace modemdiag::testing_support
