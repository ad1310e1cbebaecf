/*
 * Plays a module through libopenmpt and mutes its channels to match the PSG channels that are
 * heard. The wanted mix, made of the noise sources and the audible bits, is kept in the stream
 * apart from the loaded module, so it can be set before opening and lasts from one module to the
 * next. Opening, seeking, changing the mix and rendering all end up in applyMix, which compares
 * the wanted mutes with those last set in the library. A stream has no lock of its own, so its
 * calls must not overlap.
 */
#include "audio/module_stream.h"

#include <algorithm>

#include <libopenmpt/libopenmpt.h>
#include <libopenmpt/libopenmpt_ext.h>

#include "core/pattern.h"
#include "core/song_layout.h"
#include "core/vgm.h"

namespace warbler {

namespace {

constexpr std::size_t moduleChannels = 4;
constexpr std::size_t mixStepSamples = 32;

// Bit c set: module channel c is silent in a pattern with noise channel source `source`.
std::uint8_t mutedIn(std::uint8_t source, std::uint8_t audible) {
    // With source 1 and audible 0x07 the noise channel is off, and it plays module channel 1, so
    // the result is 0x02. With audible 0x0D tone channel 1 is off, and it plays module channel 3,
    // so the result is 0x08.
    std::uint8_t muted = 0;
    for (std::size_t k = 0; k < psgChannels; ++k)
        if ((audible >> k & 1) == 0)
            muted = static_cast<std::uint8_t>(muted | 1u << sourceChannel(k, source));
    return muted;
}

std::uint8_t mutedNow(ModuleStream &stream) {
    const std::int32_t pattern = openmpt_module_get_current_pattern(stream.module);
    // A pattern number outside the table, negative ones included, is treated as unmoved instead of
    // being used as an index.
    const std::uint8_t source = pattern >= 0 && static_cast<std::size_t>(pattern) < patternSlots
                                    ? stream.noiseSources[static_cast<std::size_t>(pattern)]
                                    : std::uint8_t{noiseChannel};
    return mutedIn(source, stream.audible);
}

// Sets the library's channel mutes to what the pattern playing asks for.
void applyMix(ModuleStream &stream) {
    const std::uint8_t muted = mutedNow(stream);
    // Rendering comes here before each step, so the usual case of no change ends without a call
    // that sets anything.
    if (muted == stream.mutedChannels)
        return;
    openmpt_module_ext_interface_interactive interactive{};
    // A result of 0 means the library lacks this interface. mutedChannels then keeps its old
    // value, so the next call tries again.
    if (openmpt_module_ext_get_interface(stream.extended, LIBOPENMPT_EXT_C_INTERFACE_INTERACTIVE,
                                         &interactive, sizeof interactive) == 0)
        return;
    for (std::size_t c = 0; c < moduleChannels; ++c)
        interactive.set_channel_mute_status(stream.extended, static_cast<std::int32_t>(c),
                                            muted >> c & 1);
    stream.mutedChannels = muted;
}

} // namespace

NoiseSources unmovedNoiseSources() {
    NoiseSources sources;
    sources.fill(static_cast<std::uint8_t>(noiseChannel));
    return sources;
}

NoiseSources noiseSourcesOf(const OptionSet &options) {
    NoiseSources sources;
    for (std::size_t p = 0; p < patternSlots; ++p)
        sources[p] = effectiveNoiseChannelSource(options, p);
    return sources;
}

ModuleStream::~ModuleStream() {
    closeModuleStream(*this);
}

bool openModuleStream(ModuleStream &stream, std::span<const std::uint8_t> file,
                      std::string &error) {
    closeModuleStream(stream);
    int code = 0;
    const char *message = nullptr;
    stream.extended =
        openmpt_module_ext_create_from_memory(file.data(), file.size(), openmpt_log_func_silent,
                                              nullptr, nullptr, nullptr, &code, &message, nullptr);
    if (stream.extended == nullptr) {
        error = message != nullptr ? message : openmpt_error_string(code);
        openmpt_free_string(message);
        return false;
    }
    openmpt_free_string(message);
    // This handle belongs to the extended one and goes with it, which is why closing destroys the
    // extended handle alone.
    stream.module = openmpt_module_ext_get_module(stream.extended);
    openmpt_module_set_repeat_count(stream.module, -1); // on and on, as the ROM plays
    // No dither: the same module gives the same samples, however it is read.
    openmpt_module_ctl_set_integer(stream.module, "dither", 0);
    // A fresh module has no channel muted. The record must say so before applyMix, which would
    // otherwise skip mutes that matched the module before.
    stream.mutedChannels = 0;
    applyMix(stream);
    return true;
}

void seekModuleStream(ModuleStream &stream, std::uint8_t position, std::uint8_t row) {
    openmpt_module_set_position_order_row(stream.module, position, row);
    // Rendering does nothing while `ended` is set, so a seek has to clear it for the sound to go
    // on.
    stream.ended = false;
    applyMix(stream);
}

void setModuleMix(ModuleStream &stream, const NoiseSources &noiseSources, std::uint8_t audible) {
    stream.noiseSources = noiseSources;
    stream.audible = audible;
    const std::uint8_t first = mutedIn(noiseSources[0], audible);
    // Compares the resulting mutes, not the sources: with all PSG channels audible nothing is
    // muted under any source, so rendering can take the full length at once.
    stream.mixFollowsPatterns =
        std::any_of(noiseSources.begin(), noiseSources.end(),
                    [&](std::uint8_t source) { return mutedIn(source, audible) != first; });
    if (stream.extended != nullptr)
        applyMix(stream);
}

std::size_t renderModuleStream(ModuleStream &stream, std::int16_t *out, std::size_t samples) {
    std::size_t done = 0;
    while (!stream.ended && done < samples) {
        // A pattern that begins inside a step gets its mutes at the next one. A request of 1000
        // samples is split into 31 steps of 32 and one of 8.
        const std::size_t step =
            stream.mixFollowsPatterns ? std::min(mixStepSamples, samples - done) : samples - done;
        applyMix(stream);
        const std::size_t count = openmpt_module_read_interleaved_stereo(
            stream.module, vgmSampleRate, step, out + 2 * done);
        // Only an empty read counts as the end; a short one just leads to another pass for the
        // rest.
        stream.ended = count == 0;
        done += count;
    }
    return done;
}

SongPlace modulePlace(ModuleStream &stream) {
    // The library gives a negative number where it has no place to report, which becomes 0 here.
    auto byteOf = [](std::int32_t value) {
        return static_cast<std::uint8_t>(value < 0 ? 0 : value);
    };
    return {byteOf(openmpt_module_get_current_order(stream.module)),
            byteOf(openmpt_module_get_current_pattern(stream.module)),
            byteOf(openmpt_module_get_current_row(stream.module))};
}

// Works on an empty stream as well, so opening and the destructor call it without a test. The
// noise sources and audible bits stay for the next module.
void closeModuleStream(ModuleStream &stream) {
    if (stream.extended != nullptr)
        openmpt_module_ext_destroy(stream.extended);
    stream.extended = nullptr;
    stream.module = nullptr;
    stream.ended = false;
    stream.mutedChannels = 0;
}

} // namespace warbler
