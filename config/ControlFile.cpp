#include "config/ControlFile.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const ConvertedName = "__pnd.control";
const char* const ConversionFailed = "Unable to convert line endings for pnd.control";
const char* const DefaultClasspath = ".;install.jar;swingall.jar";
const char* const DefaultVersion = "1.1.8";

// The reader takes a line in pieces of this many characters, so a longer line
// yields further pieces that are examined as lines of their own.
const int LinePiece = 998;
// Reading stops after this many recognized key lines, repeated keys included,
// although there are nineteen keys: installation sets are built for that.
const int KeyLineLimit = 18;

struct KeySlot {
    const char* key;
    char* data;
    size_t capacity;
};

template <size_t N>
KeySlot slot(const char* key, Text<N>& text) {
    KeySlot s = {key, text.buffer(), N};
    return s;
}

}  // namespace

bool ControlFile::load(VersionText& jvmRequiredVersion, VersionText& jvmMinVersion,
                       VersionText& jvmMaxVersion, VersionText& jvmVersion, VersionText& jvmName,
                       PathText& jvmCommandName, LongText& jvmSelfExtractor,
                       PathText& jvmHomeDir, LongText& jvmExtraParameters,
                       LongText& jvmClasspathSwitch, LongText& loaderClasspath,
                       LongText& loaderJavaCommand, PathText& systemSecurityPolicyFilename,
                       PathText& userSecurityPolicyFilename, PathText& keystoreFilename,
                       LongText& appletUrl, LongText& startGuiCommand,
                       LongText& checkGuiRunningCommand, Text<100>& searchForJvm,
                       PathText& controlFileName) {
    controlFileName.set("pnd.control");
    if (!normalizeLineEndings(controlFileName.c_str())) return false;
    if (!parseKeys(jvmRequiredVersion, jvmMinVersion, jvmMaxVersion, jvmVersion, jvmName,
                   jvmCommandName, jvmSelfExtractor, jvmHomeDir, jvmExtraParameters,
                   jvmClasspathSwitch, loaderClasspath, loaderJavaCommand,
                   systemSecurityPolicyFilename, userSecurityPolicyFilename, keystoreFilename,
                   appletUrl, startGuiCommand, checkGuiRunningCommand, searchForJvm,
                   controlFileName.c_str()))
        return false;

    LongText message;
    if (!jvmRequiredVersion.empty())
        message.format("Searching for %s %s", jvmCommandName.c_str(), jvmRequiredVersion.c_str());
    else
        message.format("Searching for %s %s through %s", jvmCommandName.c_str(),
                       jvmMinVersion.c_str(), jvmMaxVersion.c_str());
    log("jinstall.log", message.c_str());
    return true;
}

bool ControlFile::refuse(const char* message) {
    appendLog("errors.log", message);
    showError(message);
    return false;
}

bool ControlFile::normalizeLineEndings(const char* fileName) {
    FILE* source = platform::openTextFile(fileName, "r");
    if (!source) return refuse("Unable to open pnd.control");
    FILE* converted = platform::openTextFile(ConvertedName, "w");
    if (!converted) {
        fclose(source);
        return refuse(ConversionFailed);
    }
    int c;
    bool whole = true;
    while (whole && (c = fgetc(source)) != EOF)
        if (c != '\r' && fputc(c, converted) == EOF) whole = false;
    if (ferror(source)) whole = false;
    fclose(source);
    if (fclose(converted) != 0) whole = false;
    if (!whole) {
        // A copy cut short (a full disk, a read error) must not replace the
        // control file: the file stays as it was, as when no copy could be made.
        platform::deleteFile(ConvertedName);
        return refuse(ConversionFailed);
    }
    platform::deleteFile(fileName);
    if (!platform::renameFile(ConvertedName, fileName) && !platform::fileExists(fileName)) {
        // Another program holds the converted copy, so it cannot take the
        // control file's name: its text goes back under that name, and the
        // copy goes only once it is safely there.
        if (copyFile(ConvertedName, fileName)) platform::deleteFile(ConvertedName);
    }
    return true;
}

bool ControlFile::parseKeys(VersionText& jvmRequiredVersion, VersionText& jvmMinVersion,
                            VersionText& jvmMaxVersion, VersionText& jvmVersion,
                            VersionText& jvmName, PathText& jvmCommandName,
                            LongText& jvmSelfExtractor, PathText& jvmHomeDir,
                            LongText& jvmExtraParameters, LongText& jvmClasspathSwitch,
                            LongText& loaderClasspath, LongText& loaderJavaCommand,
                            PathText& systemSecurityPolicyFilename,
                            PathText& userSecurityPolicyFilename, PathText& keystoreFilename,
                            LongText& appletUrl, LongText& startGuiCommand,
                            LongText& checkGuiRunningCommand, Text<100>& searchForJvm,
                            const char* fileName) {
    const KeySlot slots[] = {
        slot("jvmRequiredVersion", jvmRequiredVersion),
        slot("jvmMinVersion", jvmMinVersion),
        slot("jvmMaxVersion", jvmMaxVersion),
        slot("jvmVersion", jvmVersion),
        slot("jvmName", jvmName),
        slot("jvmCommandName", jvmCommandName),
        slot("jvmSelfExtractor", jvmSelfExtractor),
        slot("jvmHomeDir", jvmHomeDir),
        slot("jvmExtraParameters", jvmExtraParameters),
        slot("jvmClasspathSwitch", jvmClasspathSwitch),
        slot("loaderClasspath", loaderClasspath),
        slot("loaderJavaCommand", loaderJavaCommand),
        slot("systemSecurityPolicyFilename", systemSecurityPolicyFilename),
        slot("userSecurityPolicyFilename", userSecurityPolicyFilename),
        slot("keystoreFilename", keystoreFilename),
        slot("appletUrl", appletUrl),
        slot("startGuiCommand", startGuiCommand),
        slot("checkGuiRunningCommand", checkGuiRunningCommand),
        slot("searchForJvm", searchForJvm),
    };
    const size_t slotCount = sizeof slots / sizeof slots[0];
    for (size_t i = 0; i < slotCount; ++i) slots[i].data[0] = '\0';

    FILE* file = platform::openTextFile(fileName, "r");
    bool opened = file != nullptr;
    if (opened) {
        char line[1000];
        int recognized = 0;
        while (recognized < KeyLineLimit && fgets(line, LinePiece + 1, file)) {
            char* end = strchr(line, '\n');
            if (end) *end = '\0';
            for (size_t i = 0; i < slotCount; ++i) {
                size_t keyLength = strlen(slots[i].key);
                if (strncmp(line, slots[i].key, keyLength) != 0) continue;
                // One separator character follows the key; a bare key has none.
                const char* value = line[keyLength] ? line + keyLength + 1 : "";
                copyText(slots[i].data, slots[i].capacity, value);
                ++recognized;
                break;
            }
        }
        fclose(file);
    }

    jvmRequiredVersion.sync();
    jvmMinVersion.sync();
    jvmMaxVersion.sync();
    jvmVersion.sync();
    jvmName.sync();
    jvmCommandName.sync();
    jvmSelfExtractor.sync();
    jvmHomeDir.sync();
    jvmExtraParameters.sync();
    jvmClasspathSwitch.sync();
    loaderClasspath.sync();
    loaderJavaCommand.sync();
    systemSecurityPolicyFilename.sync();
    userSecurityPolicyFilename.sync();
    keystoreFilename.sync();
    appletUrl.sync();
    startGuiCommand.sync();
    checkGuiRunningCommand.sync();
    searchForJvm.sync();

    if (!opened) {
        logErrorValue("errors.log", "jinstall.log", "Unable to open file", fileName);
        showError("Unable to open control file");
        return false;
    }
    return applyDefaults(jvmRequiredVersion, jvmMinVersion, jvmVersion, jvmName, jvmCommandName,
                         loaderClasspath);
}

bool ControlFile::applyDefaults(VersionText& jvmRequiredVersion, VersionText& jvmMinVersion,
                                VersionText& jvmVersion, VersionText& jvmName,
                                PathText& jvmCommandName, LongText& loaderClasspath) {
    if (loaderClasspath.empty()) loaderClasspath.set(DefaultClasspath);
    if (jvmRequiredVersion.empty() && jvmMinVersion.empty()) {
        jvmRequiredVersion.set(jvmVersion.c_str());
        if (jvmRequiredVersion.empty()) jvmRequiredVersion.set(DefaultVersion);
    }
    if (jvmVersion.empty()) jvmVersion.set(jvmRequiredVersion.c_str());
    if (jvmName.empty()) jvmName.set("JRE");
    if (jvmCommandName.empty()) jvmCommandName.set("jre.exe");

    PathText command(jvmCommandName.c_str());
    lowerAsciiInPlace(command.buffer());
    command.sync();
    if (command.find(".exe") < 0 && command.find(".bat") < 0 && command.find(".com") < 0) {
        long dot = command.find(".");
        if (dot >= 0) command.cut((size_t)dot);
        // A name that fills the text gives up its last characters to the
        // extension rather than losing the extension.
        command.cut(command.capacity() - 1 - strlen(".exe"));
        command.append(".exe");
    }

    bool windowless = !platform::fileExists("jinstall.log") || platform::fileExists("jinstall.sem");
    if (windowless) {
        if (command.startsWith("jre.exe"))
            command.set("jrew.exe");
        else if (command.startsWith("java.exe"))
            command.set("javaw.exe");
    }
    jvmCommandName.set(command.c_str());
    return true;
}

}  // namespace pnd
