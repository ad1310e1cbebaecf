/*
 * Plays a module file through libopenmpt as 16-bit stereo at the VGM sample rate. Opening replaces
 * whatever the stream held; seeking, rendering and asking for the place then work on that one
 * module handle, so they need a successful open first. Reaching the end sets a flag that stops
 * further reads until a seek, an open or a close clears it.
 */
#include "audio/module_stream.h"

#include <libopenmpt/libopenmpt.h>

#include "core/vgm.h"

namespace warbler {

ModuleStream::~ModuleStream() {
    closeModuleStream(*this);
}

bool openModuleStream(ModuleStream &stream, std::span<const std::uint8_t> file,
                      std::string &error) {
    closeModuleStream(stream);
    int code = 0;
    const char *message = nullptr;
    stream.module =
        openmpt_module_create_from_memory2(file.data(), file.size(), openmpt_log_func_silent,
                                           nullptr, nullptr, nullptr, &code, &message, nullptr);
    if (stream.module == nullptr) {
        // The text is copied into `error` before the library's string is freed.
        error = message != nullptr ? message : openmpt_error_string(code);
        openmpt_free_string(message);
        return false;
    }
    openmpt_free_string(message);
    openmpt_module_set_repeat_count(stream.module, -1); // on and on, as the ROM plays
    // No dither: the same module gives the same samples, however it is read.
    openmpt_module_ctl_set_integer(stream.module, "dither", 0);
    return true;
}

void seekModuleStream(ModuleStream &stream, std::uint8_t position, std::uint8_t row) {
    openmpt_module_set_position_order_row(stream.module, position, row);
    stream.ended = false;
}

std::size_t renderModuleStream(ModuleStream &stream, std::int16_t *out, std::size_t samples) {
    std::size_t done = 0;
    while (!stream.ended && done < samples) {
        const std::size_t count = openmpt_module_read_interleaved_stereo(
            stream.module, vgmSampleRate, samples - done, out + 2 * done);
        // A read may return fewer samples than asked, so only a count of zero means the end.
        stream.ended = count == 0;
        done += count;
    }
    return done;
}

SongPlace modulePlace(ModuleStream &stream) {
    // Negative values become 0, as a plain cast would turn -1 into 255.
    auto byteOf = [](std::int32_t value) {
        return static_cast<std::uint8_t>(value < 0 ? 0 : value);
    };
    return {byteOf(openmpt_module_get_current_order(stream.module)),
            byteOf(openmpt_module_get_current_pattern(stream.module)),
            byteOf(openmpt_module_get_current_row(stream.module))};
}

void closeModuleStream(ModuleStream &stream) {
    if (stream.module != nullptr)
        openmpt_module_destroy(stream.module);
    // Clearing the pointer lets a close be repeated, as the destructor does after an explicit one.
    stream.module = nullptr;
    stream.ended = false;
}

} // namespace warbler
