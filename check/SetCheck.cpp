/*
 * Checks the installation set in one directory and reports, as sorted findings with an exit
 * status, what the launcher would misread, ignore or miss there. checkSet changes into that
 * directory first, so the later lookups use relative names. readControlFile scans the raw bytes of
 * pnd.control, has a scratch copy of it read back through callbacks, and fills the SetReading that
 * the later checks share. Once that succeeds, checkAfterReading goes on to values, named files,
 * class versions, manifest, leftovers and device names. The SetCheck object must outlive the
 * printing, because some findings point at names it stores.
 */
#include "check/SetCheck.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/Buffer.h"
#include "check/ClassVersionCheck.h"
#include "check/Findings.h"
#include "check/SetReading.h"
#include "check/VersionCheck.h"
#include "config/ControlFile.h"
#include "jvm/InstalledJvmSearch.h"
#include "platform/platform.h"
#include "run/Manifest.h"
#include "security/SecurityFiles.h"
#include "util/EntryName.h"
#include "util/FileHelpers.h"
#include "util/LogNames.h"

namespace pnd {

namespace {

const char* const Control = "pnd.control";
const char* const ManifestFile = "META-INF/MANIFEST.MF";
// The control file is read whole for its bytes; a larger one is no control file.
const size_t MaxControlBytes = 4 * 1024 * 1024;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// The terminating NUL is no word character, so the loops that scan with this test stop at the end
// of a text by themselves.
bool isWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '.' || c == '-';
}

// The edit distance of two short names, ignoring case; large for long ones.
size_t editDistance(const char* a, const char* b) {
    // Bounds the two rows on the stack: a name of at most 63 characters uses the indexes 0 to 63.
    const size_t Max = 64;
    size_t la = strlen(a), lb = strlen(b);
    // Two names that pass this test differ by at most 63, so 64 ranks behind each real distance.
    if (la >= Max || lb >= Max) return Max;
    size_t row[Max], previous[Max];
    // Turning an empty start of a into the first j characters of b takes j insertions.
    for (size_t j = 0; j <= lb; ++j) previous[j] = j;
    for (size_t i = 1; i <= la; ++i) {
        // Turning the first i characters of a into an empty text takes i deletions.
        row[0] = i;
        for (size_t j = 1; j <= lb; ++j) {
            size_t cost = lowerAscii(a[i - 1]) == lowerAscii(b[j - 1]) ? 0 : 1;
            // The cheapest of three steps wins: replace or keep a character, drop one of a, or
            // insert one of b. For "jvmNme" against "jvmName" the one missing letter costs 1 and
            // the others 0, so the distance is 1.
            size_t best = previous[j - 1] + cost;
            if (previous[j] + 1 < best) best = previous[j] + 1;
            if (row[j - 1] + 1 < best) best = row[j - 1] + 1;
            row[j] = best;
        }
        // The next round needs just the row before it, so two rows do the work of a whole table.
        memcpy(previous, row, sizeof row);
    }
    // The last finished row was copied here. With an empty a the loop never runs, and this is
    // still lb, the count of insertions.
    return previous[lb];
}

// A short form of a long text for a message: its first characters.
void excerpt(const char* text, Text<64>& out) {
    // At most 40 characters and the three dots go in, which leaves room in the 64. A text of
    // exactly 40 characters gets no dots; one of 41 loses its last character to them.
    out.clear();
    for (size_t i = 0; text[i] && out.size() < 40; ++i) out.append(text[i]);
    if (strlen(text) > 40) out.append("...");
}

// One run over one set: it collects what the callbacks report, then judges it. The callbacks are
// static members because the readers take plain functions and a context pointer, which is this
// object.
class SetCheck {
public:
    explicit SetCheck(Findings& findings) : findings_(findings) {
        // Zero means that a key was not given, since real lines count from 1; lineOfKey and the
        // test for a repeated key rely on it.
        memset(reading_.keyLine, 0, sizeof reading_.keyLine);
        memset(lineWithCarriageReturn_, 0, sizeof lineWithCarriageReturn_);
        reading_.hasManifest = false;
    }

    // Must succeed before checkAfterReading is called, for it fills the configuration that the
    // later checks read. On false the reason is already among the findings.
    bool readControlFile();
    void checkAfterReading();
    const SetReading& reading() const { return reading_; }

private:
    static void onKeyLine(void* context, const KeyLineEvent& event);
    static void onCarriageReturn(void* context, int line);
    static void onManifestEntry(void* context, const ManifestEntry& entry);

    void checkBytes(const Buffer& bytes);
    void checkCtrlZ(const char* rest, size_t restLength, int line);
    bool readNormalized();
    void keyLine(const KeyLineEvent& event);
    void countedKeyLine(const KeyLineEvent& event, const char* key);
    void otherLine(const KeyLineEvent& event);
    void carriageReturns();
    void checkValues();
    void checkFiles();
    void checkClassPath();
    void checkSecurityFile(const char* key, const char* value);
    void checkManifest();
    void checkLeftovers();
    void checkDeviceNames(const char* directory, unsigned depth);
    // Gives 0 for a key the file does not set, so a finding about a missing or default value
    // carries no real line.
    int line(const char* key) const { return lineOfKey(reading_, key); }

    // Not owned: checkSet creates it before this object and deletes it after.
    Findings& findings_;
    // Holds the values twice: `written` as the file gives them, and `effective` with the defaults
    // applied on top.
    SetReading reading_;
    int lineWithCarriageReturn_[8];
    // Counts on past the eight stored lines, so a loop over the array needs both bounds.
    int carriageReturns_ = 0;
    // The names of the device findings, which hold them by pointer.
    PathText deviceNames_[16];
    // Grows by one with each device finding; a slot in use is not written again, because a finding
    // points into it.
    size_t deviceNameCount_ = 0;
    // The line of the latest key line event, which after reading tells whether the file came out
    // as more than one line.
    int lines_ = 0;
    // The last line reported as too long, so that a line split into several pieces gets one
    // finding for its length.
    int longLineReported_ = 0;
    int keyLinesPastLimit_ = 0;
};

// ---------------------------------------------------------------- bytes

void SetCheck::checkBytes(const Buffer& bytes) {
    // The comparisons with values above 0x7F need unsigned bytes; a plain char may be signed, and
    // 0xEF would then be negative.
    const unsigned char* data = (const unsigned char*)bytes.c_str();
    size_t size = bytes.size();
    bool byteOrderMark = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
    if (byteOrderMark)
        findings_.add(Control, 1, SeverityError, "byte-order-mark",
                      "the file begins with a UTF-8 byte order mark: the launcher reads it as part "
                      "of the first line, so a key there is not recognised");
    int line = 1;
    int reportedLine = 0;
    bool utf8Noted = false;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = data[i];
        if (c == '\n') {
            ++line;
            continue;
        }
        if (c == 0x1A) {
            // Nothing behind this byte reaches the launcher, so the scan ends here. In a file of
            // 100 bytes with the Ctrl-Z at index 89, the 10 bytes from index 90 on are handed
            // over.
            checkCtrlZ((const char*)data + i + 1, size - i - 1, line);
            return;
        }
        // The mark's own bytes 0xEF 0xBB would otherwise pass for a UTF-8 character and bring a
        // second finding.
        if (byteOrderMark && i < 3) continue;
        // A lead byte followed by a continuation byte, such as 0xC3 0xA9, is taken as a sign of
        // UTF-8. The index test keeps the look ahead inside the data, and the note is given once
        // for the file.
        if (!utf8Noted && c >= 0xC2 && c <= 0xF4 && i + 1 < size && data[i + 1] >= 0x80 &&
            data[i + 1] <= 0xBF) {
            utf8Noted = true;
            findings_.add(Control, line, SeverityNote, "utf-8",
                          "this line looks like UTF-8: the launcher takes every byte as a "
                          "character of the ANSI code page (Windows-1252 in Western Europe)");
        }
        // Tab and CR are ordinary in a text file; LF and Ctrl-Z were dealt with above and do not
        // get this far.
        bool control = (c < 0x20 && c != '\t' && c != '\r') || c == 0x7F;
        // The five byte values to which Windows-1252 assigns no character.
        bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        // One finding of this kind a line is enough, or a binary file would fill the report.
        if ((!control && !undefined) || reportedLine == line) continue;
        reportedLine = line;
        // Counts back to the line's start, from 1 and in bytes: for a bad byte at index 2 of the
        // first line, two bytes stand before it and the column is 3.
        int column = 1;
        for (size_t j = i; j > 0 && data[j - 1] != '\n'; --j) ++column;
        // NUL also counts as a control character, so it must be tested first to get its own
        // message about the lost rest of the line.
        if (c == 0)
            findings_.add(Control, line, SeverityWarning, "nul-byte",
                          "a NUL byte at column %d: the launcher's text ends there, and the rest "
                          "of the line is lost", column);
        else if (control)
            findings_.add(Control, line, SeverityWarning, "control-byte",
                          "the control character 0x%02X at column %d cannot be shown", c, column);
        else
            findings_.add(Control, line, SeverityWarning, "unmapped-byte",
                          "the byte 0x%02X at column %d is no character of the ANSI code page "
                          "(Windows-1252): it cannot be shown", c, column);
    }
}

void SetCheck::checkCtrlZ(const char* rest, size_t restLength, int line) {
    // A Ctrl-Z as the very last byte costs no text, so this is a note and not a warning.
    if (restLength == 0) {
        findings_.add(Control, line, SeverityNote, "ctrl-z-at-end",
                      "the file ends in a Ctrl-Z (0x1A): the launcher stops reading there and "
                      "removes it");
        return;
    }
    // A key at the start of a line after the Ctrl-Z is lost.
    bool keyLost = false;
    for (size_t i = 0; i < restLength && !keyLost; ++i) {
        // The byte right after the Ctrl-Z counts as a line start too, besides those that follow an
        // LF.
        if (i > 0 && rest[i - 1] != '\n') continue;
        for (size_t k = 0; k < controlFileKeyCount() && !keyLost; ++k) {
            const char* key = controlFileKeyName(k);
            size_t length = strlen(key);
            // The length is compared first so that memcmp stays within the remaining bytes. memcmp
            // rather than a string function, because NUL bytes may stand among them.
            keyLost = i + length <= restLength && memcmp(rest + i, key, length) == 0;
        }
    }
    // Lost key lines change what the launcher does and make this an error; other lost text is a
    // warning.
    findings_.add(Control, line, keyLost ? SeverityError : SeverityWarning, "ctrl-z",
                  "a Ctrl-Z (0x1A) ends the file here: the launcher ignores the %lu bytes after it"
                  "%s, and deletes them from the file", (unsigned long)restLength,
                  keyLost ? ", key lines among them" : "");
}

// ---------------------------------------------------------------- key lines

void SetCheck::onKeyLine(void* context, const KeyLineEvent& event) {
    static_cast<SetCheck*>(context)->keyLine(event);
}

void SetCheck::onCarriageReturn(void* context, int line) {
    SetCheck& check = *static_cast<SetCheck*>(context);
    // Keeps the first eight lines and only counts the rest, so a file full of lone CRs cannot
    // write past the array.
    if (check.carriageReturns_ < 8) check.lineWithCarriageReturn_[check.carriageReturns_] = line;
    ++check.carriageReturns_;
}

// Sorts each event into one of four cases: the rest of an overlong line, a line without a key, a
// key line past the limit, and a key line that counts. Only the last of them updates the recorded
// line of a key.
void SetCheck::keyLine(const KeyLineEvent& event) {
    lines_ = event.line;
    if (event.continuation) {
        if (longLineReported_ != event.line) {
            longLineReported_ = event.line;
            findings_.add(Control, event.line, SeverityWarning, "long-line",
                          "the line is longer than %d characters: the launcher reads the rest "
                          "as a line of its own", controlFileLinePiece());
        }
        // The rest of a long line may happen to begin with a key's name, and then a value changes
        // that nobody meant to set there, which is worse than the length alone.
        if (event.key >= 0 && event.counted)
            findings_.add(Control, event.line, SeverityError, "key-in-long-line",
                          "the part of this line after its first %d characters begins with "
                          "'%s': the launcher reads it as a key line of its own",
                          controlFileLinePiece(), controlFileKeyName((size_t)event.key));
        return;
    }
    // A negative key means that none was recognised. This must be settled before the number is
    // used as an index.
    if (event.key < 0) {
        otherLine(event);
        return;
    }
    const char* key = controlFileKeyName((size_t)event.key);
    if (!event.counted) {
        ++keyLinesPastLimit_;
        // Not zero when an earlier line within the limit gave the same key; the message then says
        // which value stays in force.
        int counted = reading_.keyLine[event.key];
        Text<64> which;
        if (counted) which.format("; the value on line %d counts", counted);
        findings_.add(Control, event.line, SeverityError, "past-key-line-limit",
                      "'%s' is ignored: the launcher reads no more than %d key lines, and this "
                      "is key line %d%s", key, controlFileKeyLineLimit(),
                      controlFileKeyLineLimit() + keyLinesPastLimit_, which.c_str());
        return;
    }
    countedKeyLine(event, key);
}

void SetCheck::countedKeyLine(const KeyLineEvent& event, const char* key) {
    // A reference, so that the assignment below updates the table. The finding must come before
    // it, as it prints the line recorded until then.
    int& given = reading_.keyLine[event.key];
    if (given)
        findings_.add(Control, event.line, SeverityWarning, "repeated-key",
                      "'%s' is given again (first on line %d): this line counts, and each "
                      "repetition uses up one of the %d key lines", key, given,
                      controlFileKeyLineLimit());
    given = event.line;

    size_t keyLength = strlen(key);
    // The launcher takes whatever character follows the key as the separator. It is NUL when the
    // line ends right after the key.
    char separator = event.text[keyLength];
    // Without a separator there is nothing to step over: one further would lie behind the
    // terminating NUL.
    const char* value = separator ? event.text + keyLength + 1 : "";
    // A letter or digit right after the key means a longer word was intended: "jvmNames=JRE" is
    // read as jvmName with the separator 's' and the value "=JRE". The other checks of the value
    // would only repeat this mistake, hence the return.
    if (isWordCharacter(separator)) {
        Text<64> name;
        size_t i = 0;
        for (; isWordCharacter(event.text[i]) && i < 60; ++i) name.append(event.text[i]);
        findings_.add(Control, event.line, SeverityError, "key-runs-on",
                      "'%s' is not a key: the launcher reads it as '%s' with the separator '%c' "
                      "and the value '%s'", name.c_str(), key, separator, value);
        return;
    }
    // In "jvmName = JRE" the blank is the separator and the value is "= JRE". For the suggestion
    // the '=' and the blanks after it are skipped, which gives "jvmName=JRE". This case is tested
    // first because the last branch would also accept a blank as an unusual separator.
    if (isBlank(separator) && value[0] == '=')
        findings_.add(Control, event.line, SeverityError, "blank-before-separator",
                      "the blank after '%s' is its separator, so the value is '%s', beginning "
                      "with '='; write '%s=%s'", key, value, key, value + 1 + strspn(value + 1, " \t"));
    else if (isBlank(value[0]))
        findings_.add(Control, event.line, SeverityWarning, "leading-blank",
                      "the value of '%s' begins with a blank, which the launcher keeps: '%s'", key,
                      value);
    else if (separator && separator != '=')
        findings_.add(Control, event.line, SeverityNote, "separator",
                      "'%s' and its value are separated by '%c': the launcher takes any one "
                      "character after the key; '=' is the usual one", key, separator);

    size_t length = strlen(value);
    // Blanks are at the end of the value only if this piece ends the line. A value that begins
    // with a blank was reported just above, and that also leaves out values made of blanks alone.
    if (event.endsLine && length > 0 && isBlank(value[length - 1]) && !isBlank(value[0])) {
        // Counted from the end backwards: "JRE" followed by two blanks has a length of 5 and gives
        // 2.
        size_t blanks = 0;
        while (blanks < length && isBlank(value[length - 1 - blanks])) ++blanks;
        findings_.add(Control, event.line, SeverityWarning, "trailing-blank",
                      "the value of '%s' ends in %lu blank%s, which the launcher keeps", key,
                      (unsigned long)blanks, blanks == 1 ? "" : "s");
    }
    // The column is that of the first lost character, counted from 1. With a key of 7 characters
    // and 10 kept, the separator stands in column 8, the kept text in 9 to 18, and the cut is at
    // 19.
    if (event.kept < event.valueLength) {
        Text<64> lost;
        excerpt(value + event.kept, lost);
        findings_.add(Control, event.line, SeverityError, "value-cut",
                      "the value of '%s' is %lu characters long, and the launcher keeps %lu: it is "
                      "cut at column %lu, before '%s'", key, (unsigned long)event.valueLength,
                      (unsigned long)event.kept,
                      (unsigned long)(keyLength + 1 + event.kept + 1), lost.c_str());
    }
}

// Judges a line in which no key was recognised: it stays silent on comments and prose, and
// otherwise looks for the key that was probably meant, from the surest guess to the vaguest.
void SetCheck::otherLine(const KeyLineEvent& event) {
    const char* text = event.text;
    // The tests run from left to right and stop at the first that fails, so a text shorter than
    // three bytes is not read past its NUL.
    if (event.line == 1 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
        return;  // the byte order mark was reported with the bytes
    const char* start = text;
    while (isBlank(*start)) ++start;
    // Empty lines and lines that look like comments or section headings are taken as intended and
    // pass without a finding.
    if (!*start || *start == '#' || *start == ';' || *start == '!' || *start == '[' ||
        (start[0] == '/' && start[1] == '/'))
        return;
    for (size_t k = 0; k < controlFileKeyCount(); ++k) {
        const char* key = controlFileKeyName(k);
        // The exact key after some blanks. The pointers differ only if blanks were skipped, so the
        // first column is not called indented.
        if (start != text && startsWith(start, key)) {
            findings_.add(Control, event.line, SeverityError, "indented-key",
                          "'%s' is indented: the launcher reads a key only in the first column, "
                          "and ignores this line", key);
            return;
        }
        // "JVMNAME=JRE" has the right letters in the wrong case. The test of the next character
        // leaves a longer word such as "jvmnames" to the search for similar keys below.
        if (startsWithIgnoreCase(start, key) && !isWordCharacter(start[strlen(key)])) {
            findings_.add(Control, event.line, SeverityError, "key-case",
                          "'%.*s' is not '%s': the launcher matches keys in their exact case, and "
                          "ignores this line", (int)strlen(key), start, key);
            return;
        }
    }
    Text<64> word;
    const char* p = start;
    while (isWordCharacter(*p) && word.size() < 60) word.append(*p++);
    while (isBlank(*p)) ++p;
    // Only a word followed by '=' or ':', with blanks allowed between, looks like an attempt at a
    // key. Other text is ignored without a word, as the launcher ignores it.
    if (word.empty() || (*p != '=' && *p != ':')) return;
    // The largest size_t, so the first key compared becomes the best so far; on a tie the earlier
    // key stays.
    size_t best = 0, bestDistance = (size_t)-1;
    for (size_t k = 0; k < controlFileKeyCount(); ++k) {
        size_t distance = editDistance(word.c_str(), controlFileKeyName(k));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = k;
        }
    }
    // A third of the key's length may differ, but at least 2 characters, so that short names still
    // get a suggestion: 2 for jvmName with its 7 letters, 5 for loaderJavaCommand with its 17.
    // Beyond that the nearest key is too far off to be worth naming.
    size_t nearLimit = strlen(controlFileKeyName(best)) / 3;
    if (nearLimit < 2) nearLimit = 2;
    if (bestDistance <= nearLimit)
        findings_.add(Control, event.line, SeverityWarning, "unknown-key",
                      "unknown key '%s', the line is ignored; did you mean '%s'?", word.c_str(),
                      controlFileKeyName(best));
    else
        findings_.add(Control, event.line, SeverityWarning, "unknown-key",
                      "unknown key '%s', the line is ignored", word.c_str());
}

// Runs after the key lines were read, because it needs the final line count to tell a file with CR
// line ends from one with a few stray CRs.
void SetCheck::carriageReturns() {
    if (carriageReturns_ == 0) return;
    // CRs were dropped and no second line was seen, so the whole file has run together into one
    // line.
    if (lines_ <= 1) {
        findings_.add(Control, 1, SeverityError, "cr-line-ends",
                      "the lines end in CR alone: the launcher drops every CR and reads the whole "
                      "file as one line, so only a key at its very start counts");
        return;
    }
    int reported = 0;
    for (int i = 0; i < carriageReturns_ && i < 8; ++i) {
        int line = lineWithCarriageReturn_[i];
        // Several CRs in one line are stored one after another with the same number, so comparing
        // with the neighbour is enough to report the line once.
        if (i > 0 && lineWithCarriageReturn_[i - 1] == line) continue;
        if (++reported > 3) break;
        findings_.add(Control, line, SeverityWarning, "cr-line-end",
                      "a CR without an LF after it: the launcher drops it, and the text on both "
                      "sides of it becomes one line");
    }
}

// ---------------------------------------------------------------- reading

bool SetCheck::readNormalized() {
    // The launcher rewrites the control file before it reads it; the checker
    // writes that copy outside the set, which it does not change.
    // Windows names its directory for such files in TEMP, a POSIX system in
    // TMPDIR.
    const char* const places[] = {platform::getEnvironment("TEMP"),
                                  platform::getEnvironment("TMP"),
                                  platform::getEnvironment("TMPDIR"), "\\tmp"};
    // Receives the name of the scratch file, which is needed again to reopen the copy and to
    // delete it.
    PathText copyPath;
    FILE* copy = nullptr;
    for (const char* place : places) {
        PathText beside;
        // A place that is unset, empty or too long for the buffer is passed over, and the next one
        // is tried.
        if (!place || !*place || !beside.format("%s\\pndcheck", place)) continue;
        copy = platform::createFileBeside(beside.c_str(), copyPath);
        if (copy) break;
    }
    if (!copy) {
        findings_.add(Control, 0, SeverityError, "no-scratch",
                      "cannot make a scratch file to read the control file through");
        return false;
    }
    // The same observer goes to both steps, the copying and the reading of keys, so the findings
    // of both end up in this object.
    ControlFileObserver observer = {this, onKeyLine, onCarriageReturn};
    platform::File source(platform::openTextFile(Control, "r"));
    bool whole = source && copyWithoutCarriageReturns(source, copy, &observer);
    source.close();
    // fclose stands first so that it is called even when copying failed. Its result matters as
    // well: data still buffered may fail to be written only then, and the copy would be
    // incomplete.
    whole = fclose(copy) == 0 && whole;
    platform::File normalized(whole ? platform::openBinaryFile(copyPath.c_str(), "rb") : nullptr);
    bool read = normalized;
    if (read) {
        // Fills `written` and reports the lines to the observer on the way.
        readControlFileKeys(normalized, reading_.written, &observer);
        normalized.close();
    } else {
        findings_.add(Control, 0, SeverityError, "unreadable", "the file cannot be read");
    }
    // Reached on success and on failure alike, so no scratch file stays behind; the copy was
    // closed before, as Windows usually refuses to delete an open file.
    platform::deleteFile(copyPath.c_str());
    return read;
}

bool SetCheck::readControlFile() {
    platform::File file(platform::openBinaryFile(Control, "rb"));
    // Tells a file that is there but cannot be opened from one that is missing, since the user has
    // to mend different things.
    if (!file && platform::fileExists(Control)) {
        // Another program may hold it, or the user may lack the right to read it.
        unsigned long why = platform::lastSystemError();
        findings_.add(Control, 0, SeverityError, "unreadable",
                      "the file cannot be opened (system error %lu): the launcher stops with "
                      "\"Unable to open pnd.control\"",
                      why);
        return false;
    }
    if (!file) {
        findings_.add(Control, 0, SeverityError, "missing-control-file",
                      "the set has no pnd.control: the launcher stops with \"Unable to open "
                      "pnd.control\"");
        return false;
    }
    Buffer bytes;
    char chunk[4096];
    size_t got;
    bool fits = true;
    // The size is tested before appending, so the buffer does not grow past the limit; a file of
    // exactly the limit still passes. An append that fails ends the loop in the same way.
    while (fits && (got = fread(chunk, 1, sizeof chunk, file)) > 0)
        fits = bytes.size() + got <= MaxControlBytes && bytes.append(chunk, got);
    file.close();
    if (!fits) {
        findings_.add(Control, 0, SeverityError, "too-large",
                      "the file is larger than %lu bytes: it is no control file",
                      (unsigned long)MaxControlBytes);
        return false;
    }
    // Works on the untouched bytes, because the scratch copy no longer has the CRs and need not
    // show what the file really holds.
    checkBytes(bytes);
    if (!readNormalized()) return false;
    carriageReturns();

    // A copy, so that the defaults do not touch `written`. The checks can then tell a value the
    // file gives from one that was filled in.
    reading_.effective = reading_.written;
    ControlFile reader;
    reader.applyDefaults(reading_.effective);
    return true;
}

// ---------------------------------------------------------------- values

void SetCheck::checkValues() {
    const Configuration& c = reading_.effective;
    const Configuration& w = reading_.written;
    checkVersions(reading_, findings_);

    int nameLine = line("jvmName");
    // An absent name is no mistake, as a default takes its place, so only a name the file gives is
    // questioned.
    if (!w.jvmName.empty() && !c.isPluginMode() && !w.jvmName.equals("JRE") &&
        !w.jvmName.equals("JDK"))
        findings_.add(Control, nameLine, SeverityWarning, "jvm-name",
                      "jvmName '%s' is none of 'JRE', 'JDK' and 'Java Plug-in': the launcher "
                      "searches as for 'JRE'; the name also decides the runtime's registration "
                      "and the directory the set's own runtime is installed into (--explain "
                      "tells both)", w.jvmName.c_str());
    if (c.isPluginMode() && !w.jvmName.equals("Java Plug-in"))
        findings_.add(Control, nameLine, SeverityNote, "jvm-name-case",
                      "'%s' selects Java Plug-in mode (the case does not matter); 'Java Plug-in' "
                      "is its usual spelling", w.jvmName.c_str());
    // The two modes need different values: the Plug-in needs a page, the other mode a class to run
    // and a switch for the class path. Each is asked only for its own.
    if (c.isPluginMode()) {
        if (c.appletUrl.empty())
            findings_.add(Control, nameLine, SeverityError, "no-applet-url",
                          "Java Plug-in mode without appletUrl: the launcher has no page to "
                          "open, and the installation does not start");
    } else {
        if (c.loaderJavaCommand.empty())
            findings_.add(Control, line("loaderJavaCommand"), SeverityError, "no-java-command",
                          "loaderJavaCommand is empty: the installer would not start, for the "
                          "runtime is given no class to run");
        if (c.jvmClasspathSwitch.empty())
            findings_.add(Control, line("jvmClasspathSwitch"), SeverityError,
                          "no-classpath-switch",
                          "jvmClasspathSwitch is empty: the class path '%s' stands on the "
                          "command line without an option before it, where the runtime takes it "
                          "for its main class, and the installer does not start (give '-cp')",
                          c.loaderClasspath.c_str());
    }
    // The value is used as it stands, blanks included, so even a single one at its end makes a
    // different program name.
    if (strchr(c.jvmCommandName.c_str(), ' ') || strchr(c.jvmCommandName.c_str(), '\t'))
        findings_.add(Control, line("jvmCommandName"), SeverityError, "program-name-blank",
                      "the launcher looks for a runtime's program named '%s', with the blank "
                      "of the value: no runtime has one, so none is found",
                      c.jvmCommandName.c_str());
    // A value such as "false" reads like a refusal but does not turn the search off, so the user
    // is told.
    if (!c.searchForJvm.empty() && !searchTurnedOff(c.searchForJvm.c_str()))
        findings_.add(Control, line("searchForJvm"), SeverityNote, "search-switch",
                      "searchForJvm '%s' leaves the search on: only 'no' and 'none' (in any case) "
                      "turn it off",
                      c.searchForJvm.c_str());
    // A runtime comes from the search or from the set itself; with both ruled out, no machine can
    // run the installation.
    if (searchTurnedOff(c.searchForJvm.c_str()) && c.jvmSelfExtractor.empty())
        findings_.add(Control, line("searchForJvm"), SeverityError, "no-runtime",
                      "the search for a runtime is off and the set has no jvmSelfExtractor: no "
                      "run can get a runtime");
    if (!c.jvmHomeDir.empty() && c.jvmSelfExtractor.empty())
        findings_.add(Control, line("jvmHomeDir"), SeverityNote, "unused-home-dir",
                      "jvmHomeDir is used only with a jvmSelfExtractor, and the set has none");
}

// ---------------------------------------------------------------- files

void SetCheck::checkFiles() {
    const Configuration& c = reading_.effective;
    if (!c.jvmSelfExtractor.empty()) {
        PathText named;
        // False when the path does not fit. That is reported before any lookup, since a shortened
        // name would be looked for in vain and give a misleading message.
        bool fits = named.set(c.jvmSelfExtractor.c_str());
        // Only this copy gets backslashes, for the lookup; the message shows the path as the
        // control file writes it.
        for (char* p = named.buffer(); *p; ++p)
            if (*p == '/') *p = '\\';
        if (!fits)
            findings_.add(Control, line("jvmSelfExtractor"), SeverityError, "path-too-long",
                          "the jvmSelfExtractor path is longer than %lu characters",
                          (unsigned long)(PathText::capacity() - 1));
        else if (!platform::fileExists(named.c_str()))
            findings_.add(Control, line("jvmSelfExtractor"), SeverityError, "missing-file",
                          "the self-extractor '%s' is not in the set", c.jvmSelfExtractor.c_str());
    }
    checkSecurityFile("systemSecurityPolicyFilename", c.systemSecurityPolicyFilename.c_str());
    checkSecurityFile("userSecurityPolicyFilename", c.userSecurityPolicyFilename.c_str());
    checkSecurityFile("keystoreFilename", c.keystoreFilename.c_str());
    // In Plug-in mode no Java command line is built from these values, so the class path entries
    // are not checked there.
    if (!c.isPluginMode()) checkClassPath();
    if (!platform::fileExists("TestJvm.class"))
        findings_.add("TestJvm.class", 0, SeverityWarning, "no-test-class",
                      "the set has no TestJvm.class: the launcher proves no runtime by a test run "
                      "and trusts the version the registry or the runtime's release file names");
}

void SetCheck::checkSecurityFile(const char* key, const char* value) {
    // An empty value means that the set brings no such file.
    if (!value[0]) return;
    const char* source = securitySourceName(value);
    Text<2000> destination;
    // The two directories are known only on the user's machine, so placeholders stand in for them.
    // What counts here is whether a destination comes out at all; the text itself is not used
    // further.
    if (!securityDestination(value, "<runtime home>", "<Windows directory>", destination)) {
        findings_.add(Control, line(key), SeverityWarning, "no-destination",
                      "%s '%s' names no destination: the launcher places the file only where "
                      "the value gives a directory, such as '${java.home}/lib/security/%s'", key,
                      value, source);
        return;
    }
    if (!platform::fileExists(source))
        findings_.add(Control, line(key), SeverityWarning, "missing-file",
                      "%s: the set has no '%s', so the launcher places nothing", key, source);
}

void SetCheck::checkClassPath() {
    const char* rest = reading_.effective.loaderClasspath.c_str();
    int classPathLine = line("loaderClasspath");
    for (;;) {
        const char* separator = strchr(rest, ';');
        // The last entry has no ';' after it and runs to the end of the text: "a.jar;b.jar" gives
        // 5 characters twice, the second time through strlen.
        size_t length = separator ? (size_t)(separator - rest) : strlen(rest);
        PathText entry;
        // Stops while there is still room for the terminating NUL. An empty entry, as between two
        // semicolons, stays empty and is passed over below, and so is a wildcard, which is no file
        // name to look up.
        for (size_t i = 0; i < length && entry.size() + 1 < entry.capacity(); ++i)
            entry.append(rest[i]);
        // The swing archive goes on the class path only for the JRE 1.1
        // programs, and only when it exists: its absence is the usual case.
        if (!entry.empty() && entry.find("swingall.jar") < 0 && entry.find("*") < 0 &&
            !platform::fileExists(entry.c_str()))
            findings_.add(Control, classPathLine, SeverityWarning, "missing-file",
                          "the class path entry '%s' is not in the set%s", entry.c_str(),
                          entry.find(":") >= 0 ? " (the launcher separates entries with ';')"
                                               : "");
        if (!separator) break;
        rest = separator + 1;
    }
}

void SetCheck::onManifestEntry(void* context, const ManifestEntry& entry) {
    Findings& findings = static_cast<SetCheck*>(context)->findings_;
    // Tested before the lookup, so a name that may lead outside the set is not looked for on the
    // disk.
    if (!entry.deletable)
        findings.add(ManifestFile, entry.line, SeverityWarning, "refused-entry",
                     "the launcher refuses to delete '%s': it could name a file outside the "
                     "set's directory", entry.name);
    else if (!platform::fileExists(entry.name))
        findings.add(ManifestFile, entry.line, SeverityWarning, "missing-file",
                     "'%s' is not in the set", entry.name);
}

void SetCheck::checkManifest() {
    // The entries are reported through the callback while this call runs. The result is also kept
    // in the reading, which explainSet receives later.
    reading_.hasManifest = readManifest(onManifestEntry, this);
    if (!reading_.hasManifest)
        findings_.add(ManifestFile, 0, SeverityNote, "no-manifest",
                      "the set has no manifest: at the end the launcher deletes only install.jar, "
                      "swingall.jar and its own files");
}

void SetCheck::checkLeftovers() {
    // The presence of a file is enough; its content is not read. Only the marker that keeps the
    // installation from starting is an error. The names are literals and live as long as the
    // program, so a finding may keep pointing at them.
    static const struct {
        const char* name;
        Severity severity;
        const char* effect;
    } leftovers[] = {
        {"__pndcomplete.sem", SeverityError,
         "the launcher would finish an earlier run's clean-up instead of installing"},
        {"jinstall.log", SeverityWarning,
         "the launcher keeps its trace and starts the console programs (java.exe, jre.exe)"},
        {"__pndjvm.sem", SeverityWarning,
         "the launcher would extract its runtime into the directory it names"},
        {"__pnd.control", SeverityWarning, "a file the launcher writes while it runs"},
        {"jinstall.sem", SeverityWarning, "a file the launcher writes while it runs"},
        {"__pndinstall.sem", SeverityWarning, "a file the launcher writes while it runs"},
        {"__pndshow.sem", SeverityWarning, "a file the launcher writes while it runs"},
        {"errors.log", SeverityWarning, "a log of an earlier run"},
        {"native.properties", SeverityWarning, "a file the launcher writes while it runs"},
        {"changes.txt", SeverityWarning, "the launcher adds its notes to it"},
        {"term.log", SeverityWarning,
         "the launcher echoes every log line to its standard output"},
        {"locale.log", SeverityWarning, "the launcher writes its language detection into it"},
        {"jdebug.log", SeverityWarning, "the launcher writes every command line it starts into it"},
    };
    for (const auto& leftover : leftovers)
        if (platform::fileExists(leftover.name))
            findings_.add(leftover.name, 0, leftover.severity, "leftover",
                          "left from a run, it does not belong in a set: %s", leftover.effect);
    // The hand-off's files and the other markers of a run: pndpack refuses them.
    static const char* const handOff[] = {"startdir.txt", "__cleanup.exe", "__pndset.mark",
                                          "__pndwait.sem", "__pndlaunch.bat"};
    for (const char* name : handOff)
        if (platform::fileExists(name))
            findings_.add(name, 0, SeverityWarning, "leftover",
                          "left from a run, it does not belong in a set: the launcher's hand-off "
                          "of its directory writes it, and pndpack refuses to pack it");
}

// A file or folder that Windows takes for a device (CON, NUL, AUX.txt,
// com1.log ...), anywhere in the set: pndpack refuses it, and the stub would
// not unpack it. Links are not followed.
void SetCheck::checkDeviceNames(const char* directory, unsigned depth) {
    // Each level keeps an open scan and three path buffers on the stack, so the recursion needs a
    // bound. Folders nested deeper are not searched.
    const unsigned DeepestFolder = 32;
    PathText pattern, name, path;
    // An empty directory stands for the set's own, whose names are used bare, without a folder in
    // front.
    bool top = !directory[0];
    if (depth > DeepestFolder || !(top ? pattern.set("*") : joinPath(pattern, directory, "*")))
        return;
    platform::Scan scan(platform::openDirectoryScan(pattern.c_str()));
    while (scan && platform::nextDirectoryEntry(scan, name)) {
        // "." and ".." would lead the recursion back to where it came from. A path that does not
        // fit is skipped too.
        if (!strcmp(name.c_str(), ".") || !strcmp(name.c_str(), "..") ||
            !(top ? path.set(name.c_str()) : joinPath(path, directory, name.c_str())))
            continue;
        if (isDeviceElement(name.c_str(), name.c_str() + strlen(name.c_str()))) {
            // A finding needs a slot of its own for its name, so with all 16 taken this scan ends
            // without reporting another.
            if (deviceNameCount_ == sizeof deviceNames_ / sizeof deviceNames_[0]) return;
            PathText& named = deviceNames_[deviceNameCount_++];
            named.set(path.c_str());
            // The report shows forward slashes; the scanning itself goes on with `path`, which
            // keeps its separators.
            for (char* c = named.buffer(); *c; ++c)
                if (*c == '\\') *c = '/';
            findings_.add(named.c_str(), 0, SeverityWarning, "device-name",
                          "Windows takes this name for a device, not a file: pndpack refuses to "
                          "pack it and a packed set could not unpack it");
        } else if (platform::entryKind(path.c_str()) == platform::EntryDirectory)
            checkDeviceNames(path.c_str(), depth + 1);
    }
}

// Expects that readControlFile returned true. checkManifest must stay in this sequence, before
// checkSet explains the set, for it settles whether there is a manifest.
void SetCheck::checkAfterReading() {
    checkValues();
    checkFiles();
    checkClassVersions(reading_, findings_);
    checkManifest();
    checkLeftovers();
    checkDeviceNames("", 0);
}

// ---------------------------------------------------------------- program

// Asked for, the usage is the program's output; after a mistake, an error.
void printUsage(void (*write)(const char*)) {
    write("usage: pndcheck [--explain] [--json] [SET_DIRECTORY]\n"
          "Checks an installation set as the launcher will read it. Exit status: 0 clean,\n"
          "1 warnings, 2 errors (or a set that cannot be read), 3 a wrong command line.\n");
}

}  // namespace

// Compares the exact name with each known key. An unknown name gives 0, the same answer as a known
// key the file does not set.
int lineOfKey(const SetReading& reading, const char* key) {
    for (size_t k = 0; k < controlFileKeyCount(); ++k)
        if (strcmp(controlFileKeyName(k), key) == 0) return reading.keyLine[k];
    return 0;
}

int checkSet(const char* program, const char* directory, bool explain, bool json) {
    // The launcher's code logs into the set (jinstall.log, locale.log, the
    // echo of term.log); the checker writes nothing there and prints only
    // its findings.
    logs::turnOff();
    // The launcher runs in the set's directory: every name it reads is relative to it.
    if (directory && !platform::changeDirectory(directory)) {
        Buffer message;
        message.append(program);
        message.append(": cannot open the set directory ");
        message.append(directory);
        message.append('\n');
        platform::writeStandardError(message.c_str());
        return StatusErrors;
    }
    Findings* findings = new (std::nothrow) Findings;
    SetCheck* check = findings ? new (std::nothrow) SetCheck(*findings) : nullptr;
    // Covers both failures, since the check is not created without the findings; deleting a null
    // pointer does nothing.
    if (!check) {
        delete findings;
        Buffer message;
        message.append(program);
        message.append(": out of memory\n");
        platform::writeStandardError(message.c_str());
        return StatusErrors;
    }
    // When reading fails, the later checks and the explanation are skipped, but the findings that
    // tell why are still printed below.
    if (check->readControlFile()) {
        check->checkAfterReading();
        if (explain) explainSet(check->reading(), json);
    }
    findings->sort();
    // Must come before the deletes: device findings point at names inside the SetCheck object,
    // which would be gone.
    findings->print(json);
    int status = findings->exitCode();
    delete check;
    delete findings;
    return status;
}

int runSetCheck(int argc, char** argv) {
    bool explain = false, json = false;
    const char* directory = nullptr;
    // Starts at 1 because the first argument is the program's name. The arguments are judged in
    // order, so a help option after a wrong one is no longer reached.
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--explain") == 0) {
            explain = true;
        } else if (strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            printUsage(platform::writeStandardOutput);
            return StatusClean;
        } else if (argv[i][0] == '-' || directory) {
            // An unknown option and a second directory are both mistakes of use, so the text goes
            // to the error output.
            printUsage(platform::writeStandardError);
            return StatusUsage;
        } else {
            directory = argv[i];
        }
    }
    // The directory is still null when none was given; checkSet then stays in the current one.
    return checkSet("pndcheck", directory, explain, json);
}

}  // namespace pnd
