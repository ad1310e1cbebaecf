// The ROM build's reading of an assembly text, with the assembler and objcopy run as
// warbler-build-rom runs them (tighter bounds, so that a run stays short), and the image
// written over an old one as the program writes it. Input: byte 0 (bit 0: keep only the
// lines that can hold no program: blank lines, comments, labels, "NAME = value" and ".end";
// bit 1: a Game Gear image), then the text. Checked: a text with no program is an error; a
// build gives an image or a failure, never both or neither; an image that has no Sega header
// comes from a text that names the routine; the image file, written as the program writes
// it, holds the new image after a build and the old one after a failure; and no scratch
// folder is left behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "rom/image_build.h"
#include "tests/fuzz/fuzz_support.h"
#include "util/files.h"

using namespace warbler;
using warbler::fuzz::require;

namespace {

// What every run shares: the routine, and a folder of its own as TMPDIR, where the image
// is written too.
struct Setting {
    std::string routine;
    std::string folder;
    std::string scratch;
    Setting() = default;
    Setting(const Setting &) = delete;
    Setting &operator=(const Setting &) = delete;
    ~Setting() {
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
};

const Setting &setting() {
    static Setting shared;
    if (!shared.folder.empty())
        return shared;
    std::vector<std::uint8_t> bytes;
    require(readWholeFile(std::string(WARBLER_SOURCE_ROOT) + "/player/TRILLO.INC", bytes),
            "the routine can be read");
    shared.routine.assign(bytes.begin(), bytes.end());
    std::string pattern = std::filesystem::temp_directory_path() / "warbler-fuzz-XXXXXX";
    require(::mkdtemp(pattern.data()) != nullptr, "a folder for the run");
    shared.folder = pattern;
    shared.scratch = shared.folder + "/scratch";
    std::filesystem::create_directory(shared.scratch);
    ::setenv("TMPDIR", shared.scratch.c_str(), 1);
    return shared;
}

// A line that assembles to no byte: blank, a comment, a label, a constant or ".end".
bool holdsNoCode(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    const auto isName = [](std::string_view name) {
        if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
            return false;
        for (const char c : name)
            if (!(c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                  (c >= '0' && c <= '9')))
                return false;
        return true;
    };
    if (line.empty() || line.starts_with(";") || line == ".end")
        return true;
    if (line.ends_with(":"))
        return isName(line.substr(0, line.size() - 1));
    const std::size_t equals = line.find(" = ");
    if (equals == std::string_view::npos || !isName(line.substr(0, equals)))
        return false;
    const std::string_view value = line.substr(equals + 3);
    return !value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string withoutCode(std::string_view text) {
    std::string kept;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size() - 1);
        const std::string_view line = text.substr(0, end + 1);
        text.remove_prefix(end + 1);
        if (holdsNoCode(line.substr(0, line.size() - (line.ends_with('\n') ? 1 : 0))))
            kept += line;
    }
    return kept;
}

bool hasSegaHeader(const std::vector<std::uint8_t> &image) {
    constexpr std::string_view tag = "TMR SEGA";
    return image.size() >= segaHeaderAt + tag.size() &&
           std::equal(tag.begin(), tag.end(), image.begin() + segaHeaderAt);
}

void writeOver(const std::string &name, const std::vector<std::uint8_t> &bytes) {
    ByteFile file;
    require(createWrite(file, name), "the image file opens");
    writeBytes(file, bytes.data(), bytes.size());
    require(closeFile(file), "the image file is written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 1)
        return 0;
    const Setting &s = setting();
    const bool noProgram = (data[0] & 1) != 0;
    const std::string_view given(reinterpret_cast<const char *>(data + 1), size - 1);

    RomSources sources;
    sources.program = noProgram ? withoutCode(given) : std::string(given);
    sources.programName = "song.ASM";
    sources.routine = s.routine;
    sources.routineName = "TRILLO.INC";
    RunLimits limits = romToolLimits;
    limits.seconds = 5;
    limits.memoryBytes = 256u << 20;
    const RomRegion region =
        (data[0] & 2) != 0 ? RomRegion::internationalGameGear : RomRegion::exportMasterSystem;
    const RomBuild build = buildRomImage(sources, region, limits);

    require(!build.stopped, "nothing stops the build but a signal");
    require(build.failure.empty() != build.image.empty(), "an image or a failure");
    if (noProgram)
        require(!build.failure.empty(), "a text with no program is an error");
    if (build.failure.empty() && !hasSegaHeader(build.image))
        require(sources.program.find("TRILLO") != std::string::npos,
                "an image without a header has the routine");
    require(std::filesystem::is_empty(s.scratch), "no scratch folder is left");

    // As warbler-build-rom writes it over an old image.
    const std::string image = s.folder + "/image.sms";
    const std::vector<std::uint8_t> old(0x8000, 0xA5);
    writeOver(image, old);
    int error = 0;
    const ImageWrite written = writeRomImage(image, build, error);
    require(written == (build.failure.empty() ? ImageWrite::written : ImageWrite::noImage),
            "a build's image is written, and a failure writes none");
    std::vector<std::uint8_t> now;
    require(readWholeFile(image, now), "the image file reads back");
    require(now == (build.failure.empty() ? build.image : old),
            "the image is the new one after a build and the old one after a failure");
    return 0;
}
