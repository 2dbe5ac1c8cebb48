"""Reads a resource back out of a built Windows program (a PE file)."""

import struct

RT_MANIFEST = 24


def resources(path, type_id):
    """Every resource of type type_id (first language of each) by its id."""
    with open(path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva = struct.unpack_from("<I", data, directories + 2 * 8)[0]
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", data, table + 40 * i + 8)
            if address <= rva < address + max(size, 1):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} in no section")

    root = offset(resource_rva)

    def entries(directory):
        named, ids = struct.unpack_from("<HH", data, root + directory + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, root + directory + 16 + 8 * i)
            yield name, target

    def find(directory, wanted):
        for name, target in entries(directory):
            if wanted is None or name == wanted:
                return target
        return None

    found = {}
    level = find(0, type_id)
    if level is None or not level & 0x80000000:
        return found
    for name, target in entries(level & 0x7FFFFFFF):
        if not target & 0x80000000:
            continue
        leaf = find(target & 0x7FFFFFFF, None)
        if leaf is None or leaf & 0x80000000:
            continue
        rva, size = struct.unpack_from("<II", data, root + leaf)
        start = offset(rva)
        found[name] = data[start:start + size]
    return found
