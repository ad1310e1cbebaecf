// What the extended song format does with each effect, as the effect table of the conversion
// into it: the loss report counts what it drops.
#pragma once

#include "core/effect_table.h"

namespace warbler::extended {

// The conversion into the extended format (extended/encoder.h).
const EffectTable &extendedEffectTable();

} // namespace warbler::extended
