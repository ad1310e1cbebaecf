// Loading and converting the 128-pattern benchmark module, in process.
//   warbler-bench                       the Google Benchmark run
//   warbler-bench --write-module FILE   writes the benchmark module (for tools/bench-convert)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "bench_module.h"
#include "core/conversion.h"
#include "core/module.h"
#include "options/options.h"
#include "util/files.h"

namespace warbler {
namespace {

// Times loading a module from disk, alone and followed by a full conversion to a text file. Both
// benchmarks open the module by this name, so main writes it before running them. With
// --write-module, main only writes the module to the given file and ends.
const char *moduleName = "/tmp/warbler-bench.mod";

void writeModule(const char *name) {
    const std::vector<std::uint8_t> bytes = modbuild::build(bench::largeSong());
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

void BM_LoadModule(benchmark::State &state) {
    Module module;
    OptionSet options;
    for (auto _ : state) {
        // Each pass starts from reset options, so nothing a load may leave in them reaches the
        // next pass.
        resetOptions(options);
        benchmark::DoNotOptimize(loadModule(moduleName, module, options));
    }
}
BENCHMARK(BM_LoadModule);

void BM_LoadAndConvert(benchmark::State &state) {
    Module module;
    OptionSet options;
    for (auto _ : state) {
        resetOptions(options);
        loadModule(moduleName, module, options);
        TextFile asmFile;
        // The text goes to a real file, so opening and closing it are part of the measured time.
        createText(asmFile, "/tmp/warbler-bench.ASM");
        ByteFile file;
        openRead(file, moduleName);
        TextSink out = fileSink(asmFile);
        benchmark::DoNotOptimize(runConversion(out, file, module, options, {2026, 1, 1}, {}));
        // Both files are opened anew in each pass, so they have to be closed before the pass ends.
        closeConversionFiles(asmFile, file);
    }
}
BENCHMARK(BM_LoadAndConvert);

} // namespace
} // namespace warbler

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-module") == 0) {
        warbler::writeModule(argv[2]);
        return 0;
    }
    warbler::writeModule(warbler::moduleName);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
