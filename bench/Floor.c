/* The floor of the host launcher's figure: the least a program can do that
 * makes the launcher's two starts (the test-class run, then the installer)
 * and waits for each. Plain C, the C library linked as every program links
 * it, so that what the launcher costs beyond it is the launcher's own.
 *
 *   bench_floor <program> <argument>... -- <program> <argument>...
 *
 * Each program is named by its path; both run in the current directory. */
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>

extern char** environ;

static int run(char** argv) {
    pid_t child;
    int status;
    if (posix_spawn(&child, argv[0], NULL, NULL, argv, environ) != 0) return 0;
    return waitpid(child, &status, 0) == child;
}

int main(int argc, char** argv) {
    int second = 1;
    while (second < argc && strcmp(argv[second], "--") != 0) ++second;
    if (second == 1 || second + 1 >= argc) return 2;
    argv[second] = NULL;
    return run(argv + 1) && run(argv + second + 1) ? 0 : 1;
}
