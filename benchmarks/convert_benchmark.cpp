// A Yamaha style of the shared test data (QV_TESTDATA_DIR) converted into each destination
// model, saved by the destination's writer and loaded back by its reader, as the round-trip
// test drives the program. One benchmark per destination (and part layout); the start of
// the program and the reading of the source are outside the timing. The median_* counters
// give the median over the styles of convert, save, reload and the three together, each
// style's fastest run, in milliseconds.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "convert/style_roads.h"
#include "support/temp_folder.h"

namespace {

using namespace qv;
using namespace qv::roads;

constexpr std::uint8_t kYamahaModel = 33;

std::vector<SourceFile> YamahaStyles() {
    std::vector<SourceFile> files = SourceFiles();
    std::erase_if(files, [](const SourceFile& f) {
        return f.model != kYamahaModel || f.path.parent_path().filename() != "yamaha";
    });
    return files;
}

double MedianMs(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end());
    return samples[samples.size() / 2] * 1000.0;
}

struct Road {
    std::uint8_t destination;
    const LayoutSetting* layout;
};

void RunRoad(benchmark::State& state, Road road, const std::vector<SourceFile>* styles, const std::string* folder) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    std::vector<std::array<double, 4>> best(styles->size(), {1e9, 1e9, 1e9, 1e9});
    std::vector<bool> done(styles->size(), false);
    int saves = 0;
    int failures = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < styles->size(); ++i) {
            state.PauseTiming();
            StartProgram(road.destination, road.layout);
            AutoVari = kFalse;
            const bool read = LoadSource((*styles)[i]);
            // A folder of its own for every run: the two layouts of a model share its number.
            const std::string saveFolder = *folder + "/S" + std::to_string(road.destination) +
                                           (road.layout != nullptr ? std::string("_") + road.layout->value : std::string()) +
                                           "_" + std::to_string(saves++);
            state.ResumeTiming();
            if (!read) {
                ++failures;
                continue;
            }
            const auto t0 = Clock::now();
            const bool converted = ConvertStyle(SourceModel, DestinationModel);
            const auto t1 = Clock::now();
            const SaveOutcome outcome = converted ? SaveConverted(road.destination, saveFolder, "C" + std::to_string(saves))
                                                  : SaveOutcome{};
            const auto t2 = Clock::now();
            std::string said;
            const bool loaded = outcome.result == SaveResult::Saved && LoadSaved(road.destination, CurrentFileName, said);
            const auto t3 = Clock::now();
            if (!loaded) {
                ++failures;
                continue;
            }
            done[i] = true;
            const std::array<double, 4> step = {seconds(t0, t1), seconds(t1, t2), seconds(t2, t3), seconds(t0, t3)};
            for (std::size_t k = 0; k < 4; ++k) best[i][k] = std::min(best[i][k], step[k]);
        }
    }
    const char* names[] = {"convert_ms", "save_ms", "reload_ms", "style_ms"};
    for (std::size_t k = 0; k < 4; ++k) {
        std::vector<double> samples;
        for (std::size_t i = 0; i < best.size(); ++i)
            if (done[i]) samples.push_back(best[i][k]);
        state.counters[std::string("median_") + names[k]] = MedianMs(samples);
    }
    state.counters["styles"] = static_cast<double>(std::count(done.begin(), done.end(), true));
    state.counters["failed_runs"] = failures;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Settings, the error log and the saved styles go to a scratch folder.
    static qv::testing::TempFolder folder;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) setenv(name, folder.Path().c_str(), 1);
    setenv("QV_DATA_DIR", DataFolder().c_str(), 1);

    RegisterMakerModules();
    InitModelNames();
    static const std::vector<SourceFile> styles = YamahaStyles();
    if (styles.empty()) {
        std::fprintf(stderr, "no Yamaha style in %s\n", TestDataFolder().string().c_str());
        return 1;
    }
    static const std::string saves = folder.File("saves");
    for (const std::uint8_t destination : DestinationModels()) {
        if (NotYet(MakerStep::ConvertInto, destination)) continue;
        std::vector<const LayoutSetting*> layouts;
        for (const LayoutSetting& l : kLayouts)
            if (l.maker == MakerOf(destination)) layouts.push_back(&l);
        if (layouts.empty()) layouts.push_back(nullptr);
        for (const LayoutSetting* layout : layouts) {
            std::string name = "ConvertSaveReload/" + std::to_string(destination) + "_" + ModelNames[destination];
            if (layout != nullptr) name += std::string("/") + layout->value;
            std::replace(name.begin(), name.end(), ' ', '_');
            benchmark::RegisterBenchmark(name.c_str(), RunRoad, Road{destination, layout}, &styles, &saves)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
