// Song headers and events taken from untrusted bytes (as a song-to-style project stores
// them), then every song operation run over them: nothing may crash, hang or write outside
// the arrays, whatever the headers claim.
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
    // Refusals are logged, a few hundred lines an input: the log of this run is a link to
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

    CheckSongStructure();
    EventList two(2);
    SetEvent(two, 0, 0, 0x90, 60, 100, 0, 10);
    SetEndMarker(two, 1, 0);
    for (int track = 0; track < SongTrackCount; ++track) {
        const auto t = static_cast<std::uint8_t>(track);
        const TrackHeader h = SongHeaders(track);
        GetTrackEndTime(SongData, 0, track, track);
        CleanTrackNotes(SongData, 0, t, track % 2 ? kTrue : kFalse);
        ShiftSongEvents(h.FirstEvent, h.EventCount % 7 - 3);
        CopySongTrack(t, static_cast<std::uint8_t>((track + 1) % SongTrackCount));
        SortEventsByTime(SongEvents, h.FirstEvent, h.EventCount);
        if (track % 3 == 0) ClearSongTrack(t);
        if (track % 5 == 0) PutSongTrack(two, 2, t);
    }
    GetTrackEndTime(SongData, 0);
    ClearSongData();
    CheckSongStructure();
    return 0;
}
