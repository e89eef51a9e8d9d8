"""The few PE header fields the proofs need, read from the file itself."""
import struct

I386 = 0x14C
AMD64 = 0x8664


def read(path):
    """(machine, image base, size of image) of a PE program."""
    with open(path, "rb") as f:
        data = f.read(4096)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{path}: not a PE file")
    machine = struct.unpack_from("<H", data, pe + 4)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    if magic == 0x10B:  # PE32
        base = struct.unpack_from("<I", data, optional + 28)[0]
    else:  # PE32+
        base = struct.unpack_from("<Q", data, optional + 24)[0]
    size = struct.unpack_from("<I", data, optional + 56)[0]
    return machine, base, size
