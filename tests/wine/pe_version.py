#!/usr/bin/env python3
"""Prints the version resource of a PE file (DLL or EXE), one KEY=VALUE a line:
the fixed FileVersion and ProductVersion as "fixed.FileVersion=a.b.c.d", then
every string of the StringFileInfo tables. Exits 1 when the file has none.

    tests/wine/pe_version.py AudioInformation2.dll
"""
import struct
import sys

RT_VERSION = 16
FIXED_SIGNATURE = 0xFEEF04BD


class Malformed(Exception):
    pass


def unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise Malformed(f"read of {size} bytes at {offset} past the end")
    return struct.unpack_from(fmt, data, offset)


def resource_section(data):
    """The resource section's bytes and its virtual address."""
    (pe_offset,) = unpack("<I", data, 0x3C)
    if data[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise Malformed("no PE signature")
    coff = pe_offset + 4
    _, sections, _, _, _, optional_size, _ = unpack("<HHIIIHH", data, coff)
    optional = coff + 20
    (magic,) = unpack("<H", data, optional)
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise Malformed(f"unknown optional header magic {magic:#x}")
    resource_rva, resource_size = unpack("<II", data, directories + 2 * 8)
    if resource_rva == 0:
        raise Malformed("no resource directory")
    table = optional + optional_size
    for i in range(sections):
        _, virtual_size, address, raw_size, raw_offset = unpack("<8sIIII", data, table + 40 * i)
        if address <= resource_rva < address + max(virtual_size, raw_size):
            start = raw_offset + (resource_rva - address)
            return data[start:start + resource_size], resource_rva
    raise Malformed("resource directory outside every section")


def first_entry(section, directory, wanted_id=None):
    """The data offset of the entry with wanted_id (or the first entry) of a resource directory."""
    named, ids = unpack("<HH", section, directory + 12)
    for i in range(named + ids):
        name, target = unpack("<II", section, directory + 16 + 8 * i)
        if wanted_id is None or (not name & 0x80000000 and name == wanted_id):
            return target
    return None


def version_resource(data):
    section, section_rva = resource_section(data)
    target = first_entry(section, 0, RT_VERSION)
    if target is None or not target & 0x80000000:
        return None
    for _ in range(2):  # name, then language
        target = first_entry(section, target & 0x7FFFFFFF)
        if target is None:
            return None
        if not target & 0x80000000:
            break
    if target & 0x80000000:
        raise Malformed("resource tree deeper than three levels")
    rva, size, _, _ = unpack("<IIII", section, target)
    start = rva - section_rva
    if start < 0 or start + size > len(section):
        raise Malformed("version data outside the resource section")
    return section[start:start + size]


def align(offset):
    return (offset + 3) & ~3


def block(data, offset, end):
    """One version block: (key, value bytes, text value?, children offset range end)."""
    length, value_length, kind = unpack("<HHH", data, offset)
    block_end = offset + length
    if length < 6 or block_end > end:
        raise Malformed(f"block of {length} bytes at {offset}")
    key_start = offset + 6
    key_end = key_start
    while unpack("<H", data, key_end)[0] != 0:
        key_end += 2
        if key_end >= block_end:
            raise Malformed("unterminated key")
    key = data[key_start:key_end].decode("utf-16-le")
    value_start = align(key_end + 2)
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_start:min(value_start + value_bytes, block_end)]
    return key, value, kind == 1, align(value_start + value_bytes), block_end


def children(data, start, end):
    offset = start
    while offset + 6 <= end:
        key, value, is_text, child_start, block_end = block(data, offset, end)
        yield key, value, is_text, child_start, block_end
        offset = align(block_end)


def version_lines(info):
    key, fixed, _, child_start, end = block(info, 0, len(info))
    if key != "VS_VERSION_INFO":
        raise Malformed(f"root key {key!r}")
    lines = []
    if len(fixed) >= 52:
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed, 0)
        if signature != FIXED_SIGNATURE:
            raise Malformed("no fixed file information")
        dotted = lambda ms, ls: f"{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}"
        lines.append(f"fixed.FileVersion={dotted(file_ms, file_ls)}")
        lines.append(f"fixed.ProductVersion={dotted(product_ms, product_ls)}")
    for name, _, _, table_start, table_end in children(info, child_start, end):
        if name != "StringFileInfo":
            continue
        for _, _, _, strings_start, strings_end in children(info, table_start, table_end):
            for key, value, _, _, _ in children(info, strings_start, strings_end):
                lines.append(f"{key}={value.decode('utf-16-le').rstrip(chr(0))}")
    return lines


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        info = version_resource(data)
        if info is None:
            print(f"{argv[1]}: no version resource", file=sys.stderr)
            return 1
        print("\n".join(version_lines(info)))
    except Malformed as e:
        print(f"{argv[1]}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
