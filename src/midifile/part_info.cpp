/*
 * Appends text events to a MIDI file image that describe a style's parts and tracks: names, bar
 * counts and, for some destination models, parameters packed into printable characters. The three
 * Write functions put bytes at Position, which they take by reference and move on, so calls must
 * follow the order of the file. WritePartInfoTrack and WritePartStartText write the waiting time
 * before their text, while WritePartInfoMarker expects a delta already in place and ends with the
 * one for whatever comes next. Track headers, CASM records and export options come from global
 * program state, which is only read here.
 */
#include "midifile/part_info.h"

#include <algorithm>

#include "common/bytes.h"
#include "common/status_line.h"
#include "common/text_helpers.h"
#include "model/bar_ticks.h"
#include "convert/track_lookup.h"
#include "common/part_names.h"
#include "convert/track_names.h"
#include "state/program_state.h"
#include "state/import_export_state.h"
#include "state/yamaha_state.h"
#include "model/buffers.h"

namespace qv {

namespace {

// Strips spaces only, not tabs or other blanks. Text made up of spaces alone must leave early,
// since substr throws on a start of npos.
std::string Trimmed(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

// The text events of one group: the first one after the given delta, the others at 0.
class TextGroup {
public:
    // Holds references, so each Add moves the caller's own position. The caller writes the first
    // event's delta before the first Add.
    TextGroup(MidiImage& image, std::int32_t& position) : image_(image), position_(position) {}
    void Add(std::uint8_t type, const std::string& text) {
        if (!first_) PutImageByte(image_, position_, 0);
        first_ = false;
        WriteTextEvent(image_, position_, type, text);
    }

private:
    MidiImage& image_;
    std::int32_t& position_;
    bool first_ = true;
};

// Null when the part or slot lies outside the header table; the callers then fall back to zeros or
// a default.
const TrackHeader* StyleHeaderAt(int part, int slot) {
    return StyleHeaders.Contains(part, slot) ? &StyleHeaders(part, slot) : nullptr;
}

// The part whose CASM record names an SFF track stored as it is: the part itself when the
// track holds events there, else the first part that holds it, else the part itself.
std::uint8_t CasmPartOfTrack(std::uint8_t part, std::uint8_t track) {
    // In a list closed by an end marker, a count of 1 is the marker alone, so at least 2 events
    // are needed to count as held.
    auto holds = [track](int p) {
        const TrackHeader* h = StyleHeaderAt(p, track);
        return h != nullptr && h->EventCount >= 2;
    };
    if (holds(part)) return part;
    for (int p = 0; p < DestinationPartCount; ++p)
        if (holds(p)) return static_cast<std::uint8_t>(p);
    return part;
}

std::string TrackNameText(std::uint8_t part, std::uint8_t track, std::uint8_t model, int group) {
    // Destination 33 names a track by its CASM channel and its sound, unless the export is saved
    // as sounding; every other case uses the track's slot and chord group.
    if (DestinationModel != 33 || ExpSaveAsSounding != 0) {
        const int n = model == DestinationModel ? TracksPerChord : ImpTracksPerChord;
        const std::uint8_t slot = static_cast<std::uint8_t>(n > 0 ? track % n : track);
        const std::uint8_t chordModel = (ExpSaveAsSounding != 0 || DestinationModel == 33) ? 6 : DestinationModel;
        // With 8 tracks per chord, track 10 belongs to the chord group one above the given one,
        // and its slot is 2.
        const int chordGroup = group + (TracksPerChord > 0 ? track / TracksPerChord : 0);
        return Trimmed(GetTrackName(model, slot)) + " " +
               GetChordTypeName(chordModel, static_cast<std::uint8_t>(chordGroup));
    }
    const std::uint8_t p = CasmPartOfTrack(part, track);
    const CasmRecord* record = CasmRecordAt(p, track);
    const int c = record != nullptr ? record->DestChannel : 0;
    // Folds the destination channel into a track number from 0 to 7, with channels 8 and 9
    // exchanged: 8 gives 1, 9 gives 0, and 10 to 15 give 2 to 7. A missing record counts as
    // channel 0.
    const int k = (c == 8 ? 1 : 0) + (c & 7) - (c == 9 ? 1 : 0);
    return "(" + GetTrackName(33, static_cast<std::uint8_t>(k)) + ") " + GetTrackSoundName(33, p, track);
}

}  // namespace

// Each byte becomes two characters: 64 plus its top two bits, then 64 plus its low six. 200 is 3 x
// 64 + 8, so it gives codes 67 and 72, "CH". No code falls below 64 or above 127, so the text
// stays 7-bit.
std::string EncodeParameterText(const std::uint8_t* bytes, std::size_t n) {
    std::string text;
    text.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        text.push_back(static_cast<char>(64 + bytes[i] / 64));
        text.push_back(static_cast<char>(64 + (bytes[i] & 63)));
    }
    return text;
}

std::string ChordsText(std::int32_t chordMute) {
    std::string text = "Chords: ";
    if (TestBit(chordMute, 0)) text += "maj, ";
    if (TestBit(chordMute, 8)) text += "min, ";
    if (TestBit(chordMute, 19)) text += "7th, ";
    // With none of the three bits set the text still ends in ": ", so the missing comma means
    // there is nothing to list, and the caller writes no event.
    if (text.size() < 2 || text.compare(text.size() - 2, 2, ", ") != 0) return {};
    text.resize(text.size() - 2);
    if (text.find("maj, min, 7th") != std::string::npos) text = "Chords: All";
    return text;
}

std::string KeysText(std::int16_t keyMute) {
    // 4095 has all twelve low bits set, one for each note of the octave.
    if (keyMute == 4095) return "Keys: All";
    std::string text = "Keys: ";
    bool any = false;
    for (int k = 0; k < 12; ++k) {
        if (!TestBit(static_cast<std::int32_t>(keyMute), k)) continue;
        text += NoteNames[static_cast<std::size_t>(k)] + ", ";
        any = true;
    }
    if (!any) return {};
    text.resize(text.size() - 2);
    return text;
}

std::string BarsText(std::int32_t bars) { return std::to_string(bars) + " Bar" + (bars == 1 ? "" : "s"); }

std::int32_t WritePartInfoTrack(std::uint8_t Part, std::uint8_t Track, std::int32_t& Remainder,
                                std::uint8_t Model, std::int32_t& Position, MidiImage& Image,
                                std::uint8_t Kind, std::uint8_t FirstPart, int Group) {
    // Only the first part opens the chunk, with the tag MTrk and four length bytes; the parts
    // after it continue in the same chunk.
    if (Part == FirstPart) {
        for (const std::uint8_t b : {0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x04}) PutImageByte(Image, Position, b);
    }
    // Leaves before Remainder is used, so the waiting time is kept for the next event.
    if (Kind == 2 || Kind == 3) return Position;

    WriteDeltaTime(Image, Position, Remainder);
    // The time has been spent on this group's first text; left standing, it would be counted again
    // at the next event.
    Remainder = 0;
    TextGroup texts(Image, Position);
    texts.Add(0x03, TrackNameText(Part, Track, Model, Group));
    // The style in memory by the name the program shows for it; a source style (the
    // converter's) by its own.
    if (Track == 0) texts.Add(0x03, "SN: " + Trimmed(Model == DestinationModel ? StyleInMemoryName() : StyleName));
    if (ExpAddPartName != 0) texts.Add(0x01, GetPartName(Model, Part));
    if (ExpAddPartName != 0 && Model < 6 && Track == 0)
        texts.Add(0x01, "CN: " + Trimmed(ReadParaTableText(Part, 64, StyleNameLength & 31)));
    const TrackHeader* header = StyleHeaderAt(Part, Track);
    if (ExpAddPartLength != 0) texts.Add(0x01, BarsText(header != nullptr ? header->LengthBars : 0));

    if ((DestinationModel == 37 || DestinationModel == 38) && ExpSaveAsSounding == 0) {
        texts.Add(0x01, "Track Parameters");
        texts.Add(0x01, "Do not change!");
        // Each parameter taken as a byte: a parameter that is not set (-1) reads 255.
        std::uint8_t params[4] = {};
        // Without a header the four bytes stay 0 and are written as "@@@@@@@@".
        if (header != nullptr) {
            params[0] = header->ModelParam;
            params[1] = static_cast<std::uint8_t>(header->ModelParam1 & 0xFF);
            params[2] = static_cast<std::uint8_t>(header->ModelParam2 & 0xFF);
            params[3] = static_cast<std::uint8_t>(header->ModelParam3 & 0xFF);
        }
        texts.Add(0x01, "AccMode " + EncodeParameterText(params, 4));
    }
    if (DestinationModel == 33 && ExpSaveAsSounding == 0) {
        texts.Add(0x01, "CASM Parameters");
        texts.Add(0x01, "Do not change!");
        CasmRecord record;
        // A track without a stored record is described by a default-constructed one, so the CASM
        // texts are still written.
        if (const CasmRecord* stored = CasmRecordAt(Part, Track)) record = *stored;
        const auto image = CasmRecordToBytes(record);
        const std::string encoded = EncodeParameterText(image.data(), image.size());
        // Each piece of 20 characters carries 10 bytes, and the four together the first 40. substr
        // throws when a start lies past the end, so the record image needs at least 30 bytes.
        for (int i = 0; i < 4; ++i)
            texts.Add(0x01, "CASM" + std::to_string(i) + " " + encoded.substr(static_cast<std::size_t>(20 * i), 20));
        const std::string chords = ChordsText(record.ChordMuteLow);
        if (!chords.empty()) texts.Add(0x01, chords);
        const std::string keys = KeysText(record.KeyMute);
        if (!keys.empty()) texts.Add(0x01, keys);
    }
    return Position;
}

std::int32_t WritePartStartText(std::uint8_t Part, std::int32_t& Remainder, std::int32_t& Position,
                                MidiImage& Image, std::uint8_t Model, std::int16_t Bars) {
    WriteDeltaTime(Image, Position, Remainder);
    const std::string name = Model > 5 ? GetPartNameShort(Model, Part) : Trimmed(ReadParaTableText(Part, 64, 16));
    WriteTextEvent(Image, Position, 0x01,
                   name + " " + std::to_string(Bars) + " " + (Bars == 1 ? "Bar" : "Bars"));
    return Position;
}

std::int32_t WritePartInfoMarker(std::uint8_t Part, std::int32_t& Position, MidiImage& Image,
                                 std::int32_t Delta, std::int16_t LastPart) {
    // A control change on the fifteenth channel, controller 31, with the part number as its value.
    // The remainder keeps the number below the part count. The 0 after it is the delta of the part
    // name.
    PutImageByte(Image, Position, 0xBE);
    PutImageByte(Image, Position, 0x1F);
    PutImageByte(Image, Position, static_cast<std::uint8_t>(DestinationPartCount > 0 ? Part % DestinationPartCount : Part));
    PutImageByte(Image, Position, 0);
    WriteTextEvent(Image, Position, 0x01, GetPartName(DestinationModel, Part));
    PutImageByte(Image, Position, 0);
    const TrackHeader* header = StyleHeaderAt(Part, 0);
    WriteTextEvent(Image, Position, 0x01, BarsText(header != nullptr ? header->LengthBars : 0));
    // Always two bytes while the gap fits them; a longer gap is written as a full
    // variable-length delta so that the later markers keep their places.
    const std::int32_t delta = std::max<std::int32_t>(Delta, 0);
    // Two bytes of seven bits hold gaps up to 16383. A gap of 480 gives 128 + 3 and 96; a gap of 5
    // gives 128 and 5, where the first byte adds nothing but keeps the length fixed.
    if (delta / 128 > 127) {
        WriteDeltaTime(Image, Position, delta);
    } else {
        PutImageByte(Image, Position, static_cast<std::uint8_t>(128 + delta / 128));
        PutImageByte(Image, Position, static_cast<std::uint8_t>(delta & 127));
    }
    // The end-of-track event takes the delta just written, so the last part's gap sets where the
    // track ends.
    if (Part == LastPart) {
        PutImageByte(Image, Position, 0xFF);
        PutImageByte(Image, Position, 0x2F);
        PutImageByte(Image, Position, 0x00);
    }
    return Position;
}

}  // namespace qv
