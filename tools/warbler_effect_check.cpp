// warbler-effect-check: each effect the extended format carries, checked against the module
// player (tools/effect_check.h), in the extended format and, for comparison, in the standard
// one, which plays a row's state for the whole row.
//   warbler-effect-check [--show TEXT] [--dump DIR]
// prints the table of docs/effects.md, with the likeness score's contour part of each format
// (tools/contour.h, 100 when the pitch moves as the module's tick by tick); --show adds the ticks
// of the effects whose name holds TEXT, --dump writes each effect's module into DIR. Fails unless
// every effect meets the tolerances in the extended format.
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "tools/contour.h"
#include "tools/effect_check.h"
#include "util/command_line.h"
#include "util/files.h"

using namespace warbler;

namespace {

constexpr std::string_view program = "warbler-effect-check";
constexpr double contourSeconds = 2.0;

std::string percent(std::size_t part, std::size_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %% of %zu", whole ? 100.0 * part / whole : 100.0, whole);
    return text;
}

std::string fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

std::string events(const effects::EffectResult &r) {
    return std::string(r.timingWithinTick ? "within a tick" : "differ") + " (" +
           std::to_string(r.moduleStarts.size()) + " + " + std::to_string(r.moduleEnds.size()) +
           ")";
}

// "4xy vibrato, E41 ramp" as "4xy-vibrato-E41-ramp".
std::string fileNameOf(const std::string &name) {
    std::string file;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)))
            file += c;
        else if (!file.empty() && file.back() != '-')
            file += '-';
    while (!file.empty() && file.back() == '-')
        file.pop_back();
    return file;
}

void showTicks(const effects::EffectResult &x, const effects::EffectResult &s) {
    std::printf("  tick   module Hz     dB   extended Hz     dB   standard Hz     dB\n");
    for (std::size_t k = 0; k < x.ticks; ++k)
        std::printf("  %4zu %11.2f %6.1f %13.2f %6.1f %13.2f %6.1f\n", k, x.module.hz[k],
                    x.module.db[k], x.psg.hz[k], x.psg.db[k], k < s.ticks ? s.psg.hz[k] : 0.0,
                    k < s.ticks ? s.psg.db[k] : effects::silentDb);
}

} // namespace

int main(int argc, char **argv) {
    std::string show, dump;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--show" && i + 1 < argc)
            show = argv[++i];
        else if (arg == "--dump" && i + 1 < argc)
            dump = argv[++i];
        else
            return usageError(program, "usage: warbler-effect-check [--show TEXT] [--dump DIR]");
    }
    std::printf("| effect | ticks | worst pitch (cents) | within 10 cents | worst level (dB) | "
                "within 2 dB | note starts + ends | standard: within 10 cents | within 2 dB "
                "| starts + ends | contour: extended | standard |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---|---:|---:|---|---:|---:|\n");
    int failures = 0;
    for (const effects::EffectModule &e : effects::effectModules()) {
        if (!dump.empty()) {
            ByteFile out;
            if (createWrite(out, dump + "/" + fileNameOf(e.name) + ".mod")) {
                writeBytes(out, e.file.data(), e.file.size());
                closeFile(out);
            }
        }
        effects::EffectResult x, s;
        audio::ContourLikeness xc, sc;
        std::string error;
        if (!effects::checkEffect(e, SongDataFormat::extended, x, error) ||
            !effects::checkEffect(e, SongDataFormat::standard, s, error) ||
            !audio::faithfulContour(e.file, SongDataFormat::extended, contourSeconds, xc, error) ||
            !audio::faithfulContour(e.file, SongDataFormat::standard, contourSeconds, sc, error)) {
            sayError(program, error);
            return 1;
        }
        const bool meets = effects::meetsTolerances(x);
        failures += !meets;
        std::printf("| %s | %zu | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
                    e.name.c_str(), x.ticks, fixed(x.worstCents).c_str(),
                    percent(x.pitchWithin, x.pitched).c_str(), fixed(x.worstDb).c_str(),
                    percent(x.levelWithin, x.levels).c_str(), events(x).c_str(),
                    percent(s.pitchWithin, s.pitched).c_str(),
                    percent(s.levelWithin, s.levels).c_str(), events(s).c_str(),
                    fixed(100 * xc.agreement).c_str(), fixed(100 * sc.agreement).c_str());
        if (!show.empty() && e.name.find(show) != std::string::npos)
            showTicks(x, s);
    }
    return failures == 0 ? 0 : 1;
}
