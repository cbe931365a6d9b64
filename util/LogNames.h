// The launcher's log files, all in the working directory. Every log name of
// the launcher is one of these; the texts of the boxes name them in prose.
// They sit in util/ so that every layer that writes a log, the language
// detection among them, takes them from here.
#pragma once

namespace pnd {
namespace logs {

const char* const Errors = "errors.log";        // every failure, always written
const char* const Install = "jinstall.log";     // the run's steps
const char* const Command = "jdebug.log";       // each command line as it is started
const char* const Locale = "locale.log";        // the language detection, when it exists
const char* const Terminal = "term.log";        // an echo of the log lines, when it exists
const char* const JvmExtraction = "__temp.log"; // left behind by the self-extractor
const char* const JavaInstaller = "pndpand.log"; // the Java installer's own, copied only when not empty

// Logs are written as these names say, unless a program that only reads a
// set turns them off (the set checker): then no log is created, written or
// echoed to the standard output.
void turnOff();
bool areOn();

}  // namespace logs
}  // namespace pnd
