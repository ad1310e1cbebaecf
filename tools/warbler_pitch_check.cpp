// warbler-pitch-check: each pitched sample's notes played solo by libopenmpt and by the PSG
// version, the period rule against the tuning, as a table.
//   warbler-pitch-check MODULE...
#include <cstdio>
#include <string>
#include <unistd.h>

#include "tools/pitch_check.h"
#include "util/command_line.h"

using namespace warbler;

namespace {

// Measures how far the checked notes of the given modules lie from the pitch libopenmpt plays, and
// prints a Markdown table with one row per note. pitch::checkModule fills a list of samples with
// their notes for one module, and main turns the frequencies into cents against the module's own
// pitch. Four counters run on across the modules, so the closing line sums up the whole run.
constexpr std::string_view program = "warbler-pitch-check";

std::string fixed(double v, int decimals = 1) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string baseName(const std::string &path) {
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace

int main(int argc, char **argv) {
    // Any first argument that starts with "-" prints the help with status 0; with no argument the
    // same text goes to stderr with status 2.
    if (argc < 2 || argv[1][0] == '-') {
        std::fputs("Usage: warbler-pitch-check MODULE...\n"
                   "Plays each pitched sample's lowest and highest note solo from the module\n"
                   "(libopenmpt) and from the PSG version, by the period rule and with\n"
                   "tuning = \"sample\", and prints the pitches and the errors in cents.\n",
                   argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    // The process id in the name keeps two runs at the same time from sharing one scratch module.
    const std::string scratch = "/tmp/warbler-pitch-check-" + std::to_string(getpid()) + ".mod";
    std::puts("| module | sample | cycle (bytes) | confidence | period | module Hz | analysis "
              "error | before | after |");
    std::puts("|---|---:|---:|---:|---:|---:|---:|---:|---:|");
    int status = 0;
    std::size_t within = 0, total = 0, folded = 0, foldedWithin = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<pitch::SampleCheck> checks;
        int shift = 0;
        std::string error;
        if (!pitch::checkModule(argv[i], scratch, checks, shift, error)) {
            sayError(program, std::string(argv[i]) + ": " + error);
            // A module that fails sets the exit status but does not end the run, so the loop still
            // reaches the summary and the unlink.
            status = 1;
            continue;
        }
        for (const pitch::SampleCheck &c : checks)
            for (const pitch::NoteCheck &n : c.notes) {
                if (n.moduleHz <= 0)
                    continue; // libopenmpt's sound has no steady pitch there
                // A note below the PSG's range is folded up by octaves, as the conversion
                // reports: its pitch class and cents are what the tuning holds to.
                const double after = pitch::cents(n.afterHz, n.moduleHz) - 1200.0 * n.foldedOctaves;
                // Folded notes have their own counters and stay out of `total`. A 50 Hz note
                // played one octave up at 101 Hz is 1217 cents off, 17 after the octave is taken
                // away, and so counts in foldedWithin.
                if (n.foldedOctaves > 0) {
                    ++folded;
                    foldedWithin += std::abs(after) <= 25;
                } else {
                    ++total;
                    within += std::abs(after) <= 25;
                }
                // The temporary strings behind the c_str() calls live until printf returns, so
                // they must stay inside this one call.
                std::printf("| %s | %zu | %s | %d%% | %u | %s | %s | %s | %s%s |\n",
                            baseName(argv[i]).c_str(), c.sample + 1,
                            fixed(c.tuning.cycle.lengthBytes, 2).c_str(),
                            c.tuning.cycle.confidencePercent, n.period, fixed(n.moduleHz).c_str(),
                            fixed(pitch::cents(n.analysisHz, n.moduleHz)).c_str(),
                            fixed(pitch::cents(n.beforeHz, n.moduleHz)).c_str(),
                            fixed(after).c_str(),
                            n.foldedOctaves > 0
                                ? (" (folded " + std::to_string(n.foldedOctaves) + ")").c_str()
                                : "");
            }
    }
    std::printf("\n%zu of %zu notes within 25 cents with tuning = \"sample\"; %zu of %zu more "
                "folded up by octaves into the PSG's range.\n",
                within, total, foldedWithin, folded);
    unlink(scratch.c_str());
    return status;
}
