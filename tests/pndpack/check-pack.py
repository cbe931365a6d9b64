#!/usr/bin/env python3
"""Packs a set with pndpack and reads the container of the packed file with
Python's own LZMA decoder (liblzma) and the layout the README gives, which
must give back every file byte for byte.

    check-pack.py --packer PNDPACK --stub PROGRAM --set SET --work DIRECTORY
                  [--wine RUN STATE] [--host-packer PNDPACK]

The set is copied into WORK with files added: one in a subdirectory, one
that fills several of the reader's chunks, and PROGRAM, whose branches are
converted. The programs directory
holds a copy of PROGRAM as pndstub.exe and small pndlaunch.exe and
cleanup.exe of its own. With --wine the Windows packer runs under Wine and is
given its paths on the Z: drive; with --host-packer the host's packer packs
the same inputs too, and the two packed files must be the same bytes.
"""
import argparse
import lzma
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

TRAILER = 24
MAGIC = b"PNDSET02"


def fail(message):
    sys.exit("check-pack.py: " + message)


def tree(root):
    """Every file under root by its name with backslashes, and its bytes."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root).replace(os.sep, "\\")
            with open(path, "rb") as f:
                files[relative] = f.read()
    return files


def prepare(args):
    shutil.rmtree(args.work, ignore_errors=True)
    set_dir = os.path.join(args.work, "set")
    programs = os.path.join(args.work, "programs")
    shutil.copytree(args.set, set_dir)
    os.makedirs(os.path.join(set_dir, "lib", "deeper"))
    with open(os.path.join(set_dir, "lib", "deeper", "note.txt"), "wb") as f:
        f.write(b"a file two directories down\r\n")
    noise = random.Random(7)
    with open(os.path.join(set_dir, "lib", "data.bin"), "wb") as f:
        f.write(bytes(noise.getrandbits(8) for _ in range(100000)) + b"\0" * 100000)
    # A program of the build, whose branches the packer converts.
    shutil.copyfile(args.stub, os.path.join(set_dir, "lib", "tool.exe"))
    os.makedirs(programs)
    shutil.copyfile(args.stub, os.path.join(programs, "pndstub.exe"))
    for name in ("pndlaunch.exe", "cleanup.exe"):
        with open(os.path.join(programs, name), "wb") as f:
            f.write(b"the programs directory's " + name.encode())
    return set_dir, programs


def run_packer(packer, wine, set_dir, programs, output):
    paths = [programs, set_dir, output]
    command = [packer]
    if wine:
        paths = ["Z:" + path.replace("/", "\\") for path in paths]
        command = wine + command
    result = subprocess.run(command + ["--programs"] + paths, capture_output=True)
    if result.returncode != 0:
        fail("pndpack ended with %d:\n%s%s" % (result.returncode, result.stdout.decode(errors="replace"),
                                                 result.stderr.decode(errors="replace")))


def container_of(packed, stub):
    if not packed.startswith(stub):
        fail("the packed file does not begin with the stub")
    magic, offset, size, checksum, padding = struct.unpack("<8sIIII", packed[-TRAILER:])
    if magic != MAGIC:
        fail("no trailer at the end of the packed file")
    if offset != len(stub) or offset + size + padding + TRAILER != len(packed) or \
            len(packed) % 8:
        fail("the trailer does not name the container after the stub")
    container = packed[offset:offset + size]
    if zlib.crc32(container) != checksum:
        fail("the container's CRC-32 is not the trailer's")
    return container


def unconvert(data):
    """A program's bytes with its branches made relative again."""
    out, i = bytearray(data), 0
    while i + 5 <= len(out):
        if out[i] & 0xFE == 0xE8:
            operand = int.from_bytes(out[i + 1:i + 5], "little")
            if (operand + 0x01000000) & 0xFE000000 == 0:
                value = (operand - (i + 5)) & 0xFFFFFFFF
                value = (((value + 0x01000000) & 0x01FFFFFF) - 0x01000000) & 0xFFFFFFFF
                out[i + 1:i + 5] = value.to_bytes(4, "little")
            i += 5
            continue
        i += 1
    return bytes(out)


def files_of(container):
    """The container's files by name, read as the README lays them out."""
    properties, dictionary, stream_size = struct.unpack_from("<BIQ", container, 0)
    if properties != 0x5D or dictionary > 64 << 20:
        fail("LZMA properties %#x, dictionary %d" % (properties, dictionary))
    if stream_size > 3 * 2 ** 20 and dictionary < min(stream_size, 64 << 20):
        fail("the dictionary (%d) holds less than the stream (%d)" % (dictionary, stream_size))
    stream = lzma.decompress(container, format=lzma.FORMAT_ALONE)
    if len(stream) != stream_size:
        fail("the stream has %d bytes, its header says %d" % (len(stream), stream_size))
    index_size, count = struct.unpack_from("<II", stream, 0)
    at, entries = 8, []
    for _ in range(count):
        size, filter, length = struct.unpack_from("<IBH", stream, at)
        entries.append((stream[at + 7:at + 7 + length].decode("utf-8"), size, filter))
        at += 7 + length
    if at != 8 + index_size:
        fail("the index's entries do not fill its %d bytes" % index_size)
    files = {}
    for name, size, filter in entries:
        program = stream[at:at + 2] == b"MZ" or stream[at:at + 4] == b"\x7fELF"
        if filter != (1 if program else 0):
            fail("%s has the filter %d" % (name, filter))
        files[name] = unconvert(stream[at:at + size]) if filter else stream[at:at + size]
        at += size
    if at != len(stream):
        fail("the files do not fill the stream")
    names = [name for name, _, _ in entries]
    if names != sorted(names, key=lambda n: (n.lower(), n)):
        fail("the entries are not in the order of their names: %s" % names)
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--packer", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--set", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine", nargs=2)
    parser.add_argument("--host-packer")
    args = parser.parse_args()

    set_dir, programs = prepare(args)
    output = os.path.join(args.work, "packed.exe")
    run_packer(args.packer, args.wine, set_dir, programs, output)
    with open(output, "rb") as f:
        packed = f.read()
    with open(args.stub, "rb") as f:
        container = container_of(packed, f.read())

    expected = tree(set_dir)
    for name in ("pndlaunch.exe", "cleanup.exe"):
        with open(os.path.join(programs, name), "rb") as f:
            expected[name] = f.read()
    got = files_of(container)
    if got != expected:
        differ = sorted(name for name in set(got) | set(expected) if got.get(name) != expected.get(name))
        fail("the container holds other files or bytes: %s" % differ)
    print("%d files, %d bytes of container: as packed" % (len(got), len(container)))
    if args.host_packer:
        host_output = os.path.join(args.work, "packed-on-host.exe")
        run_packer(args.host_packer, None, set_dir, programs, host_output)
        with open(host_output, "rb") as f:
            if f.read() != packed:
                fail("the host's packer packs the same inputs into other bytes")
        print("the host's packer packs the same bytes")


if __name__ == "__main__":
    main()
