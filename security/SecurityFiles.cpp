#include "security/SecurityFiles.h"

#include <cstring>
#include <new>

#include "core/Phrases.h"
#include "language/Language.h"
#include "platform/platform.h"
#include "security/OsVersion.h"
#include "util/FileHelpers.h"

namespace pnd {

namespace {

const char* const JavaHomeReference = "${java.home}";
const char* const UserHomeReference = "${user.home}";
const char* const IdentityDatabaseKey = "identity.database=";

// Room for any composition of a base, a control-file value and a
// java.security line, so that an over-long result can be measured and logged
// whole before it is refused.
typedef Text<2000> WideText;

const size_t MaxSecurityPath = SecurityPathText::capacity() - 1;

enum Reference { NoReference, JavaHome, UserHome };

// The text after the first reference of the value, or the whole value when it
// has none; "${java.home}" wins over "${user.home}".
const char* afterReference(const char* value, Reference* reference) {
    const char* found = strstr(value, JavaHomeReference);
    if (found) {
        *reference = JavaHome;
        return found + strlen(JavaHomeReference);
    }
    found = strstr(value, UserHomeReference);
    if (found) {
        *reference = UserHome;
        return found + strlen(UserHomeReference);
    }
    *reference = NoReference;
    return value;
}

// The name of the value's file in the installation set: its last element.
const char* lastElement(const char* value) {
    Reference reference;
    const char* rest = afterReference(value, &reference);
    const char* slash = strrchr(rest, '/');
    return slash ? slash + 1 : rest;
}

// base\level\level for the non-empty "/"-separated levels of `relative`;
// false when even the wide text cannot hold it.
bool composeDirectory(const char* base, const char* relative, WideText& out) {
    bool fit = out.set(base);
    const char* level = relative;
    while (fit) {
        const char* end = strchr(level, '/');
        size_t length = end ? (size_t)(end - level) : strlen(level);
        if (length > 0) {
            if (!out.empty()) fit = out.append('\\');
            for (size_t i = 0; fit && i < length; ++i) fit = out.append(level[i]);
        }
        if (!end) break;
        level = end + 1;
    }
    return fit;
}

// The directory that a value's reference stands for ("" for none).
const char* referenceBase(Reference reference, const char* jvmHome, const char* windowsDirectory) {
    return reference == JavaHome ? jvmHome : reference == UserHome ? windowsDirectory : "";
}

// A value taken apart: the directory its reference stands for, and what
// follows the reference, with the last "/" of that.
struct ValueParts {
    Reference reference;
    const char* base;
    const char* rest;
    const char* slash;  // null when the rest has none
};

ValueParts partsOf(const char* value, const char* jvmHome, const char* windowsDirectory) {
    ValueParts parts;
    parts.rest = afterReference(value, &parts.reference);
    parts.base = referenceBase(parts.reference, jvmHome, windowsDirectory);
    parts.slash = strrchr(parts.rest, '/');
    return parts;
}

// The "/"-separated directory of a value whose rest has a "/".
void relativeDirectory(const ValueParts& parts, WideText& out) {
    out.set(parts.rest);
    out.cut((size_t)(parts.slash - parts.rest));
}

}  // namespace

const char* securitySourceName(const char* value) { return lastElement(value); }

bool securityDestination(const char* value, const char* jvmHome, const char* windowsDirectory,
                         WideText& destination) {
    destination.clear();
    ValueParts parts = partsOf(value, jvmHome, windowsDirectory);
    if (!parts.slash) {
        if (parts.reference != UserHome) return false;
        return destination.format("%s\\%s", windowsDirectory, parts.rest);
    }
    WideText relative;
    relativeDirectory(parts, relative);
    return composeDirectory(parts.base, relative.c_str(), destination) &&
           destination.append('\\') && destination.append(parts.slash + 1);
}

bool moveAsideName(const char* path, SecurityPathText& out) {
    WideText name;
    if (!name.set(path)) return false;
    long backslash = name.findLast('\\');
    long dot = name.findLast('.');
    if (dot > backslash) name.cut((size_t)dot);
    if (!name.append(".001") || name.size() > MaxSecurityPath) return false;
    return out.set(name.c_str());
}

bool SecurityFiles::refuseLongPath(const char* path) {
    traceValue("security path longer than 259 characters, not placed:", path);
    return false;
}

bool SecurityFiles::placeSecurityFiles(const char* systemPolicy, const char* userPolicy,
                                       const char* keystore, const char* jvmHome,
                                       const char* windowsDirectory, bool pluginMode) {
    bool result = true;
    SecurityPathText source;
    SecurityPathText destination;

    // A system policy that the installation set does not carry is no error:
    // the set simply has none to place.
    if (lastElement(systemPolicy)[0] != '\0' && platform::fileExists(lastElement(systemPolicy))) {
        if (resolveDestination(systemPolicy, jvmHome, windowsDirectory, source, destination))
            result = placeFile(source.c_str(), destination.c_str(), pluginMode);
        else if (!source.empty() && platform::fileExists(source.c_str()))
            traceValue("unable to get destination", systemPolicy);
    }

    source.clear();
    destination.clear();
    if (userPolicy[0] != '\0' &&
        resolveDestination(userPolicy, jvmHome, windowsDirectory, source, destination))
        result = placeFile(source.c_str(), destination.c_str(), pluginMode);

    if (keystore[0] != '\0')
        result = placeKeystore(keystore, jvmHome, windowsDirectory, source, destination,
                               pluginMode);
    return result;
}

bool SecurityFiles::resolveDestination(const char* value, const char* jvmHome,
                                       const char* windowsDirectory, SecurityPathText& source,
                                       SecurityPathText& destination) {
    source.clear();
    destination.clear();

    ValueParts parts = partsOf(value, jvmHome, windowsDirectory);
    if (!parts.slash) {
        if (parts.reference == NoReference) return false;  // a bare name has no destination
        if (!source.set(parts.rest)) {
            source.clear();
            return refuseLongPath(value);
        }
        // ${java.home} with no directory leaves the destination empty, so
        // placeFile refuses it; ${user.home} means the Windows directory itself.
        if (parts.reference == UserHome) {
            WideText full;
            securityDestination(value, jvmHome, windowsDirectory, full);
            if (full.size() > MaxSecurityPath) return refuseLongPath(full.c_str());
            destination.set(full.c_str());
        }
        return true;
    }

    if (!source.set(parts.slash + 1)) {
        source.clear();
        return refuseLongPath(value);
    }
    if (!platform::fileExists(source.c_str())) return false;

    // Measure the whole destination before any directory is made, so that a
    // refused path leaves nothing behind.
    WideText full;
    if (!securityDestination(value, jvmHome, windowsDirectory, full) ||
        full.size() > MaxSecurityPath)
        return refuseLongPath(full.c_str());

    WideText relative;
    relativeDirectory(parts, relative);
    SecurityPathText directory;
    directory.set(relative.c_str());  // shorter than the full destination
    if (!makeDirectories(parts.base, directory)) return false;
    destination.format("%s\\%s", directory.c_str(), source.c_str());
    return true;
}

bool SecurityFiles::makeDirectories(const char* base, SecurityPathText& directory) {
    WideText full;
    if (!composeDirectory(base, directory.c_str(), full) || full.size() > MaxSecurityPath)
        return refuseLongPath(full.c_str());

    SecurityPathText path;
    path.set(base);
    const char* level = directory.c_str();
    for (;;) {
        const char* end = strchr(level, '/');
        size_t length = end ? (size_t)(end - level) : strlen(level);
        if (length > 0) {
            if (!path.empty()) path.append('\\');
            for (size_t i = 0; i < length; ++i) path.append(level[i]);
            platform::makeDirectory(path.c_str());  // it may exist already
        }
        if (!end) break;
        level = end + 1;
    }

    if (!platform::isDirectory(path.c_str())) {
        traceValue("unable to create security directory", path.c_str());
        return false;
    }
    directory.set(path.c_str());
    return true;
}

bool SecurityFiles::placeFile(const char* source, const char* destination, bool pluginMode) {
    if (destination[0] == '\0') return false;
    if (pluginMode && platform::fileExists(source) && platform::fileExists(destination))
        moveAside(destination);
    if (!platform::fileExists(destination)) return copyFile(source, destination);
    return true;
}

bool SecurityFiles::moveAside(const char* destination) {
    SecurityPathText aside;
    if (!moveAsideName(destination, aside)) {
        WideText wanted;
        wanted.format("%s.001", destination);
        return refuseLongPath(wanted.c_str());
    }
    if (!copyFile(destination, aside.c_str())) return false;

    LongText language;
    detectLanguage(language.buffer());
    language.sync();
    const Phrases& words = phrasesFor(language.c_str());

    // An old file that stays where it was has not been moved: no note tells
    // the user it was, and the new file does not take its place.
    if (!platform::deleteFile(destination)) {
        traceValue("unable to delete", destination);
        return false;
    }

    LongText note;
    note.format("%s %s %s identitydb.001", words[Renamed], words[RenamedTo], destination);
    noteChange(note.c_str());
    return true;
}

bool SecurityFiles::placeKeystore(const char* value, const char* jvmHome,
                                  const char* windowsDirectory, SecurityPathText& source,
                                  SecurityPathText& destination, bool pluginMode) {
    if (!resolveDestination(value, jvmHome, windowsDirectory, source, destination)) {
        if (!source.empty() && platform::fileExists(source.c_str()))
            traceValue("unable to get destination", value);
        return false;
    }

    PathText here;
    currentDirectory(here);
    WideText full;
    full.format("%s\\%s", here.c_str(), source.c_str());
    if (full.size() > MaxSecurityPath) return refuseLongPath(full.c_str());
    source.set(full.c_str());

    SecurityPathText identity;
    bool identityRefused = false;
    bool identityFound = readIdentityDatabase(jvmHome, identity, &identityRefused);
    // java.security names where the JVM looks for the keystore; a copy at the
    // configured place instead would be one the JVM never reads.
    if (identityRefused) return false;
    if (identityFound) destination.set(identity.c_str());

    bool result = placeFile(source.c_str(), destination.c_str(), pluginMode);
    if (result && !identityFound && strstr(value, UserHomeReference)) {
        bool directoryFailed = false;
        if (userProfileDestination(value, windowsDirectory, destination, &directoryFailed)) {
            result = placeFile(source.c_str(), destination.c_str(), pluginMode);
        } else {
            // A profile directory that cannot be made has said so itself.
            if (!directoryFailed) trace("unable to find login name in registry");
            result = false;
        }
    }
    return result;
}

bool SecurityFiles::readIdentityDatabase(const char* jvmHome, SecurityPathText& path) {
    return readIdentityDatabase(jvmHome, path, nullptr);
}

bool SecurityFiles::readIdentityDatabase(const char* jvmHome, SecurityPathText& path,
                                         bool* refused) {
    if (refused) *refused = false;
    WideText fileName;
    if (!fileName.format("%s\\lib\\security\\java.security", jvmHome))
        return false;
    if (!platform::fileExists(fileName.c_str())) return false;
    platform::File file(platform::openTextFile(fileName.c_str(), "r"));
    if (!file) return false;

    // A line longer than the read buffer arrives in pieces; only a piece that
    // starts a line may count as the property.
    char line[2000];
    bool atLineStart = true;
    bool found = false;
    bool complete = false;
    while (fgets(line, sizeof line, file)) {
        size_t length = strlen(line);
        bool endsLine = length > 0 && line[length - 1] == '\n';
        if (atLineStart && startsWith(line, IdentityDatabaseKey)) {
            found = true;
            complete = endsLine || feof(file);
            break;
        }
        atLineStart = endsLine;
    }
    file.close();
    if (!found) return false;

    WideText value;
    const char* text = line + strlen(IdentityDatabaseKey);
    size_t length = strlen(text);
    while (length > 0 &&
           (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' '))
        --length;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i] == '/' ? '\\' : text[i];
        if (c == '\\' && value.last() == '\\') continue;
        value.append(c);
    }
    if (!complete || value.size() > MaxSecurityPath) {
        if (refused) *refused = true;
        return refuseLongPath(value.c_str());
    }
    path.set(value.c_str());

    // Only the last level can be made here: the path holds no "/" any more.
    long backslash = value.findLast('\\');
    if (backslash > 0) {
        SecurityPathText directory;
        directory.set(value.c_str());
        directory.cut((size_t)backslash);
        makeDirectories("", directory);
    }
    return true;
}

bool SecurityFiles::userProfileDestination(const char* value, const char* windowsDirectory,
                                           SecurityPathText& destination) {
    return userProfileDestination(value, windowsDirectory, destination, nullptr);
}

bool SecurityFiles::userProfileDestination(const char* value, const char* windowsDirectory,
                                           SecurityPathText& destination,
                                           bool* directoryFailed) {
    if (directoryFailed) *directoryFailed = false;
    // Without memory for the probe the NT family is the likelier guess.
    OsVersion* version = new (std::nothrow) OsVersion();
    bool nt = version ? version->isWindowsNT() : true;
    delete version;

    WideText directoryPart;
    directoryPart.set(value);
    const char* fileName = "";
    const char* slash = strrchr(value, '/');
    if (slash) {
        directoryPart.cut((size_t)(slash - value));
        fileName = slash + 1;
    }
    if (!directoryPart.equalsIgnoreCase(UserHomeReference)) return false;

    SecurityPathText login;
    if (!readLoginName(nt, login)) {
        trace("unable to find login name in registry");
        return false;
    }

    WideText relative;
    relative.format("profiles/%s", login.c_str());
    if (relative.size() > MaxSecurityPath) return refuseLongPath(relative.c_str());
    destination.set(relative.c_str());
    // A profile directory that cannot be made is no place for the keystore;
    // the relative text would otherwise land the copy in the current directory.
    if (!makeDirectories(windowsDirectory, destination)) {
        if (directoryFailed) *directoryFailed = true;
        return false;
    }

    WideText full;
    full.format("%s\\%s", destination.c_str(), fileName);
    if (full.size() > MaxSecurityPath) return refuseLongPath(full.c_str());
    destination.set(full.c_str());
    return true;
}

bool SecurityFiles::readLoginName(bool nt, SecurityPathText& name) {
    name.clear();
    char value[260];
    platform::Key key(platform::openRegistryKey(
        platform::LocalMachine,
        nt ? "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon" : "Network\\Logon"));
    if (!key) return false;
    if (nt) {
        if (platform::queryRegistryText(key, "UserName", value, sizeof value) && value[0])
            name.set(value);
        else if (platform::queryRegistryText(key, "DefaultUserName", value, sizeof value))
            name.set(value);
    } else if (platform::queryRegistryText(key, "username", value, sizeof value)) {
        name.set(value);
    }
    return !name.empty();
}

}  // namespace pnd
