// The windows that say what the conversion does with the module: the one I opens on the main
// menu (what the conversion loses, and the room the song data leaves in the ROM), and the one
// G opens after it filled a list (what the suggestions changed, and why).
#pragma once

#include "core/report.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/list_tables.h"
#include "core/module.h"
#include "options/options.h"
#include "options/settings.h"

namespace warbler {

struct Document;

// The I window's lines for `module`, whose file holds `moduleFile`, with `options` and the
// conversion `settings`: the song data's size and room (in the specified format, the settings'
// copies counted), then the loss report of the song format the settings name (in the
// specified format, what the settings carry), as warbler-convert --info gives them.
std::vector<std::string> lossWindowLines(const Module &module,
                                         std::span<const std::uint8_t> moduleFile,
                                         const OptionSet &options,
                                         const ConversionSettings &settings = {});

// I on the main menu: reads the module file again and shows the window; the error box when
// the file cannot be read.
void showLossWindow(const Document &document);

// What G changed in entries 0..before.size() - 1 of `table`: a heading, one line per entry
// whose value went from `before` to `after` with the entry's `reasons`, and how many kept
// theirs. Entries are numbered as the lists number them, from 1.
std::vector<std::string> suggestionLines(const Module &module, OptionTable table,
                                         std::span<const std::uint8_t> before,
                                         std::span<const std::uint8_t> after,
                                         std::span<const std::string> reasons);

} // namespace warbler
