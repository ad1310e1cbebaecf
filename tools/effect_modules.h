// The small modules of the per-effect check: each plays one effect the extended song format
// carries on channel 0 (the others silent), with a looping square wave (the retrigger's a
// one-shot one), for 14 rows at speed 6 or to its end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace warbler::effects {

struct EffectModule {
    std::string name; // the effect, as the docs' table names it ("0xy arpeggio")
    std::vector<std::uint8_t> file;
};

// Every module of the check, in the docs' order.
std::vector<EffectModule> effectModules();

} // namespace warbler::effects
