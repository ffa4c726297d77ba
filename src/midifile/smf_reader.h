// The Standard MIDI File reader: turns a file image into one list of events at 192 ticks
// per quarter (track after track, each closed by an end event) and a list of the file's
// meta events and system-exclusive messages as raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/records.h"

namespace qv {

// A meta event or system-exclusive message as it stands in the file, one character per
// byte from its status byte on. Time is in ticks at 192 per quarter; an end-of-track
// record's time is rounded up to a whole bar.
struct MidiMetaEvent {
    std::int32_t Time = 0;
    std::string Text;
};

// The shared metadata list that most callers let LoadMidifile fill.
extern std::vector<MidiMetaEvent> MidiMetaEvents;

// Whether the reader may enlarge the caller's lists. A fixed list that runs out of room
// (four elements of margin, as growable lists keep) fails the read.
enum class ListGrowth { Growable, Fixed };

// Where one track chunk's events lie in the event list: its first event and the number of
// its events including the end event (-1 when the read failed inside the track).
struct MidiTrackBlock {
    std::int32_t FirstEvent = 0;
    std::int32_t EventCount = -1;
};

// The track chunks of one read: the track count the header declares and the block of
// every track chunk read, in file order; and the levels above 127 (velocities, controller
// values, pressures, bends) that the read took as 127, with the file offset of the first
// message that held one.
struct MidiTrackLayout {
    std::uint16_t declaredTracks = 0;
    std::vector<MidiTrackBlock> blocks;
    std::uint32_t clampedValues = 0;
    std::size_t firstClampedAt = 0;
    // For each marker (meta event 6) of the first track chunk, in file order: how many
    // events the read had stored from that chunk before it.
    std::vector<std::size_t> eventsBeforeMarkers;
};

// What a failed read reports: what was wrong and the file offset where it was found.
struct MidifileFailure {
    std::string what;
    std::size_t position = 0;
};

// Reads the file image (exactly the file's bytes) into events and metaEvents, both written
// from index 0; elements after the last one written keep what they held. Returns the file
// offset where the data after the last track chunk read begins (above 0), or -1 when the
// file is refused; the events and records read before the failure stay. Sets SourceTempo,
// SourceTimeSignature and BarTicks from the file's first tempo and time signature.
// In part-import mode the first track text at time 0 of track t is tagged with the
// character 128 + t, and texts holding "CASM" or "AccMode" with "0" + t and a zero.
// No message and no log line: LoadMidifile adds them.
std::int32_t ParseMidifile(std::span<const std::uint8_t> fileImage, std::vector<MidiEvent>& events,
                           std::vector<MidiMetaEvent>& metaEvents, bool partImport, MidifileFailure& failure,
                           ListGrowth growth = ListGrowth::Growable,
                           MidiTrackLayout* layout = nullptr);

// The words of the message a refused MIDI file shows, in the user's language (message text
// 229, "Error in Midifile Data").
inline constexpr int kMidifileDataErrorText = 229;
std::string MidifileDataErrorWords();

// ParseMidifile for the program: a refused file shows "! Error in Midifile Data !" and
// writes a line naming CurrentFileName, the fault and its offset to the error log; a file
// with levels above 127 gets one log line that counts them (MidifileClampLogText). The
// caller has loaded the file; fileImage spans the file's bytes only (FileSize of them).
// In part-import mode each track's block goes to StoreImportTrackBlocks, also after a failure.
std::int32_t LoadMidifile(std::span<const std::uint8_t> fileImage, std::vector<MidiEvent>& events,
                          std::vector<MidiMetaEvent>& metaEvents, bool partImport,
                          ListGrowth growth = ListGrowth::Growable);

// The error-log line of a refused read.
std::string MidifileErrorLogText(const std::string& fileName, const MidifileFailure& failure);

// The one error-log line of a read that took levels above 127 as 127; empty when the read
// took none.
std::string MidifileClampLogText(const std::string& fileName, const MidiTrackLayout& layout);

// Part-import mode: puts the block of every track read into the import buffer's headers
// (part 0, slot = the track's index in the file) when events is the import event list.
void StoreImportTrackBlocks(const std::vector<MidiEvent>& events, const MidiTrackLayout& layout);

// The variable-length quantity at readPosition (at most 4 bytes); extraBytes receives its
// byte count - 1. Returns -1 (extraBytes 0) when it runs past the image or is longer.
std::int32_t ReadVarLength(std::span<const std::uint8_t> fileImage, std::int32_t readPosition,
                           std::int16_t& extraBytes);

// A name, the tempo and the time signature from a metadata list: the first track name
// (other than "NONAME"), else the first text (or, for the Korg PA-80/60 source, marker),
// else defaultName; cut or padded with blanks to exactly nameLength characters.
// tempo (beats per minute, halves up) and timeSignatureWord (numerator * 256 + the
// denominator's exponent) are filled only when passed and the list holds one.
std::string GetMidifileInfo(const std::vector<MidiMetaEvent>& metaEvents, const std::string& defaultName,
                            int nameLength = 16, std::int16_t* tempo = nullptr,
                            std::int32_t* timeSignatureWord = nullptr);

// Empties MidiMetaEvents.
void ResetSmfReaderState();

}  // namespace qv
