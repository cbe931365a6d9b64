// The markers a run leaves for the next start (__pndcomplete.sem,
// __pndjvm.sem) belong to the control file that run read. A new set unpacked
// into the same directory brings a pnd.control of its own, and the next start
// must not take the old run's markers for its own: it honours a marker only
// while pnd.control is still the file the marker names. The run's rewrite of
// pnd.control (its line ends) makes a file of the run's own, so a set
// unpacked again, even from the same archive, never has that stamp.
#pragma once

#include "base/Text.h"

namespace pnd {

const char* const ControlFileName = "pnd.control";

typedef Text<64> StampText;

// The stamp of a file as text for a marker: its volume, its index on the
// volume and its last write time. False (and `out` empty) when the file does
// not exist or they cannot be read.
bool fileStampText(const char* path, StampText& out);

// pnd.control of the working directory, whatever the current directory.
bool controlFileStamp(StampText& out);

}  // namespace pnd
