// Song headers and events taken from untrusted bytes (as a song-to-style project stores
// them), then song operations run over them: nothing may crash, hang or write outside the
// arrays, whatever the headers claim.
//
// The input: kOperations pairs of bytes (what to do, on which song track), then up to 48
// headers of 52 bytes, then up to 4096 events of 12 bytes. The input chooses the operations
// and their order, so that each run does what its input asks and no more; the emptying and
// the structure check close every run.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <span>

#include "common/fake_platform.h"
#include "frame/frame_state.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qv;
    // Refusals are logged, many lines an input: the log of this run is a link to
    // /dev/null in a scratch folder, so that its lines are written but not kept.
    static const bool logFolder = [] {
        std::error_code ec;
        std::filesystem::create_directories("/tmp/qv_buffers_fuzz/quintvrd", ec);
        std::filesystem::remove("/tmp/qv_buffers_fuzz/quintvrd/errors.txt", ec);
        std::filesystem::create_symlink("/dev/null", "/tmp/qv_buffers_fuzz/quintvrd/errors.txt", ec);
        return setenv("XDG_DATA_HOME", "/tmp/qv_buffers_fuzz", 1) == 0;
    }();
    (void)logFolder;
    ResetFrameState();
    ResetFakePlatform();
    AppPath = "/nonexistent/quintvrd-fuzz";
    // Only the song buffer is written here: its table goes back to the emptied one the
    // start leaves, and its events are replaced by the input's below. The other buffers,
    // reset once, stay as they are.
    static const HeaderTable emptiedSongHeaders = [] {
        ResetModelState();
        return SongHeaders;
    }();
    SongHeaders = emptiedSongHeaders;

    std::span<const std::uint8_t> bytes(data, size);
    constexpr std::size_t kOperations = 24;
    const std::span<const std::uint8_t> operations = bytes.first(std::min(bytes.size(), 2 * kOperations));
    bytes = bytes.subspan(operations.size());
    for (int track = 0; track < SongTrackCount; ++track) {
        if (bytes.size() < kTrackHeaderBytes) break;
        TrackHeaderFromBytes(bytes, SongHeaders(track));
        bytes = bytes.subspan(kTrackHeaderBytes);
    }
    // The input's events, read into a list whose room stays from input to input.
    static EventList events;
    events.clear();
    while (bytes.size() >= kMidiEventBytes && events.size() < 4096) {
        MidiEvent e{};
        MidiEventFromBytes(bytes, e);
        events.push_back(e);
        bytes = bytes.subspan(kMidiEventBytes);
    }
    SongEvents = events;

    EventList two(2);
    SetEvent(two, 0, 0, 0x90, 60, 100, 0, 10);
    SetEndMarker(two, 1, 0);
    for (std::size_t i = 0; i + 1 < operations.size(); i += 2) {
        const std::uint8_t what = operations[i];
        const auto t = static_cast<std::uint8_t>(operations[i + 1] % SongTrackCount);
        const TrackHeader h = SongHeaders(t);
        const int high = what >> 4;   // the operation's own argument
        switch (what % 10) {
            case 0: GetTrackEndTime(SongData, 0, t, t + high % 3); break;
            case 1: CleanTrackNotes(SongData, 0, t, high % 2 ? kTrue : kFalse); break;
            case 2: ShiftSongEvents(h.FirstEvent, high - 8); break;
            case 3: CopySongTrack(t, static_cast<std::uint8_t>((t + 1 + high) % SongTrackCount)); break;
            case 4: SortEventsByTime(SongEvents, h.FirstEvent, h.EventCount); break;
            case 5: ClearSongTrack(t); break;
            case 6: PutSongTrack(two, 2, t); break;
            case 7: CheckSongStructure(); break;
            case 8: GetTrackEndTime(SongData, 0); break;
            default: break;   // no operation
        }
    }
    ClearSongData();
    CheckSongStructure();
    return 0;
}
