"""Reads a shortcut (.lnk) file by the published Shell Link binary format: the target's
path from its LinkInfo, and the description, working folder, arguments and icon from
its StringData."""
import struct

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80
LINK_CLSID = bytes.fromhex("0114020000000000c000000000000046")


class ShellLink:
    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 76 or data[4:20] != LINK_CLSID:
            raise ValueError(f"{path} is not a shell link")
        flags = struct.unpack_from("<I", data, 20)[0]
        self.show_command = struct.unpack_from("<I", data, 60)[0]
        at = 76
        if flags & HAS_ID_LIST:
            at += 2 + struct.unpack_from("<H", data, at)[0]
        self.target = None
        if flags & HAS_LINK_INFO:
            size, header_size, info_flags, _, base_offset = struct.unpack_from("<IIIII", data, at)
            if info_flags & 1:  # VolumeIDAndLocalBasePath
                end = data.index(b"\0", at + base_offset)
                self.target = data[at + base_offset:end].decode("latin-1")
            at += size
        strings = {}
        for flag, name in ((HAS_NAME, "description"), (HAS_RELATIVE_PATH, "relative_path"),
                           (HAS_WORKING_DIR, "working_dir"), (HAS_ARGUMENTS, "arguments"),
                           (HAS_ICON_LOCATION, "icon")):
            if flags & flag:
                count = struct.unpack_from("<H", data, at)[0]
                at += 2
                width = 2 if flags & IS_UNICODE else 1
                raw = data[at:at + count * width]
                at += count * width
                # Wine counts the closing zero too; the format does not.
                strings[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
        self.description = strings.get("description", "")
        self.working_dir = strings.get("working_dir", "")
        self.arguments = strings.get("arguments", "")
        self.icon = strings.get("icon", "")
