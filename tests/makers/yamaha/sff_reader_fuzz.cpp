// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is read twice from memory: as the source of a conversion and as the
// destination style, then the play-window queries and the play transposition run on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <system_error>
#include <vector>

#include "common/fake_platform.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "frame/frame_state.h"
#include "frame/model_names.h"
#include "makers/yamaha/yamaha.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_channels.h"
#include "model/track_ops.h"

namespace {

void ResetWorld() {
    qv::ResetFrameState();
    qv::ResetFakePlatform();
    qv::ResetModelState();
    qv::ResetConvertState();
    qv::ResetSmfReaderState();
    qv::ResetFileIoState();
    qv::ResetTrackRoleChannels();
    qv::ResetYamahaState();
    qv::InitModelNames();
    qv::ImpTrackStride = 10;
}

void TakeImage(const std::uint8_t* data, std::size_t size) {
    qv::FileBuffer.assign(data, data + size);
    qv::FileBuffer.resize(size + qv::kFileGuardBytes, 0);
    qv::FileSize = static_cast<std::int32_t>(size);
    qv::CurrentFileName = "/fuzz/FUZZ.STY";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Log lines of damaged inputs go to a scratch folder, not to the user's log.
    // The log itself is a link to /dev/null: its lines are written, not kept (a long run would
    // fill the disk).
    static const bool logFolder = [] {
        std::error_code ec;
        std::filesystem::create_directories("/tmp/qv_sff_reader_fuzz/quintvrd", ec);
        std::filesystem::remove("/tmp/qv_sff_reader_fuzz/quintvrd/errors.txt", ec);
        std::filesystem::create_symlink("/dev/null", "/tmp/qv_sff_reader_fuzz/quintvrd/errors.txt", ec);
        return setenv("XDG_DATA_HOME", "/tmp/qv_sff_reader_fuzz", 0) == 0;
    }();
    (void)logFolder;
    if (size > (1u << 20)) return 0;
    // Every input starts from the reset world: the first here, the others where the input
    // before them ended. An input that leaves the world as it found it also holds no more
    // heap blocks at its end than at its start, so the fuzzer has no cause to run it again
    // for a leak check.
    static const bool firstReset = [] { ResetWorld(); return true; }();
    (void)firstReset;

    TakeImage(data, size);
    qv::SourceModel = 33;
    qv::DestinationModel = 5;
    qv::ImportSffFromFileBuffer(33, qv::CurrentFileName);

    ResetWorld();
    TakeImage(data, size);
    qv::SourceModel = qv::DestinationModel = 33;
    qv::SffDeviceModel = (size & 1) != 0 ? "TYROS" : "PSR-9000";
    qv::SoundList = {"  0 112   0 Grand", " 25   0 127 Kit"};
    qv::DestHas4Variations = (size & 2) != 0;
    qv::LoadSffFromFileBuffer(qv::CurrentFileName);
    for (std::uint8_t part = 0; part < qv::DestinationPartCount; ++part)
        for (std::uint8_t box = 0; box < 16; ++box) qv::IsSffTrackAudible(part, box % 3, box, box % 12);
    // One rendered style track through the play transposition.
    const qv::TrackHeader& h = qv::StyleHeaders(0, 10);
    qv::EventList track;
    for (std::int32_t i = 0; i + 1 < h.EventCount && i < 4096; ++i)
        track.push_back(qv::StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)]);
    qv::SetEndMarker(track, static_cast<std::int32_t>(track.size()), 0);
    if (qv::PutTmpTrack(track, static_cast<std::int32_t>(track.size()), 0, 0, 0))
        qv::ApplyCasmToPlayPart(0, 0, static_cast<std::uint8_t>(size % 3), 10, static_cast<std::uint8_t>(size % 12));
    ResetWorld();
    return 0;
}
