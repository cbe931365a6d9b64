// Test support: records the message boxes that the code under test shows and
// dismisses them. On the host the platform layer appends each box to the file
// of PND_HOST_BOXES; under Wine a watcher thread finds each box of this
// process, records its caption and text, and presses OK.
#pragma once

#include <string>
#include <vector>

namespace pnd {
namespace testing {

struct RecordedBox {
    std::string caption;
    std::string text;
};

class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    // The boxes shown so far, in order.
    std::vector<RecordedBox> boxes();

    struct State;  // the platform's own: a watcher thread or a box file

private:
    State* state_;
};

}  // namespace testing
}  // namespace pnd
