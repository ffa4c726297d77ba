// Building a reference map from 200 SFF styles written by our own writer (each of four
// parts with drums, bass and two melodic tracks), and applying the map to one of them.
// items_per_second of the build counts styles.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "convert/dispatchers.h"
#include "convert/maker_module.h"
#include "makers/makers.h"
#include "makers/yamaha/sff_test_style.h"
#include "refmap/refmap_apply.h"
#include "refmap/refmap_build.h"
#include "state/refmap_state.h"
#include "support/temp_folder.h"

namespace {

constexpr int kStyles = 200;

// Brings the global state back to a known start. The modules are registered after
// ResetMakerRegistry because loading a style needs them, and the expand factors are set last so
// that no reset can overwrite them.
void Shape() {
    qv::sfftest::ResetSffWriterWorld();
    qv::ResetRefMapState();
    qv::ResetMakerRegistry();
    qv::RegisterMakerModules();
    qv::MaxExpandFactors = {2.5f, 1.5f, 1.5f, 2.0f, 2.0f};
}

// Writes style i: four parts, 64 drum notes, 32 bass notes and two melodic tracks of 32.
std::string WriteStyle(const std::string& folder, int i) {
    // Called for each style, so nothing of the style before it stays in the writer's state and
    // ends up in this file.
    Shape();
    qv::StyleName = "S" + std::to_string(i);
    for (int part = 0; part < 4; ++part) {
        std::vector<qv::sfftest::NoteSpec> drums, bass, chords, pad;
        // Even n gives note 36; odd n gives 39, 41, 43 or 45, for example 38 + 3 = 41 for n = 3.
        // The third value stays within 60 to 119, and i shifts it so that styles differ.
        for (int n = 0; n < 64; ++n) drums.push_back({n * 24, n % 2 == 0 ? 36 : 38 + (n % 8), 60 + (n * 7 + i) % 60, 12});
        for (int n = 0; n < 32; ++n) {
            bass.push_back({n * 48, 36 + n % 12, 70 + (n * 3 + i) % 50, 24});
            chords.push_back({n * 48, 60 + n % 7, 50 + (n * 5 + i) % 60, 40});
            pad.push_back({n * 48, 64 + n % 5, 40 + (n * 11 + i) % 70, 96});
        }
        qv::sfftest::PutNotes(part, 1, drums);
        qv::sfftest::PutNotes(part, 2, bass);
        qv::sfftest::PutNotes(part, 3, chords);
        qv::sfftest::PutNotes(part, 4, pad);
        // The sounds vary with the style: i = 9 gives 33, 9 and 49 for slots 2 to 4. The first
        // entry merely keeps the index at slot - 1, since slot 1 takes the fixed values below.
        const int programs[] = {0, 32 + i % 8, i % 24, 48 + i % 8};
        for (int slot = 1; slot <= 4; ++slot) {
            qv::TrackHeader& h = qv::StyleHeaders(part, slot);
            h.Sound = slot == 1 ? 0 : programs[slot - 1];
            h.BankSelectMsb = slot == 1 ? 127 : 0;
            h.BankSelectLsb = 0;
            h.Volume = static_cast<std::int16_t>(80 + (i + slot) % 40);
            h.Reverb = 40;
        }
    }
    // WriteSffFile leaves the image in SaveBuffer and returns its length in bytes, so the image
    // has to be saved before the next style is written.
    const std::int32_t n = qv::WriteSffFile();
    const std::string path = folder + "/S" + std::to_string(i) + ".STY";
    qv::SaveMemoryToFile(path, n);
    return path;
}

// The folder is declared before the paths and lives as long as they do, so the files exist for as
// long as their names are in use.
struct Styles {
    qv::testing::TempFolder folder;
    std::vector<std::string> paths;
    Styles() {
        for (int i = 0; i < kStyles; ++i) paths.push_back(WriteStyle(folder.Path(), i));
    }
};
// Writes the styles on the first call and keeps them until the program ends, so both benchmarks
// and their repeated runs share one set. That first call changes the global state, which is why
// callers run Shape after it.
const Styles& AllStyles() {
    static const Styles styles;
    return styles;
}

// The build's own steps: every style loaded by the destination's loader and measured, then
// the events condensed into the map.
void BuildMap(const std::vector<std::string>& paths) {
    // Stays set during the loads, where ReferenceFileToLoad names the style to read, and is
    // cleared again once the map is condensed.
    qv::ReferenceLoad = true;
    // The counter and the list go back to empty together; otherwise a second build would carry on
    // from the events of the first.
    qv::ReferenceMapWindow.mRefCounter = 0;
    qv::RefEvents.clear();
    for (const std::string& path : paths) {
        qv::ReferenceFileToLoad = path;
        // A style that fails to load is passed over and adds no events.
        if (qv::LoadStyle()) qv::GetRefEvents();
    }
    qv::ReferenceMapWindow.mElementCounter = qv::AnalyzeStyleData(qv::RefMapElements, qv::ReferenceMapWindow.mRefCounter);
    qv::ReferenceLoad = false;
    qv::ReferenceMapWindow.mCurrentMapName = "bench";
}

void BM_BuildMapFrom200Styles(benchmark::State& state) {
    const Styles& styles = AllStyles();
    Shape();
    std::int64_t events = 0;
    for (auto _ : state) {
        BuildMap(styles.paths);
        events = qv::ReferenceMapWindow.mRefCounter;
        benchmark::DoNotOptimize(qv::RefMapElements.data());
    }
    state.counters["elements"] = qv::ReferenceMapWindow.mElementCounter;
    state.counters["events"] = static_cast<double>(events);
    state.SetItemsProcessed(state.iterations() * kStyles);
}
BENCHMARK(BM_BuildMapFrom200Styles)->Unit(benchmark::kMillisecond);

void BM_ApplyMapToOneStyle(benchmark::State& state) {
    const Styles& styles = AllStyles();
    Shape();
    BuildMap(styles.paths);
    qv::ReferenceFileToLoad = styles.paths[7];
    qv::ReferenceLoad = true;
    qv::LoadStyle();
    qv::ReferenceLoad = false;
    // Copies of the style as loaded, taken before the map first touches it.
    const qv::EventList events = qv::StyleEvents;
    const qv::HeaderTable headers = qv::StyleHeaders;
    for (auto _ : state) {
        qv::ApplyReferenceMap();
        // Applying the map changes the loaded style, so it is put back for the next iteration;
        // otherwise the map would be applied to its own result. The copying is kept out of the
        // timing.
        state.PauseTiming();
        qv::StyleEvents = events;
        qv::StyleHeaders = headers;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyMapToOneStyle)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
