// pndpack, the packer of an installation set into one Windows program: a
// console program on Windows, a plain program on the host.
#include "pack/Pack.h"

int main(int argc, char** argv) { return pnd::runPack(argc, argv); }
