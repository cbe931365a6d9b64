// What the launcher will do with a set, told from the values it reads and
// with its own rules for the class path and the installer's command line.
#include <cstring>

#include "base/Buffer.h"
#include "check/ClassVersionCheck.h"
#include "check/Findings.h"
#include "check/SetReading.h"
#include "core/Component.h"
#include "jvm/CurrentRuntimeSearch.h"
#include "jvm/InstalledJvmSearch.h"
#include "jvm/JvmProbe.h"
#include "launch/ArgumentVector.h"
#include "launch/InstallerLaunch.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"
#include "run/Manifest.h"
#include "security/SecurityFiles.h"

namespace pnd {

namespace {

// Stands in for a real path: it is handed to the path-building functions as if it were a
// directory, so the printed lines show real layouts such as "<runtime home>\bin\java.exe".
const char* const RuntimeHome = "<runtime home>";
const char* const WindowsDirectory = "<Windows directory>";

class Explanation {
public:
    // Only a reference to the reading is kept, so it has to outlive the object; explainSet builds
    // and runs the object within one call.
    Explanation(const SetReading& reading, bool json) : reading_(reading), json_(json) {}
    void run();

private:
    // `code` names the line in --json, `label` in the text.
    void say(const char* code, const char* label, const char* text);
    void runtime();
    void classes();
    void program();
    void search();
    void bundled();
    void registration();
    void security();
    void securityFile(const char* code, const char* label, const char* value, bool keystore);
    void installer();
    // The lines of one of the two ways the launcher starts the installer:
    // as usual, or with the trace the user made (jinstall.log of their own).
    struct CommandLines {
        // `code` is a stem: commandLines adds "-quiet", "-fallback" or "-quiet-fallback" to it, so
        // each line keeps a code of its own in the JSON.
        const char* code;
        const char* label;
        const char* quietLabel;
        bool usersTrace;
    };
    void commandLines(const CommandLines& lines, const char* program);
    void commandLine(const char* code, const char* label, const char* program, bool quiet);
    void deleted();
    static void addEntry(void* context, const ManifestEntry& entry);

    const SetReading& reading_;
    bool json_;
};

void Explanation::say(const char* code, const char* label, const char* text) {
    Buffer line;
    if (json_) {
        appendJsonRecord(line, "explain", nullptr, 0, nullptr, code, text);
    } else {
        line.append("  ");
        line.append(label);
        line.append(": ");
        // Pads short labels so that the texts line up: "search" has 6 characters and gets 9 more
        // blanks after the colon. A label of 15 or more, such as "started, without jrew.exe", gets
        // none and its text simply follows.
        for (size_t width = strlen(label); width < 15; ++width) line.append(' ');
        line.append(text);
        line.append('\n');
    }
    platform::writeStandardOutput(line.c_str());
}

// The program the launcher starts: the windowless one, unless a user's own
// jinstall.log asks for the console (the launcher decides it in the set).
void programNames(const SetReading& reading, PathText& windowless, PathText& console) {
    // Both names start as the effective command name, and the known programs are then replaced by
    // their windowless or console twin. An effective and written "java.exe" gives javaw.exe and
    // java.exe; any other program keeps its one name for both.
    const char* name = reading.effective.jvmCommandName.c_str();
    windowless.set(name);
    console.set(name);
    if (startsWith(name, "jre.exe")) windowless.set("jrew.exe");
    if (startsWith(name, "java.exe")) windowless.set("javaw.exe");
    // The written value decides here, not the effective one. With javaw.exe in effect, a file that
    // names "JavaW.exe" itself keeps javaw.exe for both, while one that gives no command name gets
    // java.exe as its console program.
    PathText written(reading.written.jvmCommandName.c_str());
    lowerAsciiInPlace(written.buffer());
    written.sync();
    bool namedWindowless = written.startsWith("jrew") || written.startsWith("javaw");
    if (!namedWindowless && windowless.equals("jrew.exe")) console.set("jre.exe");
    if (!namedWindowless && windowless.equals("javaw.exe")) console.set("java.exe");
}

void Explanation::runtime() {
    const Configuration& c = reading_.effective;
    const Configuration& w = reading_.written;
    LongText text;
    text.format("%s", c.jvmName.c_str());
    const VersionRange& range = c.range;
    // A required version outranks the bounds: when it is set, neither minimum nor maximum is
    // mentioned.
    if (!range.required.empty())
        text.appendFormat(", a version that matches %s", range.required.c_str());
    else if (range.max.empty())
        text.appendFormat(", version %s or later, no upper limit", range.min.c_str());
    else
        text.appendFormat(", version %s to %s", range.min.c_str(), range.max.c_str());
    // The remark looks at the written values, because the effective range no longer shows what
    // came from the file. A maximum without a minimum is pointed out first; the remark about the
    // default appears only when the file gives none of the four version values.
    if (w.range.required.empty() && w.range.min.empty()) {
        if (!w.range.max.empty())
            text.append(" (jvmMaxVersion counts only beside jvmMinVersion)");
        else if (w.jvmVersion.empty())
            text.append(" (the default: the file gives no version)");
    }
    say("runtime", "runtime", text.c_str());
    say("versions", "versions",
        "compared number by number, each bound as far as it goes: 1.8 admits 1.8.0_391, "
        "11 admits 11.0.2, 9 is below 11 and 1.8.0_5 below 1.8.0_40");
    // Called from here and not from run(), so that the oldest Java is printed directly below the
    // version lines.
    classes();
}

// The oldest Java the set runs on: the control file's lower bound, or the
// newer one its classes need.
void Explanation::classes() {
    // A version of 0 means that the class was not read. With neither class known there is nothing
    // to compare, and no line is printed.
    const ClassNeeds& needs = reading_.classes;
    if (!needs.installer && !needs.testClass) return;
    // Starts from the control file's bound and is only ever raised. With 8 admitted, an installer
    // of version 55 and a test class of 52, it ends at 11. A class version that no Java release
    // has maps to 0 and so changes nothing.
    int oldest = needs.admitted;
    const int versions[] = {needs.installer, needs.testClass};
    for (int major : versions)
        if (javaForClassVersion(major) > oldest) oldest = javaForClassVersion(major);
    Text<16> name;
    javaName(oldest, name);
    LongText text;
    text.format("Java %s", name.c_str());
    // The first part printed opens the parenthesis and later ones follow a comma. At least one
    // part is printed, since both being 0 has returned above, so the closing parenthesis below has
    // its partner.
    const char* separator = " (";
    if (needs.installer) {
        text.appendFormat("%sthe installer's %s in '%s' has class file version %d", separator,
                          needs.installerClass.c_str(), needs.installerFrom.c_str(), needs.installer);
        separator = ", ";
    }
    if (needs.testClass) text.appendFormat("%sTestJvm.class %d", separator, needs.testClass);
    // `name` can be filled again because the oldest version has already been formatted into
    // `text`.
    javaName(needs.admitted, name);
    if (needs.admitted)
        text.appendFormat("; the control file admits Java %s)", name.c_str());
    else
        text.append(")");
    say("oldest-java", "oldest Java", text.c_str());
}

void Explanation::program() {
    PathText windowless, console;
    programNames(reading_, windowless, console);
    LongText text;
    // One name is enough when the set's own jinstall.log would not change the program; otherwise
    // both are told.
    if (windowless.equals(console.c_str()))
        text.format("%s", windowless.c_str());
    else
        text.format("%s; %s when the set holds a jinstall.log of the user's own",
                    windowless.c_str(), console.c_str());
    if (windowless.startsWith("jre") || console.startsWith("jre"))
        text.appendFormat("; in a runtime without it, %s (%s with the user's own jinstall.log)",
                          jreStandIn(true), jreStandIn(false));
    say("program", "program", text.c_str());
}

void Explanation::search() {
    const Configuration& c = reading_.effective;
    // Tested before the mode, so a search that is turned off is reported as off in Java Plug-in
    // mode too.
    if (searchTurnedOff(c.searchForJvm.c_str())) {
        say("search", "search", "off (searchForJvm): no installed runtime is looked for");
        return;
    }
    const char* javaSoft = "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\";
    LongText text;
    if (c.isPluginMode()) {
        text.format("%sJava Plugin (Java Plug-in mode reads no other key)", javaSoft);
        say("search", "search", text.c_str());
        return;
    }
    text.format("%sJava Runtime Environment, then Java Development Kit, then Java Plugin "
                "(CurrentVersion and the version families of the range)", javaSoft);
    say("search", "search", text.c_str());
    Buffer roots;
    roots.append("when none fits: today's runtimes under these keys of SOFTWARE: ");
    // The keys come from the table runtimeRoots itself, so an entry added there shows up here
    // without a change to this text.
    for (size_t i = 0; i < runtimeRootCount; ++i) {
        if (i > 0) roots.append(", ");
        roots.append(runtimeRoots[i].key);
    }
    roots.append(" (HKEY_LOCAL_MACHINE, then HKEY_CURRENT_USER, both registry views), then "
                 "JAVA_HOME; newest first, each proven by TestJvm.class");
    say("search", "search", roots.c_str());
}

// Prints up to three lines under the one code "bundled": what is run, where it installs, and where
// its home lies. A reader of the JSON must therefore expect a code more than once.
void Explanation::bundled() {
    const Configuration& c = reading_.effective;
    LongText text;
    if (c.jvmSelfExtractor.empty()) {
        say("bundled", "bundled",
            "none (no jvmSelfExtractor): when no runtime fits, the run ends with an error box");
        return;
    }
    text.format("when no runtime fits, runs %s in the directory it installs into",
                c.jvmSelfExtractor.c_str());
    say("bundled", "bundled", text.c_str());
    // The first choice of the installation; the launcher falls back to other
    // names and places when that one cannot be made.
    VersionText family, micro;
    // The family goes straight behind the name, with no separator: the directory is the name and
    // family together, then the full version below it. Names of other kinds go below JVM by
    // version alone.
    splitVersion(c.jvmVersion.c_str(), family, micro);
    const char* name = c.jvmName.c_str();
    if (startsWith(name, "JRE") || startsWith(name, "JDK") || startsWith(name, "Java Plug-in"))
        text.format("that directory: <Program Files>\\JavaSoft\\%s%s\\%s, else another "
                    "one of the kind", name, family.c_str(), c.jvmVersion.c_str());
    else
        text.format("that directory: <Program Files>\\JVM\\%s, else another one of the kind",
                    c.jvmVersion.c_str());
    say("bundled", "bundled", text.c_str());
    if (c.jvmHomeDir.empty())
        text.format("the runtime's home is that directory");
    else if (c.jvmHomeDir[0] == '.' && c.jvmHomeDir[1] == '/')
        text.format("the runtime's home is %s below that directory", c.jvmHomeDir.c_str() + 2);
    else
        text.format("the runtime's home is %s", c.jvmHomeDir.c_str());
    say("bundled", "bundled", text.c_str());
}

void Explanation::registration() {
    const Configuration& c = reading_.effective;
    const char* javaSoft = "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\";
    // The tail that the Java Plug-in, JDK and JRE texts share. It reads on from a key name, so
    // each format string has to end its list of keys just before it.
    const char* runtimeKey =
        "with JavaHome and MicroVersion, RuntimeLib (<runtime home>\\bin\\classic\\jvm.dll) "
        "for java.exe or javaw.exe of 1.2 or later, and CurrentVersion when the family is "
        "newer; a 1.1 runtime's programs are copied into the Windows directory";
    LongText text;
    // The mode is tested before the names; JDK and JRE are then matched without regard to case.
    // The last branch quotes the name, so that a misspelt one is easy to spot in the output.
    if (c.isPluginMode())
        text.format("the Plug-in found or installed, again: %sJava Plugin\\<family> (Home, "
                    "MicroVersion, RuntimeLib), the Netscape plug-in, the ActiveX panel, the "
                    "beans bridge's COM class, the user's Plug-in settings, and %sJava Runtime "
                    "Environment\\<family> %s", javaSoft, javaSoft, runtimeKey);
    else if (c.jvmName.equalsIgnoreCase("JDK"))
        text.format("a runtime found under the JavaSoft keys, or the set's own, again: "
                    "%sJava Development Kit\\<family>, and for a java or jre program also Java "
                    "Runtime Environment\\<family>, each %s; today's runtimes are not registered",
                    javaSoft, runtimeKey);
    else if (c.jvmName.equalsIgnoreCase("JRE"))
        text.format("a runtime found under the JavaSoft keys, or the set's own, again: "
                    "%sJava Runtime Environment\\<family> %s; today's runtimes are not "
                    "registered", javaSoft, runtimeKey);
    else
        text.format("nothing: jvmName '%s' is none of JRE, JDK and Java Plug-in",
                    c.jvmName.c_str());
    say("registered", "registered", text.c_str());
}

void Explanation::securityFile(const char* code, const char* label, const char* value,
                               bool keystore) {
    // An empty value means that the set has no such file, and security() relies on this to call it
    // for all three without testing each.
    if (!value[0]) return;
    Text<2000> destination;
    LongText text;
    // The placeholders go in as the two directories, so the rule that places the file also yields
    // the text. When it returns false, only the source name is printed, as `destination` is then
    // not to be used.
    if (securityDestination(value, RuntimeHome, WindowsDirectory, destination))
        text.format("%s -> %s%s", securitySourceName(value), destination.c_str(),
                    keystore ? " (and below the user's profile)" : "");
    else
        text.format("%s: not placed, the value names no directory", securitySourceName(value));
    say(code, label, text.c_str());
}

void Explanation::security() {
    const Configuration& c = reading_.effective;
    // "none" needs all three to be empty. With even one set, the closing line about existing files
    // is printed as well.
    if (c.systemSecurityPolicyFilename.empty() && c.userSecurityPolicyFilename.empty() &&
        c.keystoreFilename.empty()) {
        say("security", "security", "none");
        return;
    }
    securityFile("system-policy", "system policy", c.systemSecurityPolicyFilename.c_str(),
                 false);
    securityFile("user-policy", "user policy", c.userSecurityPolicyFilename.c_str(), false);
    securityFile("keystore", "keystore", c.keystoreFilename.c_str(), true);
    say("security", "security",
        "an existing file is kept; in Java Plug-in mode it is moved aside to .001");
}

// Builds the line with InstallerLaunch's own functions, so a change to the launcher's rules
// carries over to this output. Nothing is started here: the home is a placeholder, and the quiet
// form uses "DEST" as its directory.
void Explanation::commandLine(const char* code, const char* label, const char* program,
                              bool quiet) {
    const Configuration& c = reading_.effective;
    PathText path;
    path.format("%s\\bin\\%s", RuntimeHome, program);
    LongText swing;
    InstallerLaunch::swingArchiveFor(RuntimeHome, swing);
    Component logger;
    InstallerLaunch launch(logger);
    Buffer classPath;
    ArgumentVector arguments;
    Buffer line;
    // The order matters: buildClassPath fills `classPath`, and && makes sure that it has done so
    // before installerArguments reads it. If either fails, `line` stays empty and the label is
    // printed without a command.
    if (launch.buildClassPath(c.loaderClasspath.c_str(), swing.c_str(),
                              InstallerLaunch::takesSwingArchive(program), classPath) &&
        InstallerLaunch::installerArguments(arguments, path.c_str(),
                                            c.jvmExtraParameters.c_str(),
                                            c.jvmClasspathSwitch.c_str(), classPath.c_str(),
                                            c.loaderJavaCommand.c_str(), "DEST", quiet)) {
        // The program's command line: the elements joined by single blanks.
        for (size_t i = 0; i < arguments.count(); ++i) {
            if (i > 0) line.append(' ');
            line.append(arguments.elements()[i]);
        }
    }
    say(code, label, line.c_str());
}

// The command lines of one program, quiet and not, and of the program that
// stands in for a jre program in a runtime without it.
void Explanation::commandLines(const CommandLines& lines, const char* program) {
    commandLine(lines.code, lines.label, program, false);
    LongText code, label;
    code.format("%s-quiet", lines.code);
    commandLine(code.c_str(), lines.quietLabel, program, true);
    if (!startsWith(program, "jre")) return;
    const char* standIn = jreStandIn(!lines.usersTrace);
    code.format("%s-fallback", lines.code);
    label.format("%s, without %s", lines.label, program);
    commandLine(code.c_str(), label.c_str(), standIn, false);
    code.format("%s-quiet-fallback", lines.code);
    label.format("%s, without %s", lines.quietLabel, program);
    commandLine(code.c_str(), label.c_str(), standIn, true);
}

void Explanation::installer() {
    const Configuration& c = reading_.effective;
    // In this mode a page is opened instead of an installer, so there is no command line and the
    // rest is skipped.
    if (c.isPluginMode()) {
        LongText text;
        text.format("none: Java Plug-in mode opens %s in the default browser",
                    c.appletUrl.empty() ? "(no appletUrl)" : c.appletUrl.c_str());
        say("installer", "installer", text.c_str());
        return;
    }
    PathText windowless, console;
    programNames(reading_, windowless, console);
    PathText program;
    program.format("%s\\bin\\<program>, without CLASSPATH, with the command line",
                   RuntimeHome);
    say("installer", "installer", program.c_str());
    const CommandLines usual = {"started", "started", "quiet (-q DEST)", false};
    const CommandLines usersTrace = {"console", "console", "console, quiet", true};
    commandLines(usual, windowless.c_str());
    if (!console.equals(windowless.c_str()) || console.startsWith("jre"))
        commandLines(usersTrace, console.c_str());
}

// Called back by readManifest, with the Buffer of deleted() as its context. Each name brings its
// own trailing comma, so the fixed names can follow directly, and a manifest with nothing
// deletable still gives a proper list.
void Explanation::addEntry(void* context, const ManifestEntry& entry) {
    Buffer& list = *static_cast<Buffer*>(context);
    if (!entry.deletable) return;
    list.append(entry.name);
    list.append(", ");
}

void Explanation::deleted() {
    Buffer list;
    readManifest(addEntry, &list);
    list.append(ManifestName);
    list.append(", install.jar, swingall.jar, and the launcher's own files and logs");
    say("deleted", "deleted", list.c_str());
}

void Explanation::run() {
    // The title is left out in JSON, where each line has to be a record.
    if (!json_) platform::writeStandardOutput("pndcheck: what the launcher will do with this set\n");
    runtime();
    program();
    search();
    bundled();
    registration();
    security();
    installer();
    deleted();
}

}  // namespace

// checkClassVersions fills the class needs that classes() prints, so it has to run on the reading
// before this call.
void explainSet(const SetReading& reading, bool json) {
    Explanation explanation(reading, json);
    explanation.run();
}

}  // namespace pnd
