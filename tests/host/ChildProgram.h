// Test support of the host suites: a program of the build run as a child
// process in a directory of the test's choice, with settings of the host
// layer in its environment and its output (standard output and error) in a
// file.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace pnd {
namespace testing {

struct Outcome {
    bool killed;  // by SIGKILL, the fault seam's death
    int exitCode;
};

// Variables for the child; a variable of this test's own environment with the
// same name is not passed on.
typedef std::map<std::string, std::string> Settings;

class ChildProgram {
public:
    // Starts `program` (argv[0] is its file name) in `directory`.
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& directory, const Settings& settings,
                 const std::string& output) {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable; ++variable) {
            std::string text = *variable;
            if (settings.count(text.substr(0, text.find('=')))) continue;
            variables.push_back(text);
        }
        for (const auto& setting : settings) variables.push_back(setting.first + "=" + setting.second);
        std::vector<char*> environment;
        for (std::string& variable : variables) environment.push_back(&variable[0]);
        environment.push_back(nullptr);
        std::vector<std::string> words = {program.substr(program.rfind('/') + 1)};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(&word[0]);
        argv.push_back(nullptr);

        pid_ = fork();
        if (pid_ == 0) {
            int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (chdir(directory.c_str()) != 0 || out < 0) _exit(126);
            dup2(out, 1);
            dup2(out, 2);
            execve(program.c_str(), argv.data(), environment.data());
            _exit(127);
        }
    }
    ~ChildProgram() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            wait();
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    Outcome wait() {
        int status = 0;
        if (pid_ > 0 && !ended_) {
            waitpid(pid_, &status, 0);
            ended_ = true;
            status_ = status;
        }
        Outcome outcome;
        outcome.killed = WIFSIGNALED(status_) && WTERMSIG(status_) == SIGKILL;
        outcome.exitCode = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
        return outcome;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// The launcher program of the build, started in `directory` with `arguments`.
class LauncherProcess : public ChildProgram {
public:
    LauncherProcess(const std::string& directory, const Settings& settings,
                    const std::string& output,
                    const std::vector<std::string>& arguments = std::vector<std::string>())
        : ChildProgram(std::string(PND_BUILD_DIR) + "/programs/pndlaunch", arguments, directory,
                       settings, output) {}
};

inline Outcome runLauncher(const std::string& directory, const Settings& settings,
                           const std::string& output,
                           const std::vector<std::string>& arguments = std::vector<std::string>()) {
    LauncherProcess process(directory, settings, output, arguments);
    return process.wait();
}

}  // namespace testing
}  // namespace pnd
