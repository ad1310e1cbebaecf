// The original module as libopenmpt plays it, as a stream of sound: what the PSG version is
// compared with.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audio/psg_stream.h"

struct openmpt_module;

namespace warbler {

struct ModuleStream {
    openmpt_module *module = nullptr;
    bool ended = false; // the module played to its end and does not start again
    ModuleStream() = default;
    ModuleStream(const ModuleStream &) = delete;
    ModuleStream &operator=(const ModuleStream &) = delete;
    ~ModuleStream();
};

// Loads the module file's bytes (the library keeps its own copy), ready at its start and
// playing on from its restart position after the end as the library reads it; false with
// the library's message.
bool openModuleStream(ModuleStream &stream, std::span<const std::uint8_t> file, std::string &error);

// Goes to row `row` of song position `position`.
void seekModuleStream(ModuleStream &stream, std::uint8_t position, std::uint8_t row);

// The next `samples` samples into `out`, left and right interleaved; returns how many were
// written, fewer only at the module's end.
std::size_t renderModuleStream(ModuleStream &stream, std::int16_t *out, std::size_t samples);

// Where the next sample comes from.
SongPlace modulePlace(ModuleStream &stream);

// Frees the module; the stream is empty afterwards.
void closeModuleStream(ModuleStream &stream);

} // namespace warbler
