"""The command line of the Python reference converter, as warbler-convert has it: options,
standard input and output, output folders and names, messages and exit statuses. The fuzzer
calls run() directly; reference_convert.py runs main()."""
import datetime
import errno
import os
import re
import sys
import tempfile

from reference_asm import statistics_lines
from reference_convert import PROG, convert, default_options, load_module, load_options
from reference_files import (complete_file_name, exists, fs_name, input_file_name,
                             open_failure, printable, read_file)
from reference_report import loss_lines, too_large_warning


def default_output_name(module_name):
    cut = max(module_name.rfind("\\"), module_name.rfind(":"), module_name.rfind("/")) + 1
    dot = module_name.rfind(".", cut)
    stem = module_name if dot < 0 else module_name[:dot]
    return stem + ".ASM"


def base_output_name(module_name):
    """The ".ASM" name of the module in a folder of its own."""
    cut = max(module_name.rfind("\\"), module_name.rfind(":"), module_name.rfind("/")) + 1
    return default_output_name(module_name[cut:])


def header_date(env):
    epoch = env.get("SOURCE_DATE_EPOCH")
    if epoch is None:
        today = datetime.date.today()
        return today.year, today.month, today.day
    d = datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc)
    return d.year, d.month, d.day


VALUE_OPTIONS = {"-o": "output", "--output": "output", "-c": "options", "--options": "options",
                 "--name": "name"}
MODULE_REACH = 1084 + 1024 * 128 + 31 * 131070  # no read of a module gets further

READS_MOD = "; Warbler reads four-channel MOD"
SIGNATURES = [(0, b"Extended Module: ", "an XM module"), (44, b"SCRM", "an S3M module"),
              (0, b"IMPM", "an IT module"), (0, b"MTM\x10", "an MTM module"),
              (0, b"MThd", "a MIDI file"),
              (0, b"PK\x03\x04", "a ZIP archive (unpack the module first)"),
              (0, b"\x1f\x8b", "a gzip file (unpack the module first)")]


def tag_channels(tag):
    """How many channels a MOD tag of another channel count stands for, or None."""
    for pattern in (rb"(\d)CHN", rb"(\d\d)C[HN]", rb"TDZ(\d)"):
        m = re.fullmatch(pattern, tag)
        if m:
            return int(m.group(1))
    return 8 if tag in (b"FLT8", b"OKTA", b"OCTA", b"CD81") else None


def what_it_is(corrupt, data):
    """The line after a failed load's message: what the file is, or how much too short."""
    for at, signature, said in SIGNATURES:
        if data[at:at + len(signature)] == signature:
            return said + READS_MOD
    if data[0:4] == b"RIFF" and data[8:12] == b"WAVE":
        return "a WAV file" + READS_MOD
    channels = tag_channels(data[1080:1084]) if len(data) >= 1084 else None
    if channels is not None and channels != 4:
        return "%d channel%s; Warbler reads four" % (channels, "" if channels == 1 else "s")
    if data and all((b >= 0x20 and b != 0x7F) or b in b"\t\n\r\f" for b in data):
        return "plain text" + READS_MOD
    if not corrupt:
        return "a tag Warbler does not know; it reads M.K., M!K!, FLT4 and 4CHN"
    if len(data) < 1084:
        return "too short: %d bytes of the 1084 a module's header tables take" % len(data)
    patterns = max(min(b, 127) for b in data[952:1080]) + 1
    samples = sum(2 * (data[42 + 30 * i] * 256 + data[43 + 30 * i]) for i in range(31))
    return "too short: %d bytes of the %d its header tables describe" % (
        len(data), 1084 + 1024 * patterns + samples)


def run(args, env=None, stdin=None):
    """Runs one conversion with the bytes `stdin` as standard input (None: the process's
    own). Returns (exit status, stdout bytes, stderr bytes); writes the file."""
    env = os.environ if env is None else env
    out, err = bytearray(), bytearray()

    def say(*lines):
        for line in lines:
            err.extend(PROG.encode() + b": " + printable(line.encode("latin-1")) + b"\n")

    def usage(problem):
        say(problem)
        err.extend(b"Try '" + PROG.encode() + b" --help'.\n")
        return 2, bytes(out), bytes(err)

    def result(status):
        return status, bytes(out), bytes(err)

    args = [os.fsencode(a).decode("latin-1") for a in args]
    given = {}
    module_arg = None
    quiet = ended = False
    i = 0
    while i < len(args):
        a = args[i]
        i += 1
        if ended or a == "-" or not a.startswith("-"):
            if module_arg is not None:
                return usage("only one MODULE may be given")
            module_arg = a
        elif a == "--":
            ended = True
        elif a in ("-q", "--quiet"):
            quiet = True
        else:
            option, eq, value = a.partition("=") if a.startswith("--") else (a, "", "")
            if option not in VALUE_OPTIONS:
                return usage("unknown option " + a)
            if not eq:
                if i >= len(args):
                    return usage(option + " needs a " + ("NAME" if option == "--name" else "FILE"))
                value = args[i]
                i += 1
            if value == "":
                return usage("empty name given for " + option)
            given[VALUE_OPTIONS[option]] = value
    if module_arg is None:
        return usage("no MODULE given")
    if module_arg == "":
        return usage("empty name given for MODULE")
    date = header_date(env)
    from_stdin = module_arg == "-"
    if "name" in given and not from_stdin:
        return usage('--name names a module read from standard input ("-")')
    module_name = given.get("name", "-") if from_stdin else input_file_name(module_arg, ".MOD")

    output = given.get("output", "-" if from_stdin else None)
    if output == "-":
        out_name = None  # standard output
    elif output is None:
        out_name = default_output_name(module_name)
    elif output.endswith("/") or (len(output) <= 255 and os.path.isdir(fs_name(output))):
        if from_stdin and "name" not in given:
            return usage("-o names a folder: give the module from standard input a name with "
                         "--name")
        out_name = output + ("" if output.endswith("/") else "/") + base_output_name(module_name)
    elif len(output) <= 255 and os.path.exists(fs_name(output)):
        out_name = output
    else:
        out_name = complete_file_name(output, ".ASM")[0]

    opts = default_options()
    if from_stdin:
        data = sys.stdin.buffer.read(MODULE_REACH + 1) if stdin is None else stdin
        if len(data) > MODULE_REACH and not quiet:
            say("standard input goes on past the %d bytes a module can use; the rest was not "
                "read" % MODULE_REACH)
        data = data[:MODULE_REACH]
    else:
        reason = open_failure(module_name)
        if reason is not None:
            say("Couldn't open inputfile:", '"' + module_name + '"', reason)
            return result(3)
        data = read_file(module_name)
    mod, failure = load_module(module_name, opts, data)
    if failure:
        say(*[l for l in failure if l != ""])
        say(what_it_is(failure[0] == "Inputfile is corrupt.", data[:MODULE_REACH]))
        return result(3)
    if "options" in given:
        name = given["options"]
        if not exists(name):
            name = input_file_name(name, ".CFG")
        failure = load_options(name, opts)
        if failure:
            say(*failure)
            return result(4)
    if (out_name is not None and not from_stdin and len(out_name) <= 255
            and os.path.isfile(fs_name(out_name))
            and os.path.samefile(fs_name(out_name), fs_name(module_name))):
        say("The output file would be the module file itself:", '"' + out_name + '"')
        return result(2)

    temporary = None
    if out_name is not None:
        reason = None
        folder = out_name[:out_name.rfind("/") + 1]
        if len(out_name) > 255:
            reason = os.strerror(errno.ENAMETOOLONG)
        elif os.path.isdir(fs_name(out_name)):
            reason = os.strerror(errno.EISDIR)
        else:
            try:
                fd, temporary = tempfile.mkstemp(dir=fs_name(folder or "."), prefix=b".ref-")
                os.close(fd)
            except OSError as e:
                reason = os.strerror(e.errno)
        if reason is not None:
            say("Couldn't open output file:", '"' + out_name + '"', reason)
            return result(1)
    lost = loss_lines(mod, data)  # before the conversion puts its end marker in the order
    text, counts, read_error = convert(mod, opts, date, data)
    if out_name is None:
        out.extend(text.encode("latin-1"))
    elif read_error:
        os.unlink(temporary)
    else:
        with open(temporary, "wb") as f:
            f.write(text.encode("latin-1"))
        mode = 0o666 & ~current_umask()
        if os.path.exists(fs_name(out_name)):
            mode = os.stat(fs_name(out_name)).st_mode & 0o777
        os.chmod(temporary, mode)
        os.replace(temporary, fs_name(out_name))
    if read_error:
        # Statistics belong to a successful run only; the failure is the one message.
        say("There was an error while creating the output file.")
        return result(1)
    if not quiet:
        stats = "".join(l + "\n" for l in statistics_lines(mod, counts)).encode("latin-1")
        (err if out_name is None else out).extend(stats)
        err.extend("".join(line + "\n" for line in lost).encode("latin-1"))
        warning = too_large_warning(mod, opts)
        if warning:
            say(warning)
    return result(0)


def current_umask():
    mask = os.umask(0)
    os.umask(mask)
    return mask


def main(argv):
    if argv == ["--self-test"]:
        from reference_arith import self_test
        return self_test()
    status, out, err = run(argv)
    sys.stdout.buffer.write(out)
    sys.stderr.buffer.write(err)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
