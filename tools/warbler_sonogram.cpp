// warbler-sonogram: a small PNG of how a module sounds, as the original (libopenmpt) or as
// the PSG version with some options changed, for the pictures of the guide.
//   warbler-sonogram [--original] [-s SECONDS] [option flags] -o FILE.png MODULE
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/module_data.h"
#include "tools/likeness.h"
#include "util/command_line.h"

using namespace warbler;

namespace {

// Printed with fputs through data(), which needs the terminating zero of a string literal, so this
// must stay a literal and not become a slice of another text.
constexpr std::string_view usageText =
    "Usage: warbler-sonogram [--original] [-s SECONDS] [OPTIONS] -o FILE.png MODULE\n"
    "Draws the spectrogram of the PSG version of MODULE (or of the original) as a PNG.\n"
    "\n"
    "  --original           the module as libopenmpt plays it\n"
    "  -s SECONDS           how long (default 6)\n"
    "  --source N           the noise channel plays module channel N in every pattern\n"
    "  --periodic           every sample as periodic noise\n"
    "  --method M           noise frequencies in every pattern: 1 standard, 2 channel 2,\n"
    "                       3 relative\n"
    "  --volume N           every sample volume N (0 to 15)\n"
    "  --no-equal-volumes   equal volumes at the start of new tones left alone\n"
    "  --no-long-noise      the noise channel sounds only in the rows of its notes\n"
    "  --faithful           the preset of the conversion settings\n"
    "  --tuning-sample, --decibel, --one-shot-sample, --bpm, --jumps\n"
    "                       one conversion setting each\n";

constexpr int imageHeight = 96;
// The picture's rows run from lowestHz to highestHz, about seven octaves over 95 steps, so an
// octave takes some 13 rows. Raising highestHz raises the largest bin that writePng reads, and
// each frame must be long enough to hold it.
constexpr double lowestHz = 60.0;
constexpr double highestHz = 8000.0;
// The black end of the scale: -70 dB gives level 0, -35 dB gives 0.5 and 0 dB gives 1. Values
// outside are clamped in colourOf.
constexpr double quietestDb = -70.0;

// Black through blue, red and yellow to white: louder is brighter.
void colourOf(double level, png_byte *rgb) {
    const double stops[][3] = {
        {0, 0, 0}, {30, 20, 120}, {200, 30, 60}, {250, 200, 40}, {255, 255, 255}};
    const double x = std::clamp(level, 0.0, 1.0) * 4.0;
    // Level 1 gives x = 4; holding i at 3 makes t = 1 there, which lands exactly on the last stop
    // instead of reading one past it.
    const int i = std::min(static_cast<int>(x), 3);
    const double t = x - i;
    // Straight blend between two neighbouring stops. Level 0.6 gives x = 2.4, i = 2 and t = 0.4,
    // so red is 200 + 50 * 0.4 = 220, green 98 and blue 52.
    for (int c = 0; c < 3; ++c)
        rgb[c] = static_cast<png_byte>(stops[i][c] + (stops[i + 1][c] - stops[i][c]) * t);
}

// One pixel column per spectrogram frame, written row by row from the top. False when the file
// cannot be opened or closed without error.
bool writePng(const std::string &name, const audio::Spectrogram &s) {
    std::FILE *out = std::fopen(name.c_str(), "wb");
    if (out == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const auto width = static_cast<png_uint_32>(s.frames);
    png_init_io(png, out);
    png_set_IHDR(png, info, width, imageHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Three bytes per pixel; the one buffer is overwritten for every row, as each is handed to
    // libpng before the next is computed.
    std::vector<png_byte> row(3 * s.frames);
    for (int y = 0; y < imageHeight; ++y) {
        // Rows on a logarithmic frequency scale, the highest at the top.
        const double hz = lowestHz * std::pow(highestHz / lowestHz,
                                              1.0 - static_cast<double>(y) / (imageHeight - 1));
        // Row 0 is 8000 Hz and row 95 is 60 Hz. One row is a step of about 5 percent, some 3 Hz at
        // the bottom but 400 Hz at the top, and the cast rounds down, so neighbouring low rows may
        // show the same bin.
        const auto bin = static_cast<std::size_t>(hz * audio::fftSize / audio::featureRate);
        for (std::size_t f = 0; f < s.frames; ++f) {
            // The small addend keeps a silent bin from taking the logarithm of zero: it becomes
            // -180 dB, which is drawn black.
            const double db = 20.0 * std::log10(s.frame(f)[bin] + 1e-9);
            colourOf((db - quietestDb) / -quietestDb, &row[3 * f]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only on closing, so the result of fclose is part of
    // whether the write succeeded.
    return std::fclose(out) == 0;
}

// Returns exit code 1 so that main can report and leave in one statement; wrong usage exits with 2
// instead.
int fail(const std::string &text) {
    sayError("warbler-sonogram", text);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    std::string moduleName, output;
    bool original = false;
    double seconds = 6;
    // -1 means not given, and leaves the options as they are after loading.
    int source = -1, method = -1, volume = -1;
    bool periodic = false, noEqualVolumes = false, noLongNoise = false;
    ConversionSettings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option that needs a value but comes last matches no branch with hasValue and ends in
        // the usage text.
        const bool hasValue = i + 1 < argc;
        if (arg == "--original") {
            original = true;
        } else if (arg == "-s" && hasValue) {
            // Text that is no number becomes 0, which the check for at least 1 second then turns
            // down.
            seconds = std::atof(argv[++i]);
        } else if (arg == "--source" && hasValue) {
            source = std::atoi(argv[++i]);
        } else if (arg == "--method" && hasValue) {
            // Typed as 1 to 3, kept as 0 to 2.
            method = std::atoi(argv[++i]) - 1;
        } else if (arg == "--volume" && hasValue) {
            volume = std::atoi(argv[++i]);
        } else if (arg == "--periodic") {
            periodic = true;
        } else if (arg == "--no-equal-volumes") {
            noEqualVolumes = true;
        } else if (arg == "--no-long-noise") {
            noLongNoise = true;
        } else if (arg == "--faithful") {
            // Flags act in the order given, so a conversion flag after this one changes the
            // preset's setting.
            applyFaithfulPreset(settings);
        } else if (arg == "--tuning-sample") {
            settings.tuning = TuningRule::sample;
        } else if (arg == "--decibel") {
            settings.volume = VolumeCurve::decibel;
        } else if (arg == "--one-shot-sample") {
            settings.oneShot = OneShotLength::sample;
        } else if (arg == "--bpm") {
            settings.tempo = TempoRule::bpm;
        } else if (arg == "--jumps") {
            settings.structure = StructureRule::jumps;
        } else if (arg == "-o" && hasValue) {
            output = argv[++i];
        } else if (!arg.starts_with("-") && moduleName.empty()) {
            moduleName = arg;
        } else {
            std::fputs(usageText.data(), stderr);
            return 2;
        }
    }
    // Only upper limits are tested for the three numbers, since negative means not given. They
    // also keep the values within a byte for the casts below.
    if (moduleName.empty() || output.empty() || seconds < 1 || seconds > 60 || source > 3 ||
        method > 2 || volume > 15) {
        std::fputs(usageText.data(), stderr);
        return 2;
    }

    Module module;
    OptionSet options;
    // The order matters: reset, load, then override. loadModule is handed the options, so the
    // command line has to be applied after it to have the last word.
    resetOptions(options);
    if (loadModule(moduleName, module, options) != LoadResult::ok)
        return fail("cannot load " + moduleName);
    if (source >= 0)
        options.noiseChannelSource.fill(static_cast<std::uint8_t>(source));
    if (method >= 0)
        options.noiseFrequencyMethod.fill(static_cast<std::uint8_t>(method));
    if (volume >= 0)
        options.sampleVolume.fill(static_cast<std::uint8_t>(volume));
    if (periodic)
        options.noiseType.fill(0);
    if (noEqualVolumes)
        options.changeEqualVolumes = 0;
    if (noLongNoise)
        options.disableNoiseLongTones = 1;

    std::vector<float> sound;
    std::string error;
    // The original is rendered from the raw file bytes, so the options and settings have no effect
    // on it. The module must still have passed loadModule above.
    if (original) {
        std::vector<std::uint8_t> bytes;
        int tempo = 0;
        if (!readWholeFile(moduleName, bytes) ||
            !audio::renderOriginal(bytes, seconds, sound, tempo, error))
            return fail("cannot render " + moduleName + ": " + error);
    } else if (!audio::renderPsg(moduleName, module, options, seconds, sound, error, settings)) {
        return fail("cannot render " + moduleName + ": " + error);
    }
    // Cuts the sound or pads it with silence to exactly the requested length, so pictures of the
    // original and of the PSG version have equal widths for equal seconds.
    sound.resize(static_cast<std::size_t>(seconds * audio::featureRate), 0.0f);
    if (!writePng(output, audio::spectrogram(sound)))
        return fail("cannot write " + output);
    return 0;
}
