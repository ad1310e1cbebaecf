"""File names and messages for the Python reference converter: how names are completed,
what a name leads to, and the printable form of a message. Names are str of latin-1
characters, one per byte of the name as the file system has it, so that they are written
and quoted byte for byte."""
import errno
import os
import stat


def complete_file_name(text, default_ext):
    cut = max(text.rfind("\\"), text.rfind(":"), text.rfind("/")) + 1
    directory, rest = text[:cut], text[cut:]
    dot = rest.find(".")
    if dot < 0:
        name, ext = rest, ""
    else:
        name, ext = rest[:dot], rest[dot:]
    if ext == "":
        ext = default_ext
    return directory + name + ext, ext == default_ext and dot < 0


def input_file_name(text, default_ext):
    """The completed name, or the lower-case-extension twin when only that one exists."""
    name, added = complete_file_name(text, default_ext)
    if added and not exists(name):
        twin = name[: len(name) - len(default_ext)] + default_ext.lower()
        if exists(twin):
            return twin
    return name


def fs_name(name):
    return name.encode("latin-1")


def exists(name):
    """Something of that name that is not a folder, readable or not."""
    if name == "" or len(name) > 255:
        return False
    return os.path.exists(fs_name(name)) and not os.path.isdir(fs_name(name))


def open_failure(name):
    """None when the name opens as a regular file for reading, else the reason as text."""
    if len(name) > 255:
        return os.strerror(errno.ENAMETOOLONG)
    try:
        fd = os.open(fs_name(name), os.O_RDONLY | os.O_NONBLOCK)
    except OSError as e:
        return os.strerror(e.errno)
    try:
        mode = os.fstat(fd).st_mode
    finally:
        os.close(fd)
    if stat.S_ISDIR(mode):
        return os.strerror(errno.EISDIR)
    return None if stat.S_ISREG(mode) else "Not a regular file"


def read_file(name):
    with open(fs_name(name), "rb") as f:
        return f.read()


def printable(data):
    """A message's bytes with every byte that is not printable ASCII, nor part of the UTF-8
    form of a character from U+00A0 on, written as a \\x escape."""
    out = bytearray()
    i = 0
    while i < len(data):
        if 32 <= data[i] < 127:
            out.append(data[i])
            i += 1
            continue
        for n in (2, 3, 4):
            try:
                ch = data[i:i + n].decode("utf-8")
            except UnicodeDecodeError:
                continue
            if len(ch) == 1 and ord(ch) >= 0xA0:
                out += data[i:i + n]
                i += n
                break
        else:
            out += b"\\x%02x" % data[i]
            i += 1
    return bytes(out)


def printable_module_text(data):
    """A module's name or tag in a message: code page 437, so every byte that is not printable
    ASCII is a \\x escape, also where the bytes would make UTF-8."""
    return b"".join(bytes([b]) if 32 <= b < 127 else b"\\x%02x" % b for b in data)
