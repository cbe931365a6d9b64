#include "util/LogNames.h"

namespace pnd {
namespace logs {

namespace {
bool on = true;
}  // namespace

void turnOff() { on = false; }
bool areOn() { return on; }

}  // namespace logs
}  // namespace pnd
