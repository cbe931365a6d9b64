// Test support: readers for the records that stand-ins and the host layer
// write, so that tests compare parsed fields instead of re-parsing bytes.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace pnd {
namespace testing {

// One start of the echoargs stand-in (tests/standins/echoargs.cpp).
struct EchoRecord {
    std::vector<std::string> args;
    // Recorded variables; an absent variable is missing from the map.
    std::map<std::string, std::string> variables;
    bool isSet(const std::string& name) const { return variables.count(name) != 0; }
};
// All records of an echoargs output file in order; empty when it is missing.
std::vector<EchoRecord> readEchoRecords(const std::string& path);

// One message box that the host layer appended to the file of PND_HOST_BOXES.
struct BoxRecord {
    std::string caption;
    std::string style;  // "MB_OK|MB_ICONERROR", "MB_OK|MB_ICONWARNING|MB_SYSTEMMODAL", ...
    std::string text;
    bool operator==(const BoxRecord& o) const {
        return caption == o.caption && style == o.style && text == o.text;
    }
};
// All records of a PND_HOST_BOXES file in order; a record that breaks the
// format ends the list and sets *wellFormed to false (when given).
std::vector<BoxRecord> readBoxRecords(const std::string& path, bool* wellFormed = nullptr);
// The same for a test that only looks at the boxes: a record that breaks the
// format fails the running test.
std::vector<BoxRecord> readBoxes(const std::string& path);

}  // namespace testing
}  // namespace pnd
