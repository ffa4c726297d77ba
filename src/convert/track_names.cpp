/*
 * Turns a model number plus a track or chord group index into the short label shown for it. Each
 * lookup first picks a fixed table by model, then reads the entry at the index, so a label's
 * position in its table is its meaning and reordering a table renames tracks or chord groups. An
 * index past the end of the table gives the empty text. Captions take the same route, except that
 * two of the chord tables go through the program's text fields first.
 */
#include "convert/track_names.h"

#include <array>
#include <span>
#include <string_view>

#include "common/text_helpers.h"

namespace qv {

namespace {

using LabelList = std::span<const std::string_view>;

// Track slots from 0.
constexpr std::array<std::string_view, 8> kTracksEightAcc = {
    "DRUMS", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC5", "ACC6"};
constexpr std::array<std::string_view, 5> kTracksTechnics = {"DRUMS", "BASS", "ACP1", "ACP2", "ACP3"};
constexpr std::array<std::string_view, 8> kTracksKorg = {
    "DRUMS", "PERC", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC5"};
constexpr std::array<std::string_view, 8> kTracksWersi = {
    "DRUMS", "DRUM+", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC+"};
constexpr std::array<std::string_view, 8> kTracksKetronX = {
    "DRUMS", "GROOVE", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC5"};
constexpr std::array<std::string_view, 8> kTracksKetron = {
    "DRUMS", "DRM2", "BASS", "ACC1", "ACC2", "ACC3", "ACC4", "ACC5"};
constexpr std::array<std::string_view, 8> kTracksSff = {
    "RHY1", "RHY2", "BASS", "CHD1", "CHD2", "PAD", "PHR1", "PHR2"};
constexpr std::array<std::string_view, 8> kTracksKawai = {
    "DRUMS", "PERC", "BASS", "ACC1", "ACCsub", "ACC2", "ACC3", "ACC4"};

// Chord groups from 0.
constexpr std::array<std::string_view, 6> kChordsKorg = {"CV1", "CV2", "CV3", "CV4", "CV5", "CV6"};
constexpr std::array<std::string_view, 8> kChordsPegasus = {
    "Maj", "Min", "Ma7", "mi7", "Ma5b", "mi5b", "Sus", "Aug"};
constexpr std::array<std::string_view, 6> kChordsPegasus2 = {"Mj7", "Ma7", "Sus", "Dim", "mi7", "5b7"};
constexpr std::array<std::string_view, 3> kChordsSff = {"Maj (sim.)", "Min (sim.)", "7th (sim.)"};
constexpr std::array<std::string_view, 3> kChordsOther = {"Maj", "Minor", "7th"};

// The spans returned stay valid because the tables have static storage; a table local to the
// function would leave them dangling.
LabelList TrackLabels(std::uint8_t model) {
    switch (model) {
    case 1: case 6: case 7: case 8: case 9: case 10:
    case 14: case 15: case 16: case 17: case 18: case 19: case 23: case 24:
        return kTracksEightAcc;
    case 2: case 3: case 4: case 5: return kTracksTechnics;
    case 11: case 12: case 13: return kTracksKorg;
    case 20: case 21: case 22: return kTracksWersi;
    case 25: return kTracksKetronX;
    case 26: case 27: return kTracksKetron;
    case 33: return kTracksSff;
    case 37: case 38: return kTracksKawai;
    // The empty span has size 0, so every track of these models gets the empty text.
    default: return {};   // 0, 28 to 32, 34 to 36, 39 and above
    }
}

LabelList ChordLabels(std::uint8_t model) {
    switch (model) {
    case 11: case 12: case 13: return kChordsKorg;
    case 20: return kChordsPegasus;
    case 21: return kChordsPegasus2;
    case 33: return kChordsSff;
    // Unlike the track labels, a model without a case still gets three chord names here.
    default: return kChordsOther;
    }
}

// The bound depends on the table: index 7 gives "Aug" for model 20, but the empty text for model
// 21, whose table ends at 5.
std::string EntryOf(LabelList labels, std::uint8_t index) {
    return index < labels.size() ? std::string(labels[index]) : std::string();
}

}  // namespace

std::string GetTrackName(std::uint8_t model, std::uint8_t track) { return EntryOf(TrackLabels(model), track); }

std::string GetChordTypeName(std::uint8_t model, std::uint8_t chordGroup) {
    return EntryOf(ChordLabels(model), chordGroup);
}

std::string GetChordTypeCaption(std::uint8_t model, std::uint8_t chordGroup) {
    const LabelList labels = ChordLabels(model);
    // The table is recognised by its address, not its contents, so ChordLabels must return the
    // array itself and not a copy. The test for groups below 3 also keeps the subscript inside the
    // table.
    if (chordGroup < 3 && labels.data() == kChordsOther.data())
        return ProgramTextField(kChordGroupCaptions, chordGroup, kChordsOther[chordGroup]);
    // These captions follow the three plain ones in the same field list: group 1 of model 33 reads
    // field 3 + 1 = 4 and passes "Min (sim.)" along.
    if (chordGroup < 3 && labels.data() == kChordsSff.data())
        return ProgramTextField(kChordGroupCaptions, 3 + chordGroup, kChordsSff[chordGroup]);
    return EntryOf(labels, chordGroup);
}

}  // namespace qv
