#!/usr/bin/env python3
"""Packs a set with pndpack and unpacks the cabinet of the packed file with
gcab, which must give back every file byte for byte.

    check-pack.py --packer PNDPACK --stub PROGRAM --set SET --work DIRECTORY
                  [--wine RUN STATE]

The set is copied into WORK with files added: one in a subdirectory and one
that fills several of the compressor's 32 KiB blocks. The programs directory
holds a copy of PROGRAM as pndstub.exe and small pndlaunch.exe and
cleanup.exe of its own. With --wine the Windows packer runs under Wine and is
given its paths on the Z: drive.
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import zlib

TRAILER = 24
MAGIC = b"PNDSET01"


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
    os.makedirs(programs)
    shutil.copyfile(args.stub, os.path.join(programs, "pndstub.exe"))
    for name in ("pndlaunch.exe", "cleanup.exe"):
        with open(os.path.join(programs, name), "wb") as f:
            f.write(b"the programs directory's " + name.encode())
    return set_dir, programs


def run_packer(args, set_dir, programs, output):
    paths = [programs, set_dir, output]
    command = [args.packer]
    if args.wine:
        paths = ["Z:" + path.replace("/", "\\") for path in paths]
        command = args.wine + command
    result = subprocess.run(command + ["--programs"] + paths, capture_output=True)
    if result.returncode != 0:
        fail("pndpack ended with %d:\n%s%s" % (result.returncode, result.stdout.decode(errors="replace"),
                                                 result.stderr.decode(errors="replace")))


def cabinet_of(packed, stub):
    if not packed.startswith(stub):
        fail("the packed file does not begin with the stub's bytes")
    if len(packed) % 8:
        fail("the packed file is %d bytes long, not a multiple of 8" % len(packed))
    magic, offset, size, checksum, padding = struct.unpack("<8sIIII", packed[-TRAILER:])
    if magic != MAGIC or offset != len(stub) or offset + size + padding + TRAILER != len(packed):
        fail("the trailer does not name the cabinet after the stub")
    cabinet = packed[offset:offset + size]
    if zlib.crc32(cabinet) != checksum:
        fail("the cabinet's CRC-32 is not the trailer's")
    return cabinet


def check_header(cabinet):
    signature, folders = cabinet[:4], struct.unpack_from("<H", cabinet, 26)[0]
    flags = struct.unpack_from("<H", cabinet, 30)[0]
    compression = struct.unpack_from("<H", cabinet, 36 + 6)[0] if not flags & 4 else None
    if signature != b"MSCF" or folders != 1 or compression is None or compression & 0xF != 1:
        fail("not one cabinet of one MSZIP folder: signature %r, %d folders, flags %d, "
             "compression %r" % (signature, folders, flags, compression))


def gcab(*arguments):
    result = subprocess.run(["gcab"] + list(arguments), capture_output=True)
    if result.returncode != 0:
        fail("gcab %s: %s" % (" ".join(arguments), result.stderr.decode(errors="replace")))
    return result.stdout.decode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--packer", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--set", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--wine", nargs=2)
    args = parser.parse_args()

    set_dir, programs = prepare(args)
    output = os.path.join(args.work, "packed.exe")
    run_packer(args, set_dir, programs, output)
    with open(output, "rb") as f:
        packed = f.read()
    with open(args.stub, "rb") as f:
        cabinet = cabinet_of(packed, f.read())
    check_header(cabinet)
    cabinet_file = os.path.join(args.work, "set.cab")
    with open(cabinet_file, "wb") as f:
        f.write(cabinet)

    expected = tree(set_dir)
    for name in ("pndlaunch.exe", "cleanup.exe"):
        with open(os.path.join(programs, name), "rb") as f:
            expected[name] = f.read()
    listed = sorted(gcab("-t", cabinet_file).split())
    if listed != sorted(expected):
        fail("gcab lists %s, expected %s" % (listed, sorted(expected)))
    unpacked = os.path.join(args.work, "unpacked")
    os.makedirs(unpacked)
    gcab("-x", "-C", unpacked, cabinet_file)
    got = tree(unpacked)
    if got != expected:
        differ = sorted(name for name in set(got) | set(expected) if got.get(name) != expected.get(name))
        fail("gcab unpacks other files or bytes: %s" % differ)
    print("%d files, %d bytes of cabinet: as packed" % (len(got), len(cabinet)))


if __name__ == "__main__":
    main()
