// Each effect against the module player, tick by tick: a small module of the effect rendered
// by libopenmpt and, converted with the faithful preset, by the extended model and the PSG
// (tools/effect_check.h). The extended format holds every tolerance; the standard format,
// which plays a row's state for the whole row, misses them where an effect moves within a
// row, which shows that the check hears the effects at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "tools/effect_check.h"

using namespace warbler;
using namespace warbler::effects;

namespace {

std::string summary(const EffectResult &r) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "%zu ticks; pitch: %zu of %zu within 10 cents, worst %.1f; level: %zu of %zu "
                  "within 2 dB, worst %.1f; starts %zu/%zu, ends %zu/%zu%s",
                  r.ticks, r.pitchWithin, r.pitched, r.worstCents, r.levelWithin, r.levels,
                  r.worstDb, r.moduleStarts.size(), r.psgStarts.size(), r.moduleEnds.size(),
                  r.psgEnds.size(), r.timingWithinTick ? "" : ", not within a tick");
    return text;
}

class EffectCheck : public ::testing::TestWithParam<EffectModule> {};

TEST_P(EffectCheck, TheExtendedFormatPlaysTheEffectAsTheModulePlayerDoes) {
    EffectResult r;
    std::string error;
    ASSERT_TRUE(checkEffect(GetParam(), SongDataFormat::extended, r, error)) << error;
    EXPECT_TRUE(meetsTolerances(r)) << summary(r);
    // The check is not empty: the pitch is found wherever both sides sound, and the
    // fixtures' notes lie where a divider holds them within a few cents.
    EXPECT_GE(r.ticks, 60u);
    EXPECT_EQ(r.beyondDivider, 0u);
    EXPECT_GE(r.pitched, r.bothSounding * 95 / 100) << summary(r);
    EXPECT_GT(r.bothSounding, 10u) << summary(r);
}

std::string caseName(const ::testing::TestParamInfo<EffectModule> &info) {
    std::string name = std::to_string(info.index) + "_";
    for (char c : info.param.name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(EachEffect, EffectCheck, ::testing::ValuesIn(effectModules()), caseName);

TEST(EffectCheckHears, WhatTheStandardFormatDropsWithinARow) {
    // The effect, and whether its pitch (else its level) moves within a row.
    const struct {
        const char *name;
        bool pitch;
    } dropped[] = {
        {"0xy arpeggio", true},
        {"1xx portamento up", true},
        {"3xx tone portamento", true},
        {"4xy vibrato (sine)", true},
        {"6xy vibrato + volume slide", true},
        {"7xy tremolo", false},
        {"Axy volume slide", false},
        {"ECx note cut", false},
    };
    const std::vector<EffectModule> modules = effectModules();
    for (const auto &d : dropped) {
        SCOPED_TRACE(d.name);
        const auto it = std::find_if(modules.begin(), modules.end(),
                                     [&](const EffectModule &m) { return m.name == d.name; });
        ASSERT_NE(it, modules.end());
        EffectResult r;
        std::string error;
        ASSERT_TRUE(checkEffect(*it, SongDataFormat::standard, r, error)) << error;
        EXPECT_FALSE(meetsTolerances(r));
        if (d.pitch)
            EXPECT_LT(r.pitchWithin, r.pitched * 8 / 10) << summary(r);
        else
            EXPECT_LT(r.levelWithin, r.levels * 9 / 10) << summary(r);
    }
}

} // namespace
