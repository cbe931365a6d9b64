#pragma once

#include "platform/platform.h"

namespace pnd {

// The log time stamp: local time as 24 characters in the classic form of the
// C library, "Thu Apr  6 09:05:17 2000", without a line end. `out` holds 25.
void logTimestamp(char out[25]);

// The same form for a given time; fields out of range never overrun `out`.
void formatTimestamp(const platform::LocalTime& time, char out[25]);

}  // namespace pnd
