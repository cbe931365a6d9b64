// What the launcher will do with a set, told from the values it reads and
// with its own rules for the class path and the installer's command line.
#include <cstring>

#include "base/Buffer.h"
#include "check/Findings.h"
#include "check/SetReading.h"
#include "core/Component.h"
#include "jvm/CurrentRuntimeSearch.h"
#include "jvm/InstalledJvmSearch.h"
#include "launch/ArgumentVector.h"
#include "launch/InstallerLaunch.h"
#include "platform/platform.h"
#include "util/FileHelpers.h"
#include "run/Manifest.h"
#include "security/SecurityFiles.h"

namespace pnd {

namespace {

const char* const RuntimeHome = "<runtime home>";
const char* const WindowsDirectory = "<Windows directory>";

class Explanation {
public:
    Explanation(const SetReading& reading, bool json) : reading_(reading), json_(json) {}
    void run();

private:
    void say(const char* label, const char* text);
    void runtime();
    void search();
    void bundled();
    void security();
    void securityFile(const char* key, const char* value, bool keystore);
    void installer();
    void commandLine(const char* label, const char* program, bool quiet);
    void deleted();
    static void addEntry(void* context, const ManifestEntry& entry);

    const SetReading& reading_;
    bool json_;
};

void Explanation::say(const char* label, const char* text) {
    Buffer line;
    if (json_) {
        line.append("{\"explain\":");
        appendJsonString(line, label);
        line.append(",\"text\":");
        appendJsonString(line, text);
        line.append("}\n");
    } else {
        line.append("  ");
        line.append(label);
        line.append(": ");
        for (size_t width = strlen(label); width < 15; ++width) line.append(' ');
        line.append(text);
        line.append('\n');
    }
    platform::writeStandardOutput(line.c_str());
}

// The program the launcher starts: the windowless one, unless a user's own
// jinstall.log asks for the console (the launcher decides it in the set).
void programNames(const SetReading& reading, PathText& windowless, PathText& console) {
    const char* name = reading.effective.jvmCommandName.c_str();
    windowless.set(name);
    console.set(name);
    if (startsWith(name, "jre.exe")) windowless.set("jrew.exe");
    if (startsWith(name, "java.exe")) windowless.set("javaw.exe");
    PathText written(reading.written.jvmCommandName.c_str());
    lowerAsciiInPlace(written.buffer());
    written.sync();
    bool namedWindowless = written.startsWith("jrew") || written.startsWith("javaw");
    if (!namedWindowless && windowless.equals("jrew.exe")) console.set("jre.exe");
    if (!namedWindowless && windowless.equals("javaw.exe")) console.set("java.exe");
}

void Explanation::runtime() {
    const Configuration& c = reading_.effective;
    LongText text;
    text.format("%s", c.jvmName.c_str());
    const VersionRange& range = c.range;
    if (!range.required.empty())
        text.appendFormat(", a version that starts with %s", range.required.c_str());
    else if (range.max.empty())
        text.appendFormat(", version %s or later, no upper limit", range.min.c_str());
    else
        text.appendFormat(", version %s to %s (each compared number by number, as far as it goes)",
                          range.min.c_str(), range.max.c_str());
    say("runtime", text.c_str());

    PathText windowless, console;
    programNames(reading_, windowless, console);
    if (windowless.equals(console.c_str()))
        text.format("%s", windowless.c_str());
    else
        text.format("%s; %s when the set holds a jinstall.log of the user's own",
                    windowless.c_str(), console.c_str());
    if (windowless.startsWith("jre"))
        text.append("; in a runtime without it, java.exe or javaw.exe");
    say("program", text.c_str());
}

void Explanation::search() {
    const Configuration& c = reading_.effective;
    if (searchTurnedOff(c.searchForJvm.c_str())) {
        say("search", "off (searchForJvm): no installed runtime is looked for");
        return;
    }
    const char* javaSoft = "HKEY_LOCAL_MACHINE\\SOFTWARE\\JavaSoft\\";
    LongText text;
    if (c.isPluginMode()) {
        text.format("%sJava Plugin (Java Plug-in mode reads no other key)", javaSoft);
        say("search", text.c_str());
        return;
    }
    text.format("%sJava Runtime Environment, then Java Development Kit, then Java Plugin "
                "(CurrentVersion and the version families of the range)", javaSoft);
    say("search", text.c_str());
    Buffer roots;
    roots.append("when none fits: today's runtimes under SOFTWARE\\ ");
    for (size_t i = 0; i < runtimeRootCount; ++i) {
        if (i > 0) roots.append(", ");
        roots.append(runtimeRoots[i].key);
    }
    roots.append(" (HKEY_LOCAL_MACHINE, then HKEY_CURRENT_USER, both registry views), then "
                 "JAVA_HOME; newest first, each proven by TestJvm.class");
    say("search", roots.c_str());
}

void Explanation::bundled() {
    const Configuration& c = reading_.effective;
    LongText text;
    if (c.jvmSelfExtractor.empty()) {
        say("bundled", "none (no jvmSelfExtractor): when no runtime fits, the run ends with an "
                       "error box");
        return;
    }
    text.format("when no runtime fits, runs %s in the directory it installs into",
                c.jvmSelfExtractor.c_str());
    say("bundled", text.c_str());
    // The first choice of the installation; the launcher falls back to other
    // names and places when that one cannot be made.
    VersionText family, micro;
    splitVersion(c.jvmVersion.c_str(), family, micro);
    const char* name = c.jvmName.c_str();
    if (startsWith(name, "JRE") || startsWith(name, "JDK") || startsWith(name, "Java Plug-in"))
        text.format("that directory: <Program Files>\\JavaSoft\\%s%s\\%s, else another "
                    "one of the kind", name, family.c_str(), c.jvmVersion.c_str());
    else
        text.format("that directory: <Program Files>\\JVM\\%s, else another one of the kind",
                    c.jvmVersion.c_str());
    say("bundled", text.c_str());
    if (c.jvmHomeDir.empty())
        text.format("the runtime's home is that directory");
    else if (c.jvmHomeDir[0] == '.' && c.jvmHomeDir[1] == '/')
        text.format("the runtime's home is %s below that directory", c.jvmHomeDir.c_str() + 2);
    else
        text.format("the runtime's home is %s", c.jvmHomeDir.c_str());
    say("bundled", text.c_str());
}

void Explanation::securityFile(const char* key, const char* value, bool keystore) {
    if (!value[0]) return;
    Text<2000> destination;
    LongText text;
    if (securityDestination(value, RuntimeHome, WindowsDirectory, destination))
        text.format("%s -> %s%s", securitySourceName(value), destination.c_str(),
                    keystore ? " (and below the user's profile)" : "");
    else
        text.format("%s: not placed, the value names no directory", securitySourceName(value));
    say(key, text.c_str());
}

void Explanation::security() {
    const Configuration& c = reading_.effective;
    if (c.systemSecurityPolicyFilename.empty() && c.userSecurityPolicyFilename.empty() &&
        c.keystoreFilename.empty()) {
        say("security", "none");
        return;
    }
    securityFile("system policy", c.systemSecurityPolicyFilename.c_str(), false);
    securityFile("user policy", c.userSecurityPolicyFilename.c_str(), false);
    securityFile("keystore", c.keystoreFilename.c_str(), true);
    say("security", "an existing file is kept; in Java Plug-in mode it is moved aside to .001");
}

void Explanation::commandLine(const char* label, const char* program, bool quiet) {
    const Configuration& c = reading_.effective;
    PathText path;
    path.format("%s\\bin\\%s", RuntimeHome, program);
    // Only the JRE 1.1 programs take the swing archive; the set's own wins.
    LongText swing;
    if (platform::fileExists("swingall.jar"))
        swing.set("swingall.jar");
    else
        swing.format("%s\\lib\\swingall.jar", RuntimeHome);
    bool oldCommand = strstr(program, "java") == nullptr;
    Component logger;
    InstallerLaunch launch(logger);
    Buffer classPath;
    ArgumentVector arguments;
    Buffer line;
    if (launch.buildClassPath(c.loaderClasspath.c_str(), swing.c_str(), oldCommand, classPath) &&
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
    say(label, line.c_str());
}

void Explanation::installer() {
    const Configuration& c = reading_.effective;
    if (c.isPluginMode()) {
        LongText text;
        text.format("none: Java Plug-in mode opens %s in the default browser",
                    c.appletUrl.empty() ? "(no appletUrl)" : c.appletUrl.c_str());
        say("installer", text.c_str());
        return;
    }
    PathText windowless, console;
    programNames(reading_, windowless, console);
    PathText program;
    program.format("%s\\bin\\%s, without CLASSPATH, with the command line", RuntimeHome,
                   windowless.c_str());
    say("installer", program.c_str());
    commandLine("started", windowless.c_str(), false);
    commandLine("quiet (-q DEST)", windowless.c_str(), true);
    if (!console.equals(windowless.c_str())) {
        commandLine("console", console.c_str(), false);
        commandLine("console, quiet", console.c_str(), true);
    }
}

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
    say("deleted", list.c_str());
}

void Explanation::run() {
    if (!json_) platform::writeStandardOutput("pndcheck: what the launcher will do with this set\n");
    runtime();
    search();
    bundled();
    security();
    installer();
    deleted();
}

}  // namespace

void explainSet(const SetReading& reading, bool json) {
    Explanation explanation(reading, json);
    explanation.run();
}

}  // namespace pnd
