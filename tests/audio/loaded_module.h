// A module built in memory and read back as the conversion reads it, for the tests that hold
// the walks to libopenmpt's sound of the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/module.h"
#include "core/module_data.h"
#include "options/options.h"
#include "tools/mod_builder.h"
#include "util/files.h"

namespace warbler::testing {

struct LoadedModule {
    std::vector<std::uint8_t> bytes;
    Module module;
    ModuleData data;
};

inline LoadedModule loadModuleOf(const modbuild::Song &song) {
    LoadedModule m;
    m.bytes = modbuild::build(song);
    OptionSet options;
    resetOptions(options);
    ByteFile file;
    openMemory(file, m.bytes);
    EXPECT_EQ(readModule(file, "walk.mod", m.module, options), LoadResult::ok);
    m.data = moduleData(m.module, m.bytes);
    return m;
}

} // namespace warbler::testing
