#!/usr/bin/env python3
"""Makes a built chipsim.dll's version resource end in a key without its
terminator: the last node of the resource is the Translation entry, and its
key's terminator, padding and value are overwritten with UTF-16 "x", so that
the key runs on to the end of the resource. Every length field is left as it
was. Usage: unterminate_version_key.py DLL"""
import struct
import sys


def main():
    path = sys.argv[1]
    data = bytearray(open(path, "rb").read())
    root = data.find("VS_VERSION_INFO\0".encode("utf-16-le")) - 6
    key = data.find("Translation\0".encode("utf-16-le"), root)
    if root < 0 or key < 0:
        sys.exit(f"{path}: no version resource with a Translation entry")
    node = key - 6
    resource_end = root + struct.unpack_from("<H", data, root)[0]
    node_end = node + struct.unpack_from("<H", data, node)[0]
    if node_end != resource_end:
        sys.exit(f"{path}: the Translation entry is not the last node of the version resource")
    terminator = key + 2 * len("Translation")
    data[terminator:resource_end] = "x".encode("utf-16-le") * ((resource_end - terminator) // 2)
    open(path, "wb").write(data)


main()
