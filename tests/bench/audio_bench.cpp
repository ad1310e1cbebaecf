// The cost of sound: the playback work per second of sound (replay rules, libgme, buffer
// hand-over), the WAV render speed, and the time from a key to the first sound and from a
// stop to the silence.
//   warbler-audio-bench    the Google Benchmark run; its counters hold the goals' figures
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

#include "app/preview_output.h"
#include "audio/memory_output.h"
#include "audio/module_stream.h"
#include "audio/song_block.h"
#include "bench_module.h"

namespace warbler {
namespace {

using Clock = std::chrono::steady_clock;

const char *demoName = WARBLER_SOURCE_ROOT "/examples/demo.mod";
const char *largeName = "/tmp/warbler-audio-bench.mod";

struct LoadedSong {
    Module module;
    PlaybackSong song;
};

LoadedSong load(const char *name) {
    LoadedSong loaded;
    OptionSet options;
    resetOptions(options);
    loadModule(name, loaded.module, options);
    readPlaybackSong(loaded.module, options, ntscTiming, loaded.song);
    return loaded;
}

// The output a real one would be, but for handing over: the samples are copied away.
struct NullOutput {
    std::vector<std::int16_t> last = std::vector<std::int16_t>(2 * playbackBufferSamples);
};
bool writeNull(void *context, const std::int16_t *values, std::size_t samples, std::string &) {
    auto &out = *static_cast<NullOutput *>(context);
    std::memcpy(out.last.data(), values, 2 * samples * sizeof(std::int16_t));
    return true;
}

// One second of sound, buffer by buffer, as the audio thread makes it while playing.
void BM_PlaybackWorkPerSecondOfSound(benchmark::State &state) {
    const LoadedSong demo = load(demoName);
    PsgStream stream;
    std::string error;
    startPsgStream(stream, demo.song.block, demo.song.stereo, ntscTiming, 0, 0, error);
    NullOutput out;
    std::vector<std::int16_t> buffer(2 * playbackBufferSamples);
    constexpr std::size_t buffersPerSecond = 44100 / playbackBufferSamples + 1;
    for (auto _ : state) {
        for (std::size_t b = 0; b < buffersPerSecond; ++b) {
            renderPsgStream(stream, buffer.data(), playbackBufferSamples);
            std::string reason;
            writeNull(&out, buffer.data(), playbackBufferSamples, reason);
        }
        benchmark::DoNotOptimize(out.last.data());
    }
    // Seconds of work per second of sound, as a share of one core.
    state.counters["core_percent"] = benchmark::Counter(
        static_cast<double>(buffersPerSecond * playbackBufferSamples) / 44100 / 100,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlaybackWorkPerSecondOfSound)->Unit(benchmark::kMicrosecond);

// One second of the original, buffer by buffer: with every channel heard, and with tone 1
// muted while the noise channel's source moves from pattern to pattern (the mix then set
// every 32 samples).
void BM_OriginalPerSecondOfSound(benchmark::State &state) {
    const LoadedSong demo = load(demoName);
    ModuleStream stream;
    std::string error;
    if (state.range(0) != 0) {
        NoiseSources sources = unmovedNoiseSources();
        for (std::size_t p = 0; p < sources.size(); p += 2)
            sources[p] = 0;
        setModuleMix(stream, sources, 0x0E);
    }
    openModuleStream(stream, demo.song.moduleFile, error);
    std::vector<std::int16_t> buffer(2 * playbackBufferSamples);
    constexpr std::size_t buffersPerSecond = 44100 / playbackBufferSamples + 1;
    for (auto _ : state) {
        for (std::size_t b = 0; b < buffersPerSecond; ++b)
            renderModuleStream(stream, buffer.data(), playbackBufferSamples);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["core_percent"] = benchmark::Counter(
        static_cast<double>(buffersPerSecond * playbackBufferSamples) / 44100 / 100,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OriginalPerSecondOfSound)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Starting the PSG version: the first segment of commands made and opened.
void BM_StartPsgStream(benchmark::State &state, const char *name) {
    const LoadedSong loaded = load(name);
    PsgStream stream;
    for (auto _ : state) {
        std::string error;
        startPsgStream(stream, loaded.song.block, loaded.song.stereo, ntscTiming, 0, 0, error);
        std::int16_t first[2];
        renderPsgStream(stream, first, 1);
        benchmark::DoNotOptimize(first[0]);
    }
}
BENCHMARK_CAPTURE(BM_StartPsgStream, demo, demoName)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StartPsgStream, large, largeName)->Unit(benchmark::kMicrosecond);

// The demo once through as a WAV file, written to nowhere.
void BM_WavRender(benchmark::State &state) {
    const LoadedSong demo = load(demoName);
    const SongPass pass = previewPass(demo.module, demo.song, ntscTiming, 0);
    const std::uint64_t samples = samplesBeforeFrame(pass.frames);
    ByteFile sink;
    createWrite(sink, "/dev/null");
    for (auto _ : state) {
        std::string error;
        benchmark::DoNotOptimize(writeWav(sink, pass.vgm, samples, error));
    }
    closeFile(sink);
    state.counters["times_real_time"] = benchmark::Counter(
        static_cast<double>(samples) / 44100, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WavRender)->Unit(benchmark::kMillisecond);

// From the request to the first buffer with sound handed to the output, and from a stop
// to the output told to drop what it holds; the output plays in real time.
void BM_KeyToSound(benchmark::State &state) {
    LoadedSong demo = load(demoName);
    MemoryOutput out;
    Playback playback;
    openPlayback(playback, memoryOutput(out));
    double stopSeconds = 0;
    for (auto _ : state) {
        clearMemoryOutput(out);
        const Clock::time_point asked = Clock::now();
        startPlayback(playback, demo.song, 0, 0);
        Clock::time_point sounded;
        {
            std::unique_lock guard(out.lock);
            out.changed.wait(guard, [&] { return out.heardSound; });
            sounded = out.firstSoundAt;
        }
        state.SetIterationTime(std::chrono::duration<double>(sounded - asked).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        const Clock::time_point stopAsked = Clock::now();
        stopPlayback(playback);
        std::unique_lock guard(out.lock);
        out.changed.wait(guard, [&] { return out.flushes > 0; });
        stopSeconds =
            std::max(stopSeconds, std::chrono::duration<double>(Clock::now() - stopAsked).count());
    }
    state.counters["worst_stop_ms"] = 1000 * stopSeconds;
}
BENCHMARK(BM_KeyToSound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace warbler

int main(int argc, char **argv) {
    const std::vector<std::uint8_t> bytes = warbler::modbuild::build(warbler::bench::largeSong());
    std::ofstream(warbler::largeName, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
