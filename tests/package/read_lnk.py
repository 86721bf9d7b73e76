#!/usr/bin/env python3
"""Prints the target and the working folder of a Windows shortcut (.lnk),
read from the file itself (the Shell Link Binary File Format, MS-SHLLINK):

    target=C:\\Program Files\\Tarnwick\\tarnwick.exe
    workdir=C:\\Program Files\\Tarnwick\\

The target is the LinkInfo's local base path and common path suffix; the
working folder is the WORKING_DIR string. A field the link does not have is
printed empty.

    python3 read_lnk.py FILE.lnk
"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, IS_UNICODE = 0x1, 0x2, 0x4, 0x8, 0x10, 0x80
VOLUME_ID_AND_LOCAL_BASE_PATH = 0x1


def c_string(data, offset, wide):
    if wide:
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le")
    end = data.index(b"\0", offset)
    return data[offset:end].decode("mbcs" if sys.platform == "win32" else "latin-1")


def read(data):
    header_size, = struct.unpack_from("<I", data, 0)
    if header_size != 0x4C or data[4:20] != bytes.fromhex("0114020000000000c000000000000046"):
        raise ValueError("not a shell link")
    flags, = struct.unpack_from("<I", data, 0x14)
    pos = header_size
    if flags & HAS_ID_LIST:
        size, = struct.unpack_from("<H", data, pos)
        pos += 2 + size
    target = ""
    if flags & HAS_LINK_INFO:
        info = data[pos:]
        size, info_header, info_flags, _volume, base, _network, suffix = struct.unpack_from("<IIIIIII", info, 0)
        if info_flags & VOLUME_ID_AND_LOCAL_BASE_PATH:
            if info_header >= 0x24:
                base_w, suffix_w = struct.unpack_from("<II", info, 0x1C)
                target = c_string(info, base_w, True) + c_string(info, suffix_w, True)
            else:
                target = c_string(info, base, False) + c_string(info, suffix, False)
        pos += size
    strings = {}
    wide = bool(flags & IS_UNICODE)
    for name, bit in (("name", HAS_NAME), ("relative", HAS_RELATIVE_PATH), ("workdir", HAS_WORKING_DIR)):
        if flags & bit:
            count, = struct.unpack_from("<H", data, pos)
            pos += 2
            length = count * 2 if wide else count
            raw = data[pos:pos + length]
            strings[name] = (raw.decode("utf-16-le") if wide else raw.decode("latin-1")).rstrip("\0")
            pos += length
    return target, strings.get("workdir", "")


def main():
    with open(sys.argv[1], "rb") as f:
        target, workdir = read(f.read())
    print("target=" + target)
    print("workdir=" + workdir)


if __name__ == "__main__":
    main()
