// The analysis behind the suggested settings and the module report, on the benchmark module
// held in memory (the goal: under 20 ms).
#include <benchmark/benchmark.h>

#include "bench_module.h"
#include "core/report.h"

namespace warbler {
namespace {

// Times the making of suggested settings and of the report lines for one large module. The
// constructor builds the module's bytes, passes them through a temporary file because the loader
// takes a name, and removes the file again, all before the timed loops begin. The options are
// reset before the load, which is handed them too.
struct BenchModule {
    std::vector<std::uint8_t> bytes = modbuild::build(bench::largeSong());
    Module module;
    OptionSet options;
    BenchModule() {
        resetOptions(options);
        const char *name = "/tmp/warbler-bench-analysis.mod";
        std::FILE *out = std::fopen(name, "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        loadModule(name, module, options);
        std::remove(name);
    }
};

void BM_SuggestSettings(benchmark::State &state) {
    const BenchModule m;
    for (auto _ : state) {
        // The module data is made anew inside the loop, so its cost counts towards the
        // suggestions.
        const ModuleData data = moduleData(m.module, m.bytes);
        benchmark::DoNotOptimize(suggestSettings(m.module, data, m.options));
    }
}
BENCHMARK(BM_SuggestSettings)->Unit(benchmark::kMillisecond);

void BM_InfoLines(benchmark::State &state) {
    const BenchModule m;
    const ModuleData data = moduleData(m.module, m.bytes);
    const Suggestions s = suggestSettings(m.module, data, m.options);
    for (auto _ : state)
        benchmark::DoNotOptimize(infoLines(m.module, data, m.options, s));
}
BENCHMARK(BM_InfoLines)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace warbler
