// The log names live in util/LogNames.h, where the language detection below
// core/ reaches them too.
#pragma once

#include "util/LogNames.h"
