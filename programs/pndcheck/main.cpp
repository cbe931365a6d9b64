// pndcheck, the set checker for installation-set authors: a console program
// on Windows, a plain program on the host.
#include "check/SetCheck.h"

int main(int argc, char** argv) { return pnd::runSetCheck(argc, argv); }
