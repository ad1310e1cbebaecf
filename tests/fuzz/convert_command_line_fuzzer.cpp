// warbler-convert's whole command line with standard input, run in the process as the program
// runs it (runConvert, then finishStandardOutput). Input: the arguments, one per line, up to
// the first zero byte; what follows it is standard input. Standard output and standard error
// go into memory.
//
// The run works in a scratch folder of its own, its working directory during the run (so
// give libFuzzer absolute paths): a module, a module of drums, an options file, a settings
// file, an old assembly file and an empty folder, put back as they were before every run. An
// argument that begins with "/" or holds ".." is not run, so that every file stays in the folder.
//
// Checked: the exit status is one the program documents; standard output and standard error
// stay within bounds (and libFuzzer bounds the memory of one allocation and of the run); the
// module, the options file and the settings file the run reads are never changed, by whatever
// name they are given; every file the run leaves new or changed is a whole output (an
// assembly text, an options or a settings file), never a temporary file or a cut one; a run that
// fails before it writes (status 2 to 5) changes no file and writes nothing to standard output but
// --info's description; a conversion that succeeds has written its assembly text, and the options
// file when --save-options asked for one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "app/convert_arguments.h"
#include "app/convert_run.h"
#include "app/module_input.h"
#include "options/options.h"
#include "options/options_file.h"
#include "tests/analysis/analysis_fixture.h"
#include "tests/engine/fixtures.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/command_line.h"
#include "util/file_io.h"
#include "util/files.h"
#include "util/process.h"

using namespace warbler;
using warbler::fuzz::require;

namespace {

constexpr std::size_t mostArguments = 24;
// A song of 128 patterns is under half a megabyte of text, --info under a hundred lines.
constexpr std::size_t mostOutputBytes = std::size_t{2} << 20;
constexpr std::size_t mostErrorBytes = std::size_t{256} << 10;
constexpr std::size_t optionsFileBytes = 586;

using Files = std::map<std::string, std::vector<std::uint8_t>>;

// The scratch folder with its files, made at the first run; the descriptors to give back.
struct Folder {
    ScratchFolder scratch;
    Files files;
    int home = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int input = ::dup(STDIN_FILENO);
    int output = ::dup(STDOUT_FILENO);
    int error = ::dup(STDERR_FILENO);
};

// The options file of `options`, made in `folderName`.
std::vector<std::uint8_t> optionsFileOf(const OptionSet &options, const std::string &folderName) {
    std::vector<std::uint8_t> bytes;
    const std::string name = folderName + "/made.CFG";
    require(saveOptionsFile(name, options) == OptionsSaveResult::ok && readWholeFile(name, bytes),
            "the options file is made");
    return bytes;
}

Folder &folder() {
    static Folder made;
    static const bool filled = [] {
        ignoreFileSizeSignal();
        ::setenv("SOURCE_DATE_EPOCH", "994636800", 1);
        OptionSet options;
        resetOptions(options);
        options.vdpCode = 0;
        options.noiseChannelSource[0] = 1;
        const std::string old = "; an old assembly file\r\n";
        const std::string settings = "tuning = \"sample\"\nvolume = \"decibel\"\n";
        made.files = {
            {"song.mod", modbuild::build(testing::smallSong())},
            {"drums.mod", modbuild::build(testing::drumsOnChannelOne())},
            {"song.CFG", optionsFileOf(options, made.scratch.path)},
            {"old.ASM", {old.begin(), old.end()}},
            {"song.toml", {settings.begin(), settings.end()}},
        };
        return true;
    }();
    require(filled, "the folder's files are made");
    return made;
}

// Every regular file below the working directory, by its path from there.
Files snapshot() {
    Files files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(".", error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        std::vector<std::uint8_t> bytes;
        readWholeFile(it->path().lexically_relative(".").string(), bytes);
        files[it->path().lexically_relative(".").string()] = std::move(bytes);
    }
    require(!error, "the scratch folder can be listed");
    return files;
}

// The folder as every run finds it.
void putBack(const Folder &place) {
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(".", error))
        if (!place.files.contains(entry.path().filename().string()))
            std::filesystem::remove_all(entry.path(), error);
    for (const auto &[name, bytes] : place.files)
        require(writeWholeFile(name, {reinterpret_cast<const char *>(bytes.data()), bytes.size()}),
                "a file of the folder is written");
    std::filesystem::create_directory("sub", error);
    require(!error, "the scratch folder is put back");
}

int memoryFile(const char *name, const std::uint8_t *data, std::size_t size) {
    const int fd = ::memfd_create(name, MFD_CLOEXEC);
    require(fd >= 0, "a memory file is made");
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        require(n > 0, "a memory file takes its bytes");
        done += static_cast<std::size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

std::string contentsOf(int fd) {
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char chunk[65536];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    return text;
}

// Whole lines ending in CR LF, and a line end nowhere else.
bool isAssemblyText(std::string_view text) {
    if (!text.ends_with("\r\n") || text.find('\0') != std::string_view::npos)
        return false;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', at + 1))
        if (at == 0 || text[at - 1] != '\r')
            return false;
    return text.find(".db ") != std::string_view::npos ||
           text.find(".dw ") != std::string_view::npos ||
           text.find(".byte ") != std::string_view::npos;
}

bool isOptionsFile(std::string_view bytes) {
    return bytes.size() == optionsFileBytes && bytes.starts_with("[Warbler V1.6   CFG]");
}

// A settings file as --save-settings writes it: whole lines, the last one its samples'.
bool isSettingsFile(std::string_view bytes) {
    return bytes.starts_with("# Warbler settings") && bytes.ends_with("\n") &&
           bytes.find("[output]") != std::string_view::npos;
}

std::string_view textOf(const std::vector<std::uint8_t> &bytes) {
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// What the program's own parser makes of the arguments; -1 when a run would go on.
int parsed(std::vector<char *> &argv, ConvertArguments &args, const Folder &place) {
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    std::fflush(stdout);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    const int status = parseConvertArguments(static_cast<int>(argv.size()) - 1, argv.data(), args);
    std::fflush(stdout);
    ::dup2(place.output, STDOUT_FILENO);
    ::dup2(place.error, STDERR_FILENO);
    ::close(quiet);
    return status;
}

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

Run runWith(std::vector<char *> &argv, const std::uint8_t *input, std::size_t size,
            const Folder &place) {
    const int in = memoryFile("standard-input", input, size);
    const int out = memoryFile("standard-output", nullptr, 0);
    const int err = memoryFile("standard-error", nullptr, 0);
    std::fflush(stdout);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    Run run;
    run.status = finishStandardOutput(convertProgram,
                                      runConvert(static_cast<int>(argv.size()) - 1, argv.data()));
    ::dup2(place.input, STDIN_FILENO);
    ::dup2(place.output, STDOUT_FILENO);
    ::dup2(place.error, STDERR_FILENO);
    run.out = contentsOf(out);
    run.err = contentsOf(err);
    for (const int fd : {in, out, err})
        ::close(fd);
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::uint8_t *zero = static_cast<const std::uint8_t *>(std::memchr(data, 0, size));
    const std::uint8_t *argumentsEnd = zero != nullptr ? zero : data + size;
    std::vector<std::string> arguments;
    if (argumentsEnd != data) {
        std::string_view text(reinterpret_cast<const char *>(data),
                              static_cast<std::size_t>(argumentsEnd - data));
        for (std::size_t start = 0;;) {
            const std::size_t end = text.find('\n', start);
            arguments.emplace_back(text.substr(start, end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    if (arguments.size() > mostArguments)
        return 0;
    for (const std::string &argument : arguments)
        if (argument.starts_with('/') || argument.find("..") != std::string::npos)
            return 0;
    const std::uint8_t *input = zero != nullptr ? zero + 1 : data + size;
    const std::size_t inputSize = static_cast<std::size_t>(data + size - input);

    Folder &place = folder();
    require(!place.scratch.path.empty() && place.home >= 0 && place.input >= 0 &&
                place.output >= 0 && place.error >= 0 && ::chdir(place.scratch.path.c_str()) == 0,
            "the run has its scratch folder");
    putBack(place);
    // argv as main gets it: the program's name first, a null pointer after the last.
    std::string program(convertProgram);
    std::vector<char *> argv{program.data()};
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // The files the run reads, as the program names them.
    ConvertArguments args;
    std::vector<std::string> read;
    const bool runs = parsed(argv, args, place) < 0;
    if (runs && args.module != standardStream)
        read.push_back(completeInputFileName(args.module, ".MOD"));
    if (runs && args.options)
        read.push_back(optionsFileName(*args.options));
    if (runs && args.settings)
        read.push_back(*args.settings);
    std::map<std::string, FileIdentity> readIdentity;
    for (const std::string &name : read)
        for (const auto &[fixed, bytes] : place.files)
            if (const FileIdentity identity = nameIdentity(name);
                identity.known && identity == nameIdentity(fixed))
                readIdentity[fixed] = identity;

    const Run run = runWith(argv, input, inputSize, place);
    const Files after = snapshot();

    require(run.status >= 0 && run.status <= 5, "the exit status is one the program documents");
    require(run.out.size() <= mostOutputBytes, "standard output stays within bounds");
    require(run.err.size() <= mostErrorBytes, "standard error stays within bounds");
    for (const auto &[fixed, identity] : readIdentity)
        require(after.contains(fixed) && after.at(fixed) == place.files.at(fixed) &&
                    nameIdentity(fixed) == identity,
                "a file the run reads is never written");
    bool assemblyWritten = isAssemblyText(run.out);
    bool optionsWritten = isOptionsFile(run.out);
    bool changed = false;
    for (const auto &[name, bytes] : after) {
        if (place.files.contains(name) && place.files.at(name) == bytes)
            continue;
        changed = true;
        require(isAssemblyText(textOf(bytes)) || isOptionsFile(textOf(bytes)) ||
                    isSettingsFile(textOf(bytes)),
                "every file written is a whole assembly text, options file or settings file");
        assemblyWritten = assemblyWritten || isAssemblyText(textOf(bytes));
        optionsWritten = optionsWritten || isOptionsFile(textOf(bytes));
    }
    if (run.status >= 2) {
        require(!changed, "a run that fails before it writes changes no file");
        require(run.out.empty() || (run.status == 5 && args.info),
                "a run that fails before it writes prints nothing on standard output");
    }
    const bool converts = runs && !args.info;
    if (run.status == 0 && converts) {
        require(assemblyWritten, "a conversion that succeeds writes its assembly text");
        require(!args.saveOptions || optionsWritten, "--save-options writes the options file");
    }
    if (run.status == 0 && runs && args.info)
        require(!changed && run.out.starts_with(args.options || args.suggest ? "With " : "Song "),
                "--info describes the module on standard output and writes no file");

    require(::fchdir(place.home) == 0, "the working directory is given back");
    return 0;
}
