// Runs one external program and blocks until it has ended: directly, or
// through a generated batch file that keeps a semaphore file while the
// command runs. A runner is made for one use.
#pragma once

#include "core/Component.h"
#include "base/Buffer.h"

namespace pnd {

class CommandRunner : public Component {
public:
    // True when the program was started and has ended; its exit status is
    // not examined.
    bool run(const char* command, const char* arguments);
    // True when __pndlaunch.bat was written and run through the command
    // interpreter.
    bool runThroughBatch(const char* command, const char* arguments);

    // Quotes a command that holds a blank (an already quoted one is quoted
    // again) and logs it to jdebug.log. False only when memory ran out.
    bool formatCommand(const char* command, Buffer& formatted);
    // __pndwait.sem (one line break) and __pndlaunch.bat in the current
    // directory.
    bool writeLaunchBatch(const char* formattedCommand, const char* arguments);
    // Element 0 of the argument vector is the formatted command; the argument
    // text is split at every blank, with no quoting honoured. The program
    // started is the formatted command without the quotes formatCommand
    // added, so that a path with a blank can be started.
    bool execute(const char* formattedCommand, const char* arguments);

private:
    void reportStartFailure(const char* formattedCommand, const char* arguments, int result,
                            int errorNumber);
};

// The text for a program that could not be started, by the error number that
// the failed start left behind: the JVM probe and the installer launch report
// with it.
const char* startFailureReason(int errorNumber);

}  // namespace pnd
