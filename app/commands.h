// The commands of the main menu and the pieces of them that can be checked alone: entry
// texts of the option screens and the parsers of the two typed values. Each takes the parts
// of the run's Session that it uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/session.h"

namespace warbler {

// Convert: asks for the output name (kept in document.outputName), writes the assembly file
// with its progress window and shows the statistics.
void convertModule(Document &document, Screens &screens);

// The four list editors; each changes only its own field of the options and returns on Esc.
// The listening keys work in them.
void editSampleVolumes(Session &session);
void editNoiseTypes(Session &session);
void editNoiseChannels(Session &session);
void editNoiseFrequencies(Session &session);

// The entry text of sample or pattern `index` stored into `list` (sampleList or patternList).
void volumeEntry(const Document &document, SelectionList &list, std::size_t index);
void noiseTypeEntry(const Document &document, SelectionList &list, std::size_t index);
void noiseChannelEntry(const Document &document, SelectionList &list, std::size_t index);
void noiseFrequencyEntry(const Document &document, SelectionList &list, std::size_t index);

// The output switches and the Game Gear stereo mask; returns on Esc.
void editOutputOptions(Session &session);

// The entry text of switch `index` (0..5) stored into `list` (outputList); a switch whose
// value has no label keeps the text it had.
void outputEntry(const Document &document, SelectionList &list, std::size_t index);

// The About box, closed by any key.
void showAbout();

// "Load options" into document.options, asking for the name in `inputWindow`.
void loadOptions(Document &document, Window &inputWindow);
// "Save options": the name asked in inputWindow, the overwrite question in overwriteWindow.
void saveOptions(const Document &document, Screens &screens);

// A typed number as a signed 16-bit value: leading blanks, an optional sign, then decimal
// digits or "$" and hexadecimal digits, and nothing after them. Empty when it is not one.
std::optional<std::int16_t> parseNumber(std::string_view text);

// A typed stereo mask: exactly eight characters "0" or "1", the first one bit 7. Empty when
// it is not one; element k of the result is bit k.
std::optional<std::array<std::uint8_t, 8>> parseStereoMask(std::string_view text);

} // namespace warbler
