// Settings-file text read over options and settings the user had set. Checked: a refused text
// changes neither record and says why on a line the text has (or on none); an accepted one
// gives settings whose every choice is one of its words and whose corrections are in range,
// and writing what was read and reading that back gives the same records again, over any
// records it is read onto.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "options/settings_file.h"
#include "tests/fuzz/fuzz_support.h"

using namespace warbler;
using warbler::fuzz::require;

namespace {

OptionSet userOptions() {
    OptionSet o;
    resetOptions(o);
    o.sampleVolume.fill(11);
    o.noiseChannelSource[7] = 1;
    o.stereoMask[3] = 0;
    return o;
}

bool inRange(const ConversionSettings &s) {
    const bool words = static_cast<int>(s.format) <= 1 && static_cast<int>(s.tuning) <= 1 &&
                       static_cast<int>(s.volume) <= 1 && static_cast<int>(s.oneShot) <= 1 &&
                       static_cast<int>(s.tempo) <= 1 && static_cast<int>(s.structure) <= 1;
    return words && std::all_of(s.correction.begin(), s.correction.end(), [](const auto &c) {
               return std::abs(c.semitones) <= correctionSemitoneLimit &&
                      std::abs(c.cents) <= correctionCentLimit;
           });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const OptionSet before = userOptions();
    ConversionSettings beforeSettings;
    beforeSettings.volume = VolumeCurve::decibel;
    OptionSet options = before;
    ConversionSettings settings = beforeSettings;
    SettingsError error;
    if (!readSettingsText(text, options, settings, error)) {
        require(options == before && settings == beforeSettings, "a refused text changed nothing");
        require(!error.message.empty(), "a refused text says why");
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        require(error.line <= lines + 1, "the fault's line is in the text");
        return 0;
    }
    require(inRange(settings), "every setting read is one of its words, corrections in range");
    const std::string written = settingsText(options, settings);
    OptionSet again;
    resetOptions(again);
    ConversionSettings againSettings;
    againSettings.tempo = TempoRule::bpm;
    require(readSettingsText(written, again, againSettings, error), "a written text is read");
    require(again == options && againSettings == settings, "written and read back, the same");
    return 0;
}
