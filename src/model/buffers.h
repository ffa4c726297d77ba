// The four event buffers: each is a growable array of events holding its tracks back to
// back, plus a table of track headers addressed (part, slot). Layout rule: the blocks lie
// in header order (part by part, slot by slot) from index 0 without gaps, and each block
// ends with exactly one end-of-track marker.
#pragma once

#include <cassert>
#include <cstdint>
#include <vector>

#include "model/records.h"

namespace qv {

using EventList = std::vector<MidiEvent>;

// Which of the four buffers a buffer is: decides the slot stride, the song rule (the part
// argument is not consulted) and the texts of its messages.
enum class BufferKind : std::uint8_t { Style, Imp, Tmp, Song };

// A table of track headers with parts 0..LastPart() and slots 0..LastSlot(). Part and
// slot numbers are bytes, so a table has at most 256 of each.
class HeaderTable {
public:
    // Creates the table anew, every field of every header zero. A negative bound makes
    // the table empty; bounds above 255 are cut to 255.
    void Dim(int lastPart, int lastSlot);
    // Re-dimensions, keeping the headers whose place exists in both shapes; new ones are zero.
    void ReDimPreserve(int lastPart, int lastSlot);

    int LastPart() const { return parts_ - 1; }
    int LastSlot() const { return slots_ - 1; }
    int PartCount() const { return parts_; }
    int SlotCount() const { return slots_; }
    std::size_t Size() const { return headers_.size(); }
    bool Contains(int part, int slot) const {
        return part >= 0 && part < parts_ && slot >= 0 && slot < slots_;
    }

    // The header (part, slot); the caller keeps within the table (Contains tells).
    TrackHeader& operator()(int part, int slot) {
        assert(Contains(part, slot));
        return headers_[Index(part, slot)];
    }
    const TrackHeader& operator()(int part, int slot) const {
        assert(Contains(part, slot));
        return headers_[Index(part, slot)];
    }
    // A table of one part (the song table) addressed by slot alone.
    TrackHeader& operator()(int slot) { return (*this)(0, slot); }
    const TrackHeader& operator()(int slot) const { return (*this)(0, slot); }

    // Headers in layout order (part by part, slot by slot).
    std::vector<TrackHeader>& InOrder() { return headers_; }
    const std::vector<TrackHeader>& InOrder() const { return headers_; }

private:
    std::size_t Index(int part, int slot) const {
        return static_cast<std::size_t>(part) * static_cast<std::size_t>(slots_) + static_cast<std::size_t>(slot);
    }
    int parts_ = 0;
    int slots_ = 0;
    std::vector<TrackHeader> headers_;
};

// A header whose every field, spare bytes included, is zero (a freshly dimensioned table).
TrackHeader ZeroTrackHeader();

// One event buffer: its events, its header table and which buffer it is.
struct EventBuffer {
    explicit EventBuffer(BufferKind k) : kind(k) {}
    BufferKind kind;
    EventList events;
    HeaderTable headers;

    // Whether a header (part, slot) exists; in the song buffer the part is not consulted
    // and the slot is the song track.
    bool HasHeader(int part, int slot) const { return headers.Contains(kind == BufferKind::Song ? 0 : part, slot); }
    TrackHeader& Header(int part, int slot) { return headers(kind == BufferKind::Song ? 0 : part, slot); }
    const TrackHeader& Header(int part, int slot) const { return headers(kind == BufferKind::Song ? 0 : part, slot); }
    // The slot of track t of chord group g: the style buffer strides by TracksPerChord
    // (computed as a byte), the import and work buffers by ImpTrackStride; in the song
    // buffer the track is the song track.
    int SlotOf(int chordGroup, int track) const;
};

// The four buffers.
extern EventBuffer StyleData;   // the style in memory, in the destination model's layout
extern EventBuffer ImpData;     // a style read from another maker
extern EventBuffer TmpData;     // intermediate results of conversion, playback and export
extern EventBuffer SongData;    // a General MIDI song, 48 song tracks

// Their arrays and tables under their own names.
extern EventList& StyleEvents;
extern HeaderTable& StyleHeaders;
extern EventList& ImpEvents;
extern HeaderTable& ImpHeaders;
extern EventList& TmpEvents;
extern HeaderTable& TmpHeaders;
extern EventList& SongEvents;
extern HeaderTable& SongHeaders;

// Makes the list n events long: a longer list is cut, a shorter one gets zero events.
// The new events are copied from a block of zero events, so that a build with
// instrumentation grows an array with a few block copies instead of a loop that
// initialises event after event.
void ResizeEvents(EventList& events, std::size_t n);

inline constexpr int SongTrackCount = 48;
// Emptying makes every event array at least this long (indexes 0 to 65536).
inline constexpr std::size_t kMinBufferEvents = 65537;

// Shape of the style buffer, set by the maker module that fills it. The import buffer's
// shape (ImpChordGroups, ImpTracksPerChord, ImpTrackStride, SourcePartCount) lives with
// the program frame.
extern std::uint8_t ChordGroups;            // 1 to 3: major, minor, seventh
extern std::uint8_t TracksPerChord;
extern std::uint8_t DestinationPartCount;

// The buffer whose event array this is, or nullptr for any other list.
EventBuffer* BufferOf(const EventList& events);

// A track's events in the buffer that owns the list: the first event and how many lie
// inside the list. buffer is nullptr when the list is no buffer's, the track is outside the
// buffer's table or its header points outside the list.
struct TrackSpan {
    EventBuffer* buffer = nullptr;
    std::int64_t first = 0;
    std::int64_t count = 0;
};
TrackSpan TrackOf(EventList& events, std::uint8_t part, std::uint8_t chordGroup, std::uint8_t track);

// Returns the four buffers and the style shape to their state after the first start:
// song table of 48 headers, import and work tables of part 0 and slots 0 to 24, style
// table of parts 0 to 96 and slots 0 to 14 with ChordGroups 3 and TracksPerChord 5, all
// four emptied (65,537 events each).
void ResetModelState();

}  // namespace qv
