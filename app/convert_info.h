// warbler-convert --info: the module described on standard output, with what the description
// is made with when it is more than the module alone.
#pragma once

#include <string>

#include "core/analysis.h"
#include "core/conversion_plan.h"
#include "core/module.h"
#include "core/module_data.h"
#include "core/report.h"
#include "options/options.h"

namespace warbler {

// What --info describes the module with.
struct InfoRequest {
    std::string optionsFileName;                  // the options file of -c; empty: none
    const Suggestions *applied = nullptr;         // --suggest: the suggestions applied
    const OptionSet *beforeSuggestions = nullptr; // with `applied`: the options they changed
    bool check = false;                           // --check: a song too large is a failure
    const SongDescription *song = nullptr;        // the song format's, when not the standard
};

// Prints the lines that say what the description is made with (the options file, then the
// suggestions and every value they changed, with its reason), then the description (with the
// song format's song data when the request names one), on standard output; the warning of a
// song too large on standard error. Returns the exit status: 0, or with `check` 5 for a song
// too large.
int describeModule(const Module &module, const ModuleData &data, const OptionSet &options,
                   const InfoRequest &request);

} // namespace warbler
