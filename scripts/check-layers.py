#!/usr/bin/env python3
"""Checks that every #include of the launcher's code goes down the layers.

    check-layers.py SOURCE_DIR LAYER...

The layers are named from the bottom up, as the build links them; programs/
stands above them all. A file may include its own layer and those below it.
Only platform/ and the Windows program's resource script (whose resource
compiler takes the window styles from windows.h) may include the operating
system's headers. Prints each offending line and exits 1 when there is one.
"""
import os
import re
import sys

SYSTEM_HEADERS = re.compile(
    r"^(windows|winreg|winbase|shellapi|shlobj|commctrl|objbase|io|direct|process"
    r"|unistd|fcntl|pthread|dirent|spawn|signal|dlfcn|poll|termios|sys/.*)\.h$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path, floors):
    top = path.split("/", 1)[0]
    return top if top in floors else None


def offences(source_dir, floors):
    for layer in floors:
        root = os.path.join(source_dir, layer)
        for folder, _, names in sorted(os.walk(root)):
            for name in sorted(names):
                if not name.endswith((".cpp", ".h", ".rc")):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, source_dir).replace(os.sep, "/")
                with open(path, encoding="latin-1") as f:
                    for number, line in enumerate(f, 1):
                        found = INCLUDE.match(line)
                        if not found:
                            continue
                        quote, target = found.groups()
                        where = "%s:%d: %s" % (relative, number, line.strip())
                        if quote == "<":
                            may = layer == "platform" or (relative.startswith("programs/win32/")
                                                          and name.endswith(".rc"))
                            if SYSTEM_HEADERS.match(target.lower()) and not may:
                                yield where + "  (a system header outside platform/)"
                            continue
                        other = layer_of(target, floors)
                        if other and floors[other] > floors[layer]:
                            yield where + "  (%s/ is above %s/)" % (other, layer)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source_dir = sys.argv[1]
    layers = sys.argv[2:] + ["programs"]
    floors = {layer: floor for floor, layer in enumerate(layers)}
    bad = list(offences(source_dir, floors))
    for line in bad:
        print(line)
    print("%d include(s) going up a layer" % len(bad))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
