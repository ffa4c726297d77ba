// Loading a Yamaha style as the destination, saving it and loading the save again, for the
// styles of the shared test data (QV_TESTDATA_DIR, else ../shared/testdata beside the
// project). items_per_second counts styles: 1000 / it gives the mean milliseconds a style;
// the median_* counters give the median over the styles of load, save, reload and the three
// together, each style's fastest run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "convert/format_detection.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/track_channels.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The project folder: the test sources' parent (a build through ccache may see __FILE__
// relative to the build folder, which names no folder from where the program runs).
const std::filesystem::path kProject = std::filesystem::path(QV_TEST_SOURCE_DIR).parent_path();

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ResetWorld() {
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::ResetConvertState();
    qv::ResetSmfReaderState();
    qv::ResetFileIoState();
    qv::ResetTrackRoleChannels();
    qv::ResetYamahaState();
    qv::ResetSffWriterState();
    qv::InitModelNames();
    qv::SffDeviceModel = "PSR-9000";
    qv::ParseYamahaRomSoundList(ReadAll(kProject / "data" / "init_ya" / "PSR_9000.snd"));
    qv::SourceModel = qv::DestinationModel = qv::kSffModel;
}

// The styles' folder: a load looks at the folder its file is in.
std::filesystem::path StyleFolder() {
    const char* env = std::getenv("QV_TESTDATA_DIR");
    return (env != nullptr && *env ? std::filesystem::path(env) : kProject.parent_path() / "shared" / "testdata") / "yamaha";
}

bool Load(const Bytes& image) {
    qv::FileBuffer = image;
    qv::FileBuffer.resize(image.size() + qv::kFileGuardBytes, 0);
    qv::FileSize = static_cast<std::int32_t>(image.size());
    qv::CurrentFileName = (StyleFolder() / "BENCH.STY").string();
    return qv::LoadSffFromFileBuffer(qv::CurrentFileName) != 0;
}

std::vector<Bytes> TestStyles() {
    const std::filesystem::path folder = StyleFolder();
    std::vector<Bytes> styles;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        Bytes bytes = ReadAll(entry.path());
        Bytes head(1024, 0);
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), head.size()), head.begin());
        if (qv::DetectFileFormat(head) == qv::kSffModel) styles.push_back(std::move(bytes));
    }
    return styles;
}

// The median over the styles of each step's time, in milliseconds.
double MedianMs(std::vector<double>& samples) {
    if (samples.empty()) return 0;
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2), samples.end());
    return samples[samples.size() / 2] * 1000.0;
}

void BM_SffLoadSaveReload(benchmark::State& state) {
    ResetWorld();
    const std::vector<Bytes> styles = TestStyles();
    if (styles.empty()) {
        state.SkipWithError("no styles in the test data");
        return;
    }
    // Per style and step, the fastest of the iterations: the machine's other work is noise.
    std::vector<std::array<double, 4>> best(styles.size(), {1e9, 1e9, 1e9, 1e9});
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    for (auto _ : state) {
        for (std::size_t i = 0; i < styles.size(); ++i) {
            const auto t0 = Clock::now();
            Load(styles[i]);
            const auto t1 = Clock::now();
            const std::int32_t n = qv::WriteSffFile();
            const Bytes saved(qv::SaveBuffer.begin(), qv::SaveBuffer.begin() + n);
            const auto t2 = Clock::now();
            benchmark::DoNotOptimize(Load(saved));
            const auto t3 = Clock::now();
            const std::array<double, 4> step = {seconds(t0, t1), seconds(t1, t2), seconds(t2, t3), seconds(t0, t3)};
            for (std::size_t k = 0; k < 4; ++k) best[i][k] = std::min(best[i][k], step[k]);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(styles.size()));
    const char* names[] = {"load_ms", "save_ms", "reload_ms", "style_ms"};
    for (std::size_t k = 0; k < 4; ++k) {
        std::vector<double> samples;
        for (const auto& b : best) samples.push_back(b[k]);
        state.counters[std::string("median_") + names[k]] = MedianMs(samples);
    }
}
BENCHMARK(BM_SffLoadSaveReload)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
