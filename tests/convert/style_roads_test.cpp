// Every road a user's style takes through the program, on the real Yamaha styles of the
// shared test data and every destination model the program registers: the style is
// imported, converted into the destination, saved with the destination maker's save and
// loaded back with that maker's own load (File > Load) in a program started anew, and what
// comes back must be the style that was saved, part by part, chord group by chord group,
// track by track. Then the
// saved file is imported as a source and converted back into Yamaha (two and four mains):
// every note of a source part sounds in the result, and the result plays no note the source
// part did not play, and each melodic track of the source comes home in the General MIDI
// family of its sound. A maker that registers later joins with no change here.
//
// Where a destination's file format cannot hold what the style model holds, the save does
// what its maker's format forces; each such normalisation is one row of kNormalisations,
// with its reason, and nothing else may differ. The test prints, per destination, how many
// styles came back identical, how many only through the listed normalisations (by which
// rule), how many failed, and which were refused as too big for the keyboard or for bars
// longer than a Korg bar's step count reaches; it lists each refusal with its message, and a
// refusal whose message states no positive excess is a failure. It prints the tracks whose
// sound came home as another family, those the rows of SoundNormalisations explain (by row),
// and the first of the others.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <climits>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <tuple>

#include "common/message_box.h"
#include "common/part_names.h"
#include "common/rounding.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "convert/editor_levels.h"
#include "convert/joined_balance.h"
#include "convert/joined_balance_rows.h"
#include "convert/played_style.h"
#include "convert/source_levels.h"
#include "convert/style_roads.h"
#include "convert/work_tracks.h"
#include "makers/common/save_flow.h"
#include "makers/gem/gem.h"
#include "makers/kawai/kawai.h"
#include "makers/korg/korg.h"
#include "makers/roland/roland.h"
#include "makers/solton/solton.h"
#include "makers/technics/technics.h"
#include "makers/technics/kn_gs_maps.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics_tables.h"
#include "makers/wersi/wersi.h"
#include "model/note_reshape.h"
#include "model/track_ops.h"
#include "model/model_test_support.h"

namespace qv {
namespace {

using namespace roads;

// ---- What a style in memory holds, as the comparison sees it.

// One event: tick, kind and values. Channel messages are compared without their channel:
// the channel a track plays on is the maker's choice of layout.
// The marks the program leaves in a track are events too: a removed event (status 0xF8: a
// note the keyboard plays by itself, a program change or controller the header states) and
// a disabled note (merged into the note before it by the overlap repair).
using Item = std::tuple<std::int32_t, int, int, int, int>;
enum Kind { kNote = 0, kProgram = 1, kController = 2, kPitchBend = 3, kOther = 4, kRemoved = 5, kDisabled = 6 };

// The order of the events of one tick counts where a sound changes: a program change or bank
// select that follows a note of its own tick leaves that note the sound before it. The view
// compares the events of a tick in any order, so such a sound change carries the mark in its
// last field (beside a program's bank byte), and the rows move it as they move the event.
constexpr std::int32_t kAfterTheNotesOfItsTick = 1 << 20;
bool IsBankSelect(int controller) { return controller == 0 || controller == 32; }

// The header values of a track that a keyboard plays it with, and the fields of the header
// whose meaning the destination's maker gives (track type, bars, model parameters).
enum Setting {
    kSound, kBankMsb, kBankLsb, kVolume, kExpression, kPan, kReverb, kChorus, kResonance, kBrightness, kLength,
    kType, kBars, kModelParam, kModelParam1, kModelParam2, kModelParam3,
    kSettingCount
};
constexpr const char* kSettingNames[kSettingCount] = {
    "sound",  "bank MSB", "bank LSB",   "volume", "expression",        "pan",
    "reverb", "chorus",   "resonance",  "brightness", "length",        "track type",
    "bars",   "model parameter", "model parameter 1", "model parameter 2", "model parameter 3"};

// The controllers whose value at tick 0 is the track's start setting.
constexpr std::pair<int, Setting> kStartControllers[] = {{7, kVolume},   {11, kExpression}, {10, kPan},
                                                         {91, kReverb},  {93, kChorus},     {71, kResonance},
                                                         {74, kBrightness}};

struct TrackView {
    std::array<std::int32_t, kSettingCount> settings{};
    std::vector<Item> items;   // sorted
    // The program changes in the track's own order: several of them on one tick play one after
    // the other, and a row that moves them onto tick 0 needs to know which one comes last.
    // The comparison itself reads the settings and the items.
    std::vector<Item> programsInOrder;
    // The pitch bends and modulation controllers in the track's own order: of several on one
    // tick the last is the one in force after it, which a row that looks at the track's end
    // needs to know.
    std::vector<Item> bendsAndModulationInOrder;
    // The controllers of tick 0 whose values moved into the settings: a row whose format keeps
    // a level only as such an event needs to know where the event stood.
    std::vector<int> startControllers;
    // The events the track's header counts, its end marker and the start settings too: a
    // maker whose save asks whether a track is played counts these. Not compared.
    std::int32_t events = 0;
    bool operator==(const TrackView& other) const { return settings == other.settings && items == other.items; }
};

// (part, slot) -> the track; slot = chord group x TracksPerChord + track. Only tracks that
// hold events (start settings too): an empty track plays nothing, whatever its header says.
using Tracks = std::map<std::pair<int, int>, TrackView>;

// Data a maker keeps beside the tracks (a record table, header flags), one text per kind of
// data, a line per record or value: kind name -> text (see MakerDataCaptures).
using MakerData = std::map<std::string, std::string>;

struct StyleView {
    std::string name;
    std::int32_t tempo = 0;
    std::array<std::int32_t, 3> timeSignature{};   // numerator, beat count, denominator
    Tracks tracks;
    MakerData makerData;
    bool operator==(const StyleView&) const = default;
};

// ---- The data a maker keeps beside the tracks, where its file holds it. A capture reads one
// kind of it from the style in memory as a text, a line per record or value (the differences
// name the first line that differs); TakeStyle keeps the text under the capture's name when
// the destination is one of the capture's models (`models` empty: every model of the maker).
// Where the format holds only some of it, a normalisation row edits the text as the format
// forces, like any other row.
struct MakerDataCapture {
    MakerId maker;
    std::vector<std::uint8_t> models;
    const char* name;
    std::function<std::string()> capture;
};

const std::vector<MakerDataCapture>& MakerDataCaptures() {
    static const std::vector<MakerDataCapture> captures = {
        // (each maker's captures follow here, one block per maker)

        // ---- Yamaha SFF
        // The channel records (CASM) of the tracks that play: the channel a track plays on, its
        // name, the chord it is written for, the chords it plays for, and how the keyboard moves
        // its notes to the chord played (the fields the file's Ctab chunk holds).
        {MakerId::Yamaha, {}, "channel records",
         [] {
             std::ostringstream text;
             for (int part = 0; part < DestinationPartCount; ++part)
                 for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
                     const CasmRecord* r = CasmRecordAt(part, slot);
                     if (r == nullptr || !StyleData.HasHeader(part, slot) || StyleData.Header(part, slot).EventCount <= 1)
                         continue;
                     const auto n = [](int v) { return std::to_string(v); };
                     text << "part " << part << " slot " << slot << ": '" << r->ChannelName << "' channel "
                          << n(r->SourceChannel) << " to " << n(r->DestChannel) << ", chord " << n(r->SourceChord)
                          << " root " << n(r->SourceRoot) << ", plays major/minor/seventh " << n(r->PlaysMajor) << "/"
                          << n(r->PlaysMinor) << "/" << n(r->PlaysSeventh) << ", key mute " << n(r->KeyMute)
                          << ", chord mute " << n(r->ChordMuteHigh) << "/" << n(r->ChordMuteLow) << ", NTR " << n(r->NTR)
                          << " NTT " << n(r->NTT) << ", high key " << n(r->HighKey) << ", notes " << n(r->NoteLowLimit)
                          << "-" << n(r->NoteHighLimit) << ", RTR " << n(r->RTR) << ", bytes " << n(r->CtabByte18)
                          << " " << n(r->CtabByte34) << "; track sound " << n(StyleData.Header(part, slot).Sound) << "\n";
                 }
             return text.str();
         }},

        // ---- Roland

        // ---- Korg
        // The notes the i-series slot reader's overlap repair left out, as the load counts them for
        // the user's message.
        {MakerId::Korg, {11, 12}, "notes the load says it dropped", [] { return std::to_string(KorgSlotNotesDropped); }},

        // ---- Technics
        // The composer records beside the note data: each composer's rows (by its column) from
        // its time signature on (the rows before it point at its note-data blocks).
        {MakerId::Technics, {},
         "KN composer records",
         [] {
             std::ostringstream text;
             const KnWriterModel m = KnWriterModelOf(DestinationModel);
             for (int p = 0; p < m.composers; ++p) {
                 const int column = KnComposerSlot(p);
                 if (!ComposerParaTable.Contains(column, kKnComposerRows - 1)) continue;
                 text << "composer " << column << ":";
                 for (int row = kKnRowTimeSignature; row < kKnComposerRows; ++row)
                     text << " " << static_cast<int>(ComposerParaTable.At(column, row));
                 text << "\n";
             }
             return text.str();
         }},

        // ---- GEM

        // ---- Wersi
        // The .STY chord-type table: a byte per part and chord type (header bytes 36 to 99).
        {MakerId::Wersi, {20}, "Wersi chord-type table",
         [] {
             std::ostringstream text;
             const int slot = CurrentStyleSlot < ComposerParaTable.Slots() ? CurrentStyleSlot : 0;
             for (int d = 0; d < 8; ++d) {
                 text << "part " << d << ":";
                 for (int c = 0; c < 8; ++c) text << " " << static_cast<int>(ComposerParaTable.At(slot, 36 + 8 * d + c));
                 text << "\n";
             }
             return text.str();
         }},

        // The sustain switch of each track (a track is played sustained): a bit of byte 212 + slot
        // on the Pegasus, byte 32 + slot on the Pegasus2, byte 72 + 4 x slot (and the byte 20
        // after it) of the first five slots on the Open Art System.
        {MakerId::Wersi, {}, "Wersi track switches",
         [] {
             std::ostringstream text;
             const int slot = CurrentStyleSlot < ComposerParaTable.Slots() ? CurrentStyleSlot : 0;
             const auto byte = [slot](long at) { return static_cast<int>(ComposerParaTable.At(slot, at)); };
             for (std::uint8_t t = 0; t < 8; ++t) {
                 const std::uint8_t s = GetWersiTrackSlot(t, DestinationModel);
                 text << "track " << static_cast<int>(t) << ": ";
                 if (DestinationModel == kPegasusModel) text << ((byte(212 + s) & 0x40) != 0);
                 else if (DestinationModel == kPegasus2Model) text << byte(32 + s);
                 else if (s < 5) text << byte(72 + 4 * s) << " " << byte(92 + 4 * s);
                 text << "\n";
             }
             return text.str();
         }},

        // ---- Solton MS 40/50 and Ketron
        // The pattern header beside the tracks: the crash the keyboard plays by itself at the end
        // of the intros and fills (and its velocity), the track flags (the tracks that play chord
        // tones only, and the bits no step sets), the MS 40/50 style kind and the Ketron sound
        // classes.
        {MakerId::Solton, {}, "pattern header flags",
         [] {
             const bool ms50 = DestinationModel == 24;
             const auto byte = [](long at) { return static_cast<int>(ComposerParaTable.At(0, at)); };
             std::ostringstream text;
             text << "fill crash " << FillEndCrashFlag << ", velocity " << static_cast<int>(FillEndCrashVelocity) << "\n";
             text << "track flags " << (byte(ms50 ? 72 : 238) & 0xFE) << "\n";
             if (ms50) text << "style kind " << (byte(66) >> 4) << "\n";
             else text << "sound classes " << byte(237) << "\n";
             return text.str();
         }},

        // ---- Kawai

    };
    return captures;
}

// Whether a row (a capture or a normalisation) serves a destination model.
template <typename Row>
bool Applies(const Row& row, std::uint8_t model) {
    return row.maker == MakerOf(model) &&
           (row.models.empty() || std::find(row.models.begin(), row.models.end(), model) != row.models.end());
}

// The lines of a maker-data text.
std::vector<std::string> TextLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The bank byte a program change carries beside its program, without the order mark: the
// sound a track starts with is the one it plays from its first note on, whatever the order of
// the events of tick 0.
std::int32_t ProgramBankByte(const Item& program) { return std::get<4>(program) & ~kAfterTheNotesOfItsTick; }

// A program change or controller at tick 0 and the header value say the same: the value the
// track starts with (the last of them, in the track's order). They move into the track's
// settings; with `controllers` false only the program changes do.
void TakeStartSettings(TrackView& track, bool controllers) {
    std::erase_if(track.items, [&track, controllers](const Item& item) {
        if (std::get<0>(item) != 0) return false;
        if (std::get<1>(item) == kProgram) {
            track.settings[kSound] = std::get<2>(item);
            track.settings[kBankMsb] = std::get<3>(item);
            track.settings[kBankLsb] = ProgramBankByte(item);
            return true;
        }
        if (!controllers || std::get<1>(item) != kController) return false;
        for (const auto& [number, setting] : kStartControllers)
            if (std::get<2>(item) == number) {
                track.settings[setting] = std::get<3>(item);
                track.startControllers.push_back(number);
                return true;
            }
        return false;
    });
}

StyleView TakeStyle() {
    StyleView view;
    view.name = StyleName;
    view.tempo = DestinationTempo;
    view.timeSignature = {DestinationTimeSignature.Numerator, DestinationTimeSignature.BeatCount,
                          DestinationTimeSignature.Denominator};
    for (const MakerDataCapture& c : MakerDataCaptures())
        if (Applies(c, DestinationModel)) view.makerData[c.name] = c.capture();
    const int slots = ChordGroups * TracksPerChord;
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (int slot = 0; slot < slots; ++slot) {
            if (!StyleData.HasHeader(part, slot)) continue;
            const TrackHeader& h = StyleData.Header(part, slot);
            if (h.EventCount <= 1 || h.FirstEvent < 0) continue;
            TrackView track;
            track.events = h.EventCount;
            track.settings = {h.Sound,     h.BankSelectMsb, h.BankSelectLsb, h.Volume,      h.Expression,  h.Pan,
                              h.Reverb,    h.Chorus,        h.Resonance,     h.Brightness,  h.LengthTicks, h.TrackType,
                              h.LengthBars, h.ModelParam,   h.ModelParam1,   h.ModelParam2, h.ModelParam3};
            std::int32_t noteTick = -1;   // the tick of the last note met in the track's order
            for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                if (at >= StyleData.events.size()) break;
                const MidiEvent& e = StyleData.events[at];
                if (IsEndMarker(e)) continue;
                if (e.Status == 0xF8) {
                    track.items.emplace_back(e.Time, kRemoved, e.Data1, e.Data2, NoteLength(e));
                    continue;
                }
                if (e.Status == kDisabledNoteStatus) {
                    track.items.emplace_back(e.Time, kDisabled, e.Data1, e.Data2, NoteLength(e));
                    continue;
                }
                // A sound change behind a note of its own tick leaves that note the sound before it.
                const std::int32_t late = noteTick == e.Time ? kAfterTheNotesOfItsTick : 0;
                switch (e.Status >> 4) {
                    case 0x9:
                        track.items.emplace_back(e.Time, kNote, e.Data1, e.Data2, NoteLength(e));
                        noteTick = e.Time;
                        break;
                    case 0xC: track.items.emplace_back(e.Time, kProgram, e.Data1, e.Data2, e.LengthLow + late); break;
                    case 0xB:
                        track.items.emplace_back(e.Time, kController, e.Data1, e.Data2, IsBankSelect(e.Data1) ? late : 0);
                        break;
                    case 0xE: track.items.emplace_back(e.Time, kPitchBend, e.Data1, e.Data2, 0); break;
                    default: track.items.emplace_back(e.Time, kOther, e.Status, e.Data1, e.Data2); break;
                }
            }
            for (const Item& item : track.items)
                if (std::get<1>(item) == kProgram) track.programsInOrder.push_back(item);
            for (const Item& item : track.items)
                if (std::get<1>(item) == kPitchBend || (std::get<1>(item) == kController && std::get<2>(item) == 1))
                    track.bendsAndModulationInOrder.push_back(item);
            // A track that holds only its start settings is kept: the settings are what it holds.
            TakeStartSettings(track, true);
            std::sort(track.items.begin(), track.items.end());
            view.tracks[{part, slot}] = std::move(track);
        }
    }
    return view;
}

std::string ItemText(const Item& item) {
    static const char* const kinds[] = {"note", "program", "controller", "pitch bend", "other", "removed",
                                        "disabled note"};
    const bool soundChange = std::get<1>(item) == kProgram || (std::get<1>(item) == kController && IsBankSelect(std::get<2>(item)));
    const bool late = soundChange && (std::get<4>(item) & kAfterTheNotesOfItsTick) != 0;
    std::ostringstream out;
    out << "tick " << std::get<0>(item) << " " << kinds[std::get<1>(item)] << " " << std::get<2>(item) << " "
        << std::get<3>(item) << " " << (late ? std::get<4>(item) - kAfterTheNotesOfItsTick : std::get<4>(item))
        << (late ? " after the notes of its tick" : "");
    return out.str();
}

std::string TrackText(const std::pair<int, int>& key) {
    const int group = key.second / std::max<int>(TracksPerChord, 1);
    static const char* const groups[] = {"major", "minor", "seventh"};
    return "part " + std::to_string(key.first) + " " + (group < 3 ? groups[group] : "group ?") + " track " +
           std::to_string(key.second % std::max<int>(TracksPerChord, 1));
}

// The differences between the style saved and the style loaded back, at most `limit` lines.
std::vector<std::string> Differences(const StyleView& saved, const StyleView& loaded, std::size_t limit = 400) {
    std::vector<std::string> lines;
    auto say = [&](const std::string& line) {
        if (lines.size() < limit) lines.push_back(line);
    };
    if (saved.name != loaded.name) say("name '" + saved.name + "' comes back as '" + loaded.name + "'");
    if (saved.tempo != loaded.tempo)
        say("tempo " + std::to_string(saved.tempo) + " comes back as " + std::to_string(loaded.tempo));
    if (saved.timeSignature != loaded.timeSignature) {
        const auto text = [](const std::array<std::int32_t, 3>& t) {
            return std::to_string(t[0]) + "/" + std::to_string(t[2]) + " (beat count " + std::to_string(t[1]) + ")";
        };
        say("time signature " + text(saved.timeSignature) + " comes back as " + text(loaded.timeSignature));
    }
    for (const auto& [key, track] : saved.tracks) {
        const auto found = loaded.tracks.find(key);
        if (found == loaded.tracks.end()) {
            say(TrackText(key) + " (" + std::to_string(track.items.size()) + " events) comes back empty");
            continue;
        }
        for (int s = 0; s < kSettingCount; ++s)
            if (track.settings[s] != found->second.settings[s])
                say(TrackText(key) + ": " + kSettingNames[s] + " " + std::to_string(track.settings[s]) +
                    " comes back as " + std::to_string(found->second.settings[s]));
        std::vector<Item> lost, gained;
        std::set_difference(track.items.begin(), track.items.end(), found->second.items.begin(),
                            found->second.items.end(), std::back_inserter(lost));
        std::set_difference(found->second.items.begin(), found->second.items.end(), track.items.begin(),
                            track.items.end(), std::back_inserter(gained));
        if (!lost.empty() || !gained.empty())
            say(TrackText(key) + ": " + std::to_string(lost.size()) + " of " + std::to_string(track.items.size()) +
                " events lost, " + std::to_string(gained.size()) + " gained" +
                (lost.empty() ? std::string() : "; first lost: " + ItemText(lost.front())) +
                (gained.empty() ? std::string() : "; first gained: " + ItemText(gained.front())));
    }
    for (const auto& [key, track] : loaded.tracks)
        if (!saved.tracks.count(key))
            say(TrackText(key) + " comes back with " + std::to_string(track.items.size()) + " events it did not have");
    for (const auto& [kind, text] : saved.makerData) {
        const auto found = loaded.makerData.find(kind);
        if (found == loaded.makerData.end()) {
            say(kind + " does not come back");
            continue;
        }
        if (found->second == text) continue;
        const std::vector<std::string> was = TextLines(text), is = TextLines(found->second);
        std::size_t first = 0, differing = 0;
        for (std::size_t i = std::max(was.size(), is.size()); i-- > 0;) {
            const std::string a = i < was.size() ? was[i] : "(none)", b = i < is.size() ? is[i] : "(none)";
            if (a != b) ++differing, first = i;
        }
        say(kind + ": " + std::to_string(differing) + " of " + std::to_string(was.size()) + " lines differ; line " +
            std::to_string(first + 1) + " '" + (first < was.size() ? was[first] : "(none)") + "' comes back as '" +
            (first < is.size() ? is[first] : "(none)") + "'");
    }
    for (const auto& [kind, text] : loaded.makerData)
        if (!saved.makerData.count(kind)) say(kind + " comes back though the style did not hold it");
    return lines;
}

// The track (part, slot) of an Open Art System style whose start sound track slot t keeps: main
// A's track where it plays (3 events or more, its end marker included), else that of the last
// part that plays it (in its first chord group that does: every part that plays the track gives
// its sound in turn, the last one stays); none where no part plays it.
std::optional<std::pair<int, int>> OasSlotGoverningTrack(const StyleView& v, int t) {
    const auto main = v.tracks.find({0, t});
    if (main != v.tracks.end() && main->second.events >= 3) return main->first;
    std::optional<std::pair<int, int>> governing;
    for (int part = 0; part < DestinationPartCount; ++part)
        for (int g = 0; g < ChordGroups; ++g) {
            const auto it = v.tracks.find({part, g * TracksPerChord + t});
            if (it == v.tracks.end() || it->second.events < 3) continue;
            governing = it->first;
            break;
        }
    return governing;
}

// ---- What a destination's file format forces: one row per maker and rule, with its
// reason. A row applies to the style as saved, turning it into what the format can hold;
// `models` empty: every model of the maker.
struct Normalisation {
    MakerId maker;
    std::vector<std::uint8_t> models;
    const char* name;
    const char* reason;
    std::function<void(StyleView&)> apply;
};

// Building blocks of the rows.
// The name in a fixed field of `width` characters, padded with blanks.
[[maybe_unused]] void PadName(StyleView& view, std::size_t width) {
    if (view.name.size() < width) view.name.resize(width, ' ');
}
// Whether an item is a sound change (a program change or a bank select).
bool IsSoundChange(const Item& item) {
    return std::get<1>(item) == kProgram || (std::get<1>(item) == kController && IsBankSelect(std::get<2>(item)));
}

// Moves the events of a track (its items in time order) to the ticks `to` gives them, in
// rising order as the times rise. The writer keeps the track's own order: a sound change that
// lands on the tick of a note that came before it now follows a note of its tick, and takes
// the mark. The items keep their order; the caller sorts them.
template <typename To>
void MoveTimes(TrackView& track, const To& to) {
    std::int32_t tick = INT32_MIN;
    std::int32_t noteBefore = -1;   // the last note's tick before the current tick
    std::int32_t noteSeen = -1;     // the last note's tick up to the current tick
    for (Item& item : track.items) {
        const std::int32_t t = std::get<0>(item);
        if (t != tick) {
            noteBefore = noteSeen;
            tick = t;
        }
        if (std::get<1>(item) == kNote) noteSeen = t;
        else if (IsSoundChange(item) && noteBefore >= 0 && to(noteBefore) == to(t))
            std::get<4>(item) |= kAfterTheNotesOfItsTick;
    }
    for (Item& item : track.items) std::get<0>(item) = to(std::get<0>(item));
}

// Every event time on a grid of `grid` ticks (rounded down), note lengths unchanged.
[[maybe_unused]] void TimesOnGrid(StyleView& view, int grid) {
    for (auto& [key, track] : view.tracks) {
        MoveTimes(track, [grid](std::int32_t t) { return t - t % grid; });
        std::sort(track.items.begin(), track.items.end());
    }
}

// The marks of one kind (removed events, disabled notes) left out of every track.
void LeaveOut(StyleView& view, int kind) {
    for (auto& [key, track] : view.tracks)
        std::erase_if(track.items, [kind](const Item& item) { return std::get<1>(item) == kind; });
}
// Every track's type by its place in its chord group, as a load gives it: drums (type 0) for
// the first `drumTracks` places, the bass (3) for the place after them, 4 for the others;
// drumTracks < 0: type 4 for every track.
void TypeByPlace(StyleView& view, int drumTracks) {
    for (auto& [key, track] : view.tracks) {
        const int t = key.second % std::max<int>(TracksPerChord, 1);
        track.settings[kType] = drumTracks < 0 ? 4 : t < drumTracks ? 0 : t == drumTracks ? 3 : 4;
    }
}
constexpr const char* kDisabledNotesReason =
    "the file holds notes only: a note the overlap repair merged into the note before it (a disabled note) is not "
    "written";

// Technics: a KN composer keeps times and note lengths in half ticks (96 to a quarter).
void KnHalfTicks(StyleView& view) {
    TimesOnGrid(view, 2);
    for (auto& [key, track] : view.tracks) {
        for (Item& item : track.items)
            if (std::get<1>(item) == kNote) {
                // The length's high part is the note's pairing tag, kept as it is.
                const int length = std::get<4>(item);
                std::get<4>(item) = length / 16384 * 16384 + std::min(length % 16384 / 2, 255 * 96 + 95) * 2;
            }
        std::sort(track.items.begin(), track.items.end());
    }
}
// Technics: a composer keeps a pitch bend and a modulation as running values: the writer
// walks the track in its own order and leaves out a value equal to the last one it wrote in
// the track. So the values kept are those of the saved track's own order (the view compares
// the events of one tick in any order), on the composer's 2-tick grid, as the rows before
// left them (a bend as its step; an event a compression cut took out is no longer there).
struct KnRunning {
    int kind;  // kPitchBend, or kController for the modulation (controller 1)
    bool Is(const Item& item) const {
        return std::get<1>(item) == kind && (kind == kPitchBend || std::get<2>(item) == 1);
    }
    int Value(const Item& item) const { return kind == kPitchBend ? std::get<3>(item) * 128 + std::get<2>(item) : std::get<3>(item); }
};

// `asKept` turns an event of the saved track into what the rows before made of it.
void KnKeepRunningValues(StyleView& view, const KnRunning& r, const std::function<Item(Item)>& asKept = {}) {
    for (auto& [key, track] : view.tracks) {
        std::multiset<Item> present;
        std::vector<Item> kept;
        for (const Item& item : track.items) {
            if (r.Is(item)) present.insert(item);
            else kept.push_back(item);
        }
        std::vector<Item> ordered;
        for (Item item : track.bendsAndModulationInOrder) {
            if (!r.Is(item)) continue;
            std::get<0>(item) -= std::get<0>(item) % 2;
            if (asKept) item = asKept(item);
            const auto found = present.find(item);
            if (found == present.end()) continue;
            present.erase(found);
            ordered.push_back(item);
        }
        // Values the saved track's order does not name (none, as the rows stand) follow in time order.
        ordered.insert(ordered.end(), present.begin(), present.end());
        int last = -1;
        for (const Item& item : ordered) {
            if (r.Value(item) == last) continue;
            last = r.Value(item);
            kept.push_back(item);
        }
        std::sort(kept.begin(), kept.end());
        track.items = std::move(kept);
    }
}

// Technics: a bend is one 7-bit step of the set's bend range, a running value.
void KnBendSteps(StyleView& view) {
    const int f = KnPitchBendRange == 0 ? 2 : KnPitchBendRange;
    const auto step = [f](Item item) {
        if (std::get<1>(item) != kPitchBend) return item;
        int v = (std::get<3>(item) - 64) / (3 * f) + 64;
        v = std::clamp(v, static_cast<int>(RoundHalfEven(64.0 - 24.0 / f)), static_cast<int>(RoundHalfEven(64.0 + 24.0 / f)));
        const int wide = std::clamp(3 * f * (v * 128 - 8192) + 8192, 0, 16383);
        return Item{std::get<0>(item), kPitchBend, wide % 128, wide / 128, 0};
    };
    for (auto& [key, track] : view.tracks)
        for (Item& item : track.items) item = step(item);
    KnKeepRunningValues(view, KnRunning{kPitchBend}, step);
}
// Technics: the composer records of the maker data, a line per composer column ("composer
// 12: " and its rows 12 to 95); `edit` gets each column and its rows by row number.
void KnEditComposerRecords(StyleView& view, const std::function<void(int, std::vector<int>&)>& edit) {
    const auto found = view.makerData.find("KN composer records");
    if (found == view.makerData.end()) return;
    std::istringstream in(found->second);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word;
        int column = -1;
        char colon = 0;
        fields >> word >> column >> colon;
        std::vector<int> rows(kKnRowTimeSignature, 0);
        for (int v = 0; fields >> v;) rows.push_back(v);
        edit(column, rows);
        out << "composer " << column << ":";
        for (std::size_t r = kKnRowTimeSignature; r < rows.size(); ++r) out << " " << rows[r];
        out << "\n";
    }
    found->second = out.str();
}

// Technics: a set over the keyboard's memory is compressed by the save: long tracks of the
// first composers (six on KN1000 and KN2000, four on KN3000 and KN5000) are cut at a bar, to
// half their bars when these are even or else to one bar, as often as the set needs, and the
// composer takes the length of its longest track; the style keeps the cut tracks. How often
// a track is cut depends on the blocks the whole set takes: the compression records each cut
// (composer, track, the length kept), and the tracks saved are cut where it says.
void KnCompressionCuts(StyleView& view) {
    const int tracks = std::max<int>(TracksPerChord, 1);
    for (const KnCut& cut : KnCuts) {
        if (cut.why != KnCut::Why::Memory) continue;
        if (cut.track < 0) {
            // The composer's bar count follows its length: bars of the length the style was
            // saved with.
            int keptBars = -1;
            for (auto& [key, track] : view.tracks) {
                if (key.first != cut.column) continue;
                std::int32_t& bars = track.settings[kBars];
                if (bars > 0 && track.settings[kLength] > 0) keptBars = bars = cut.keptTicks / (track.settings[kLength] / bars);
                track.settings[kLength] = cut.keptTicks;
            }
            // The composer record's bar count (row 13: bars - 1) too.
            if (keptBars > 0)
                KnEditComposerRecords(view, [&](int column, std::vector<int>& rows) {
                    if (column == cut.column && rows.size() > kKnRowBars) rows[kKnRowBars] = keptBars - 1;
                });
            continue;
        }
        for (auto it = view.tracks.begin(); it != view.tracks.end();) {
            if (it->first.first == cut.column && it->first.second % tracks == cut.track) {
                std::erase_if(it->second.items, [&cut](const Item& item) { return std::get<0>(item) >= cut.keptTicks; });
                if (it->second.items.empty()) {
                    it = view.tracks.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }
}

// Technics: the KN1000 load numbers the composers that follow the slot's first composer with
// its 7-character name, the first one too: its 7th character becomes "1", the next one's "2",
// and from the tenth on the 6th and 7th characters hold the two digits ("10").
void KnNumberComposersOfOneName(StyleView& view) {
    constexpr int kWidth = 7;
    std::map<int, std::string> names;
    KnEditComposerRecords(view, [&names](int column, std::vector<int>& rows) {
        std::string name;
        for (int i = 0; i < kWidth && static_cast<std::size_t>(kKnRowName + i) < rows.size(); ++i)
            name += static_cast<char>(rows[static_cast<std::size_t>(kKnRowName + i)]);
        names[column] = name;
    });
    const int first = static_cast<int>(CurrentStyleSlot) * 20;
    if (!names.contains(first)) return;
    int count = 1;
    while (count < 20 && names.contains(first + count) && names[first + count] == names[first]) ++count;
    if (count < 2) return;
    KnEditComposerRecords(view, [first, count](int column, std::vector<int>& rows) {
        const std::size_t at = kKnRowName + kWidth - 1;
        if (column < first || column >= first + count || at >= rows.size()) return;
        const int number = column - first + 1;
        if (number >= 10) rows[at - 1] = '0' + number / 10;
        rows[at] = '0' + number % 10;
    });
}

// The sound an Open Art System file keeps for track t's slot, as (sound, bank MSB) of the
// header, its place in the sound list of the chosen set; none where no part plays the track.
// The file holds no program changes: the slot plays the sound main A's track starts with (its
// last program change at tick 0, looked up in the set's list, where it has one), or for a track
// main A hardly plays (fewer than 3 events, its end marker included) that of the last part
// that plays it.
std::optional<std::pair<std::int32_t, std::int32_t>> OasSlotSound(const StyleView& v, int t) {
    // A program change holds the sound's key (program, bank LSB, bank MSB); the header holds
    // the sound's place in the list.
    const auto startSound = [](const TrackView& track) {
        std::optional<Item> start;
        for (const Item& item : track.programsInOrder)
            if (std::get<0>(item) == 0) start = item;
        if (!start) return std::pair{track.settings[kSound], track.settings[kBankMsb]};
        std::int32_t key = (std::get<2>(*start) & 127) + 256 * std::get<3>(*start) + 65536 * std::clamp(ProgramBankByte(*start), 0, 127);
        const std::int32_t place = FindOasSoundIndex(key, OasMode);
        return std::pair{place & 127, place / 128};
    };
    const std::optional<std::pair<int, int>> governing = OasSlotGoverningTrack(v, t);
    if (!governing) return std::nullopt;
    return startSound(v.tracks.at(*governing));
}

const std::vector<Normalisation>& Normalisations() {
    static const std::vector<Normalisation> rows = {
        // (each maker's rows follow here, one block per maker)
        // Roland: the save edits the style before it writes it, and the edits stay in the style.
        {MakerId::Roland, {}, "Roland disabled notes", kDisabledNotesReason,
         [](StyleView& v) { LeaveOut(v, kDisabled); }},
        {MakerId::Roland, {}, "Roland empty parts filled by the save",
         "a Roland keyboard plays every part: the save gives an empty intro, fill or ending the tracks of its "
         "donor part (a fill the other fill of its kind where that one holds data, otherwise Original Basic), "
         "in the style too",
         [](StyleView& view) {
             const auto HasData = [&view](int part) {
                 const auto first = view.tracks.lower_bound({part, 0});
                 return first != view.tracks.end() && first->first.first == part;
             };
             for (const int part : {0, 1, 6, 7, 8, 9, 10, 11}) {
                 if (HasData(part)) continue;
                 int donor = 2;
                 if (part == 6 || part == 7) donor = part + 2;
                 if (part == 8 || part == 9) donor = part - 2;
                 if (donor != 2 && !HasData(donor)) donor = 2;
                 Tracks copies;
                 for (const auto& [key, track] : view.tracks)
                     if (key.first == donor) copies[{part, key.second}] = track;
                 view.tracks.merge(copies);
             }
         }},
        {MakerId::Roland, {}, "Roland drums of minor and seventh (option drumsmami7)",
         "with the option on, the save gives the minor and the seventh chord the major chord's drum track where "
         "their lengths are equal, in the style too",
         [](StyleView& view) {
             if (DrumsMaMi7 == 0) return;
             for (int part = 0; part < 12; ++part)
                 for (const int slot : {8, 16}) {
                     const auto major = view.tracks.find({part, 0});
                     const auto drums = view.tracks.find({part, slot});
                     // An empty drum track of the chord has the part's length, as the major's.
                     const std::int32_t majorLength = major == view.tracks.end() ? -1 : major->second.settings[kLength];
                     const std::int32_t drumsLength = drums == view.tracks.end() ? majorLength : drums->second.settings[kLength];
                     if (majorLength != drumsLength) continue;
                     if (major != view.tracks.end()) view.tracks[{part, slot}] = major->second;
                     else view.tracks.erase({part, slot});
                 }
         }},
        // Every Roland track starts with its pan, volume, reverb, chorus and program change (the
        // initial block); the file has no "not set".
        {MakerId::Roland, {}, "Roland start settings",
         "a Roland track always starts with pan, volume, reverb, chorus and a program: where the style sets none, "
         "the save writes the model's defaults (volume 110, program 0 with bank 0), which come back; the initial "
         "block's level (the volume) is the track's expression at its start, as the keyboard plays it, where the "
         "track sets none there",
         [](StyleView& view) {
             for (auto& [key, track] : view.tracks) {
                 const auto t = static_cast<std::uint8_t>(key.second % 8);
                 auto& s = track.settings;
                 if (s[kSound] < 0) s[kSound] = 0, s[kBankMsb] = 0, s[kBankLsb] = 0;
                 if (s[kBankMsb] < 0) s[kBankMsb] = 0;
                 if (s[kBankLsb] < 0) s[kBankLsb] = 0;
                 if (s[kPan] < 0) s[kPan] = GetRolandDefaultPan(t);
                 if (s[kVolume] < 0) s[kVolume] = 110;
                 if (s[kExpression] < 0) s[kExpression] = s[kVolume];
                 if (s[kReverb] < 0) s[kReverb] = GetRolandDefaultReverb(t);
                 if (s[kChorus] < 0) s[kChorus] = GetRolandDefaultChorus(t, s[kSound] % 128);
             }
         }},
        {MakerId::Roland, {}, "Roland name in the file's field",
         "a Roland file holds the name in a field of 8 characters (G-1000/EM-2000 and VA: 16), padded with blanks "
         "(a zero byte ends it)",
         [](StyleView& view) {
             view.name = view.name.substr(0, std::min<std::size_t>({view.name.size(), view.name.find('\0'), StyleNameLength}));
             PadName(view, StyleNameLength);
         }},
        {MakerId::Roland, {}, "Roland sound as program and variation",
         "a Roland program change holds the program (0-127) and the variation apart: the track's sound comes back "
         "as its program, the variation as bank MSB",
         [](StyleView& view) {
             for (auto& [key, track] : view.tracks) {
                 std::int32_t& sound = track.settings[kSound];
                 if (sound >= 128 && sound < 32640) sound %= 128;
             }
         }},
        {MakerId::Roland, {}, "Roland bend and modulation at rest at the track's end",
         "a Roland keyboard loops a track without resetting its controllers: the save puts a bend or a modulation "
         "that is not at rest back to rest one Roland tick before the track's end",
         [](StyleView& view) {
             const auto RolandTicks = [](std::int32_t ticks) {
                 const std::int32_t q = 5 * ticks / 8, r = 5 * ticks % 8;
                 return r > 4 || (r == 4 && q % 2 == 1) ? q + 1 : q;
             };
             const auto RolandStyleTicks = [](std::int32_t ticks) { return 8 * ticks / 5 + (8 * ticks % 5 >= 3 ? 1 : 0); };
             for (auto& [key, track] : view.tracks) {
                 // The file's last tick: what lands there in Roland ticks plays before the rest.
                 const std::int32_t last = RolandTicks(track.settings[kLength]) - 1;
                 const std::int32_t at = RolandStyleTicks(last);
                 int bend = 8192, modulation = 0;
                 for (const Item& item : track.bendsAndModulationInOrder) {
                     if (RolandTicks(std::get<0>(item)) > last) break;
                     if (std::get<1>(item) == kPitchBend) bend = std::get<2>(item) + 128 * std::get<3>(item);
                     if (std::get<1>(item) == kController && std::get<2>(item) == 1) modulation = std::get<3>(item);
                 }
                 if (modulation != 0) track.items.emplace_back(at, kController, 1, 0, 0);
                 if (bend != 8192) track.items.emplace_back(at, kPitchBend, 0, 64, 0);
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        // Roland: a Roland file counts 120 ticks to the quarter note (the style 192); RolandTicks
        // and RolandStyleTicks convert, rounded half to even.
        {MakerId::Roland, {}, "Roland tick grid",
         "a Roland file times events in 120 ticks to the quarter: times and note lengths land on that grid",
         [](StyleView& view) {
             const auto RolandTicks = [](std::int32_t ticks) {
                 const std::int32_t q = 5 * ticks / 8, r = 5 * ticks % 8;
                 return r > 4 || (r == 4 && q % 2 == 1) ? q + 1 : q;
             };
             const auto RolandStyleTicks = [](std::int32_t ticks) { return 8 * ticks / 5 + (8 * ticks % 5 >= 3 ? 1 : 0); };
             for (auto& [key, track] : view.tracks) {
                 for (Item& item : track.items)
                     if (std::get<1>(item) == kNote) std::get<4>(item) = RolandStyleTicks(RolandTicks(std::get<4>(item)));
                 MoveTimes(track, [&](std::int32_t t) { return RolandStyleTicks(RolandTicks(t)); });
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        {MakerId::Roland, {}, "Roland drum notes",
         "the drum track (track 0 of a chord group) writes every note one Roland tick long",
         [](StyleView& view) {
             for (auto& [key, track] : view.tracks) {
                 if (key.second % 8 != 0) continue;
                 for (Item& item : track.items)
                     if (std::get<1>(item) == kNote) std::get<4>(item) = 2;
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        {MakerId::Roland, {}, "Roland seventh of intros and endings (option inend7thmajor)",
         "with the option on, the save gives the intros and endings the major chord's tracks for the seventh chord",
         [](StyleView& view) {
             if (InEnd7thMajor == 0) return;
             for (const int part : {0, 1, 10, 11})
                 for (int t = 0; t < 8; ++t) {
                     const auto major = view.tracks.find({part, t});
                     if (major == view.tracks.end()) view.tracks.erase({part, 16 + t});
                     else view.tracks[{part, 16 + t}] = major->second;
                 }
         }},
        {MakerId::Roland, {}, "Roland note pieces",
         "a duration of 255 marks a note that goes on in a next piece: a note of a whole number of 255-tick pieces "
         "is one Roland tick shorter",
         [](StyleView& view) {
             const auto RolandTicks = [](std::int32_t ticks) {
                 const std::int32_t q = 5 * ticks / 8, r = 5 * ticks % 8;
                 return r > 4 || (r == 4 && q % 2 == 1) ? q + 1 : q;
             };
             const auto RolandStyleTicks = [](std::int32_t ticks) { return 8 * ticks / 5 + (8 * ticks % 5 >= 3 ? 1 : 0); };
             for (auto& [key, track] : view.tracks) {
                 for (Item& item : track.items) {
                     if (std::get<1>(item) != kNote || key.second % 8 == 0) continue;
                     const std::int32_t d = RolandTicks(std::get<4>(item));
                     if (d >= 255 && d % 255 == 0) std::get<4>(item) = RolandStyleTicks(d - 1);
                 }
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        // ---- Yamaha SFF
        {MakerId::Yamaha, {}, "SFF disabled notes", kDisabledNotesReason, [](StyleView& v) { LeaveOut(v, kDisabled); }},
        {MakerId::Yamaha, {}, "SFF track type",
         "an SFF file holds no track type: the load gives every track type 4, as the empty style has it",
         [](StyleView& v) { TypeByPlace(v, -1); }},
        {MakerId::Yamaha, {}, "SFF high note limit of melodic tracks",
         "the SFF load raises the high note limit of a channel record below 67 to 67 where its track (slots 0 to 15) "
         "plays a melodic sound (0 to 15, 24 to 31, 40 to 111) on a channel other than 9 and 10",
         [](StyleView& v) {
             const auto found = v.makerData.find("channel records");
             if (found == v.makerData.end()) return;
             static const std::regex record(R"(^part (\d+) slot (\d+): .* to (\d+), .*, notes (\d+)-(\d+), .*; track sound (-?\d+)$)");
             std::string text;
             for (std::string line : TextLines(found->second)) {
                 std::smatch m;
                 if (std::regex_match(line, m, record)) {
                     const int slot = std::stoi(m[2]), channel = std::stoi(m[3]), high = std::stoi(m[5]), sound = std::stoi(m[6]);
                     const bool melodic = (sound >= 0 && sound <= 15) || (sound >= 24 && sound <= 31) || (sound >= 40 && sound <= 111);
                     if (slot < 16 && channel != 8 && channel != 9 && melodic && high < 67)
                         line.replace(static_cast<std::size_t>(m.position(5)), static_cast<std::size_t>(m.length(5)), "67");
                 }
                 text += line + "\n";
             }
             found->second = text;
         }},
        {MakerId::Yamaha, {}, "SFF name in mixed case",
         "the file's sequence name is the style name in mixed case with its blanks trimmed; the load reads it up "
         "to its trailing blanks and zero bytes",
         [](StyleView& v) {
             std::string name = TrimBlanks(ProperCaseName(v.name));
             while (!name.empty() && (name.back() == '\0' || name.back() == ' ')) name.pop_back();
             v.name = name;
         }},
        // ---- GEM WK2/3, WK4, WK6/8 and Genesys
        {MakerId::Gem, {}, "disabled notes", kDisabledNotesReason, [](StyleView& v) { LeaveOut(v, kDisabled); }},
        {MakerId::Gem, {}, "track type by place",
         "a GEM file holds no track type: the load gives a track the type of its place, drums for tracks 0 and 1, the "
         "bass for track 2",
         [](StyleView& v) { TypeByPlace(v, 2); }},
        {MakerId::Gem, {}, "name in the file's field",
         "a WK2/3 file holds 8 characters of the name, a bank 15, ended by a zero byte; the load reads them into "
         "16 places",
         [](StyleView& v) {
             v.name = v.name.substr(0, std::min<std::size_t>(v.name.find('\0'), StyleNameLength));
             PadName(v, 16);
         }},
        {MakerId::Gem, {kGemWk2Model}, "tempo in steps of 2",
         "a WK2/3 file holds half the tempo in a byte; an odd tempo is saved as the next even one",
         [](StyleView& v) { v.tempo = (v.tempo + 1) / 2 * 2; }},
        {MakerId::Gem, {}, "parts cut to the file's times",
         "a GEM file's times are a signed 16-bit word: a part longer than 32256 ticks is written up to its last "
         "whole bar by then, and the load gives its tracks that length",
         [](StyleView& v) {
             const std::int32_t bar = std::max<std::int32_t>(BarTicks, 1);
             const std::int32_t cut = std::max<std::int32_t>(1, kGemMaxPartTicks / bar) * bar;
             for (auto& [key, track] : v.tracks) {
                 if (track.settings[kLength] <= cut) continue;
                 std::erase_if(track.items, [cut](const Item& item) { return std::get<0>(item) >= cut; });
                 track.settings[kLength] = cut;
                 track.settings[kBars] = cut / bar;
             }
         }},
        {MakerId::Gem, {kGemWk2Model}, "one chord group over the WK2/3 memory",
         "a WK2/3 style over 65000 bytes is saved with the first chord group of each part that plays (the save "
         "tells how many notes that leaves out)",
         [](StyleView& v) {
             if (Wk2NotesLeftOut() == 0) return;
             std::map<int, int> keep;
             for (const auto& [key, track] : v.tracks) {
                 const int group = key.second / TracksPerChord;
                 auto [it, fresh] = keep.try_emplace(key.first, group);
                 if (!fresh) it->second = std::min(it->second, group);
             }
             std::erase_if(v.tracks, [&keep](const auto& entry) {
                 return entry.first.second / TracksPerChord != keep[entry.first.first];
             });
         }},
        {MakerId::Gem, {kGemWk2Model}, "no silent long notes",
         "a WK2/3 note of 256 steps or more starts with a note-on record (status 0x9n, type 0), which with velocity 0 "
         "is the end of a note: a silent note that long is not written",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks)
                 std::erase_if(track.items, [](const Item& item) {
                     return std::get<1>(item) == kNote && std::get<3>(item) == 0 && std::get<4>(item) >= 2048;
                 });
         }},
        {MakerId::Gem, {kGemWk2Model}, "24 steps a quarter",
         "a WK2/3 file counts times and lengths in steps of 8 ticks, a note at least one step; a note of 256 steps "
         "or more ends on a step of its own, at the part end at the latest",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks) {
                 for (Item& item : track.items) {
                     const std::int32_t t = std::get<0>(item);
                     const std::int32_t start = t - t % 8;
                     if (std::get<1>(item) == kNote) {
                         const std::int32_t length = std::get<4>(item);
                         if (length / 8 >= 256) {
                             std::int32_t end = t + length;
                             end -= end % 8;
                             if (track.settings[kLength] > 0) end = std::min(end, track.settings[kLength]);
                             std::get<4>(item) = end - start;
                         } else {
                             std::get<4>(item) = std::max(length / 8, 1) * 8;
                         }
                     }
                 }
                 MoveTimes(track, [](std::int32_t t) { return t - t % 8; });
                 std::stable_sort(track.items.begin(), track.items.end(),
                                  [](const Item& a, const Item& b) { return std::get<0>(a) < std::get<0>(b); });
                 // What the grid moves to tick 0 starts the track, as TakeStyle reads it: of
                 // several program changes on the first step the last in the track's order.
                 TakeStartSettings(track, true);
                 const Item* last = nullptr;
                 for (const Item& item : track.programsInOrder)
                     if (std::get<0>(item) < 8) last = &item;
                 if (last != nullptr && std::get<0>(*last) > 0) {
                     track.settings[kSound] = std::get<2>(*last);
                     track.settings[kBankMsb] = std::get<3>(*last);
                     track.settings[kBankLsb] = ProgramBankByte(*last);
                 }
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        {MakerId::Gem, {kGemWk4Model, kGemWk8Model, kGemGenesysModel}, "compressed notes in steps of 4 ticks",
         "with the option Compressed a bank stores a note shorter than 1024 ticks with its length in steps of 4 "
         "ticks, at least one step",
         [](StyleView& v) {
             if (Compressed == 0) return;
             for (auto& [key, track] : v.tracks) {
                 for (Item& item : track.items)
                     if (std::get<1>(item) == kNote && std::get<4>(item) < 1024)
                         std::get<4>(item) = std::max(std::get<4>(item), 4) / 4 * 4;
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        // ---- Kawai Z 1000 and CP
        {MakerId::Kawai, {}, "disabled notes", kDisabledNotesReason, [](StyleView& v) { LeaveOut(v, kDisabled); }},
        {MakerId::Kawai, {}, "name in the file's field",
         "the Z 1000 holds 12 characters of the name, the CP 18; the load reads the field into 18 places",
         [](StyleView& v) {
             v.name = v.name.substr(0, StyleNameLength);
             PadName(v, 18);
         }},
        {MakerId::Kawai, {}, "2-tick grid", "item offsets and note lengths are counted in units of 2 ticks",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks) {
                 for (Item& item : track.items)
                     if (std::get<1>(item) == kNote) std::get<4>(item) -= std::get<4>(item) % 2;
                 MoveTimes(track, [](std::int32_t t) { return t - t % 2; });
                 std::stable_sort(track.items.begin(), track.items.end(),
                                  [](const Item& a, const Item& b) { return std::get<0>(a) < std::get<0>(b); });
                 // What the grid moves to tick 0 starts the track, as TakeStyle reads it.
                 TakeStartSettings(track, true);
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        // ---- Technics
        {MakerId::Technics, {}, "KN disabled notes", kDisabledNotesReason, [](StyleView& v) { LeaveOut(v, kDisabled); }},
        {MakerId::Technics, {}, "KN compression cuts",
         "a set over the keyboard's memory (181, 232 or 340 blocks) is compressed: long tracks of the first composers "
         "lose their second half (or all but one bar), the part takes the new length and its bars; the save records each cut and "
         "tells the user which tracks lost how many notes",
         KnCompressionCuts},
        {MakerId::Technics, {}, "KN half ticks", "a composer keeps times and note lengths in steps of 2 ticks (96 a quarter)",
         KnHalfTicks},
        {MakerId::Technics, {}, "KN bend steps", "a composer keeps a bend as one 7-bit step of the set's bend range; a repeated step is not kept",
         KnBendSteps},
        {MakerId::Technics, {}, "KN modulation repeats", "a composer keeps the modulation as a running value: a repeat of the last one is not kept",
         [](StyleView& view) { KnKeepRunningValues(view, KnRunning{kController}); }},
        {MakerId::Technics, {}, "KN sustain on or off",
         "a composer keeps the sustain pedal (controller 64) as on or off: a value with bit 6 set reads back as 127, "
         "any other as 0",
         [](StyleView& view) {
             for (auto& [key, track] : view.tracks) {
                 for (Item& item : track.items)
                     if (std::get<1>(item) == kController && std::get<2>(item) == 64)
                         std::get<3>(item) = (std::get<3>(item) & 64) != 0 ? 127 : 0;
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        {MakerId::Technics, {2, 3, 5}, "KN composer names centred",
         "a KN2000 to KN5000 composer record holds its name centred within the model's name length (16 or 13 "
         "characters), blanks after it",
         [](StyleView& view) {
             const int width = std::clamp<int>(StyleNameLength, 0, kKnNameWidth);
             KnEditComposerRecords(view, [width](int, std::vector<int>& rows) {
                 if (rows.size() < static_cast<std::size_t>(kKnRowName + kKnNameWidth)) return;
                 std::string name;
                 for (int i = 0; i < width; ++i) name += static_cast<char>(rows[static_cast<std::size_t>(kKnRowName + i)]);
                 const std::size_t first = name.find_first_not_of(' ');
                 name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
                 // Placed from the 1-based position (w - w mod 2) / 2 + 1 - (1 - w mod 2 + n) / 2.
                 const int n = static_cast<int>(name.size());
                 const int at = name.empty() ? 0 : (width - width % 2) / 2 - (1 - width % 2 + n) / 2;
                 std::string centred = std::string(static_cast<std::size_t>(std::max(at, 0)), ' ') + name;
                 centred.resize(kKnNameWidth, ' ');
                 for (int i = 0; i < kKnNameWidth; ++i)
                     rows[static_cast<std::size_t>(kKnRowName + i)] = static_cast<unsigned char>(centred[static_cast<std::size_t>(i)]);
             });
         }},
        {MakerId::Technics, {1, 2, 3}, "KN composer record pan",
         "the composer writer sets the pan byte of tracks 1-4 in a composer record: 64 on KN1000 and KN2000, 0 on KN3000",
         [](StyleView& view) {
             KnEditComposerRecords(view, [](int, std::vector<int>& rows) {
                 for (int t = 1; t < 5; ++t)
                     if (static_cast<std::size_t>(KnSoundRow(t) + 2) < rows.size())
                         rows[static_cast<std::size_t>(KnSoundRow(t) + 2)] = DestinationModel == kKn3000 ? 0 : 64;
             });
         }},
        {MakerId::Technics, {1}, "KN1000 tempo in steps of 2", "the KN1000 panel memory keeps the tempo halved",
         [](StyleView& view) { view.tempo -= view.tempo % 2; }},
        {MakerId::Technics, {1}, "KN1000 composers numbered by the load",
         "a KN1000 composer name has 7 characters, and the load numbers the composers from the first on that share "
         "its name: their 7th character becomes 1, 2, 3 and so on, the tenth's 6th and 7th characters 10 (two mains fill "
         "the six main composers three by three)",
         KnNumberComposersOfOneName},
        {MakerId::Technics, {}, "KN record of a track",
         "a composer record keeps per track its sound, bank, pan, digital effect, volume and key byte: a load gives "
         "a track no bank LSB, expression, brightness or resonance",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks)
                 for (const int s : {kBankLsb, kExpression, kBrightness, kResonance}) track.settings[s] = -1;
         }},
        {MakerId::Technics, {}, "KN set named by its files",
         "a KN set keeps the style's name only as the name of its files (the set's number, then the name the save "
         "was given): a load names the style after the composer file, without the set number",
         [](StyleView& v) {
             const std::string stem = fs::path(CurrentFileName).stem().string();
             v.name = stem.size() > 2 ? stem.substr(2) : std::string();
         }},
        // ---- Wersi
        {MakerId::Wersi, {}, "Wersi disabled notes", kDisabledNotesReason, [](StyleView& v) { LeaveOut(v, kDisabled); }},
        {MakerId::Wersi, {}, "Wersi track type by place",
         "a Wersi file holds no track type: the load gives a track the type of its place, drums for tracks 0 and 1, "
         "the bass for track 2",
         [](StyleView& v) { TypeByPlace(v, 2); }},
        {MakerId::Wersi, {20, 21}, "Wersi name field",
         "the Pegasus files keep the name in a field of 10 characters, padded with blanks",
         [](StyleView& v) { PadName(v, 10); }},
        {MakerId::Wersi, {22}, "Wersi name field",
         "the Open Art System file keeps the name in a field of 16 characters, padded with blanks",
         [](StyleView& v) { PadName(v, 16); }},
        {MakerId::Wersi, {}, "Wersi sound without bank LSB",
         "the Wersi files keep a sound as bank and program: there is no bank LSB. A Pegasus track's program "
         "change of tick 0 behind a note of that tick stays a program change of the track, like those of later "
         "ticks",
         [](StyleView& v) {
             const bool pegasus = DestinationModel == kPegasusModel || DestinationModel == kPegasus2Model;
             for (auto& [key, track] : v.tracks) {
                 const Item* start = nullptr;   // the program change of tick 0 the track starts with
                 for (const Item& item : track.programsInOrder)
                     if (std::get<0>(item) == 0) start = &item;
                 if (pegasus && start != nullptr && (std::get<4>(*start) & kAfterTheNotesOfItsTick) != 0) continue;
                 track.settings[kBankLsb] = -1;
             }
         }},
        {MakerId::Wersi, {20}, "Wersi velocity in steps of 4",
         "a .STY note keeps bits 2 to 6 of its velocity (127 reads back as 124); a soft note of velocity 1 to 3 is "
         "saved as 4, the softest the file holds",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks) {
                 for (Item& item : track.items) {
                     if (std::get<1>(item) != kNote) continue;
                     const int velocity = std::get<3>(item);
                     std::get<3>(item) = velocity > 0 && velocity < 4 ? 4 : velocity / 8 * 8 + (velocity & 4);
                 }
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        {MakerId::Wersi, {22}, "Wersi OAS sound per track slot",
         "the Open Art System file keeps one sound per track slot, as its place in the sound list of the chosen "
         "set, and holds no program changes: the slot plays the sound main A's track starts with (its last program "
         "change at tick 0, looked up in the set's list, where it has one; a sound the set lacks takes the set's "
         "first sound), or for a track main A hardly plays (fewer than 3 events, its end marker included) that of "
         "the last part that plays it",
         [](StyleView& v) {
             for (int t = 0; t < TracksPerChord; ++t) {
                 const std::optional<std::pair<std::int32_t, std::int32_t>> sound = OasSlotSound(v, t);
                 for (auto it = v.tracks.begin(); it != v.tracks.end();) {
                     auto& [key, track] = *it;
                     if (key.second % TracksPerChord != t) {
                         ++it;
                         continue;
                     }
                     // A track that holds nothing but program changes holds nothing in the file.
                     if (track.events - 1 == static_cast<std::int32_t>(track.programsInOrder.size())) {
                         it = v.tracks.erase(it);
                         continue;
                     }
                     std::erase_if(track.items, [](const Item& item) { return std::get<1>(item) == kProgram; });
                     if (sound) std::tie(track.settings[kSound], track.settings[kBankMsb]) = *sound;
                     ++it;
                 }
             }
         }},
        {MakerId::Wersi, {20, 21}, "Wersi shortened to fit 32767 bytes",
         "a style too big for the file loses chord types and main bars as the save told the user (the .STY "
         "chord-type table names none of the chord types left out): the file holds "
         "the mains' length in bars (the .STY part header, the .STE main length), so the mains come back that many "
         "bars long",
         [](StyleView& v) {
             const WersiFileCut& cut = WersiWriterCut;
             if (!cut.cut) return;
             std::erase_if(v.tracks, [&cut](const auto& entry) {
                 return (cut.keptChordTypes & (1 << (entry.first.second / TracksPerChord))) == 0;
             });
             // The .STY chord-type table names no chord type the file leaves out.
             if (const auto table = v.makerData.find("Wersi chord-type table"); table != v.makerData.end()) {
                 std::istringstream in(table->second);
                 std::ostringstream out;
                 std::string word;
                 for (int d = 0; d < 8 && in >> word >> word; ++d) {
                     out << "part " << d << ":";
                     for (int c = 0, value = 0; c < 8 && in >> value; ++c)
                         out << " " << ((cut.keptChordTypes & (1 << c)) != 0 ? value : 0);
                     out << "\n";
                 }
                 table->second = out.str();
             }
             if (cut.mainBars <= 0) return;
             // The file part of the mains (and on a Pegasus also of the fills) ends there.
             const std::int32_t end = cut.mainBars * BarTicks;
             for (auto it = v.tracks.begin(); it != v.tracks.end();) {
                 auto& [key, track] = *it;
                 const bool mains = key.first <= 1;
                 if (mains || (cut.fillsCut && key.first <= 3)) {
                     std::erase_if(track.items, [end](const Item& item) { return std::get<0>(item) >= end; });
                     if (mains) {
                         track.settings[kLength] = end;
                         track.settings[kBars] = cut.mainBars;
                     }
                 }
                 // A track whose notes all lie past the cut keeps its slot's start settings
                 // (sound, levels, effects): the file holds them, the track stays.
                 ++it;
             }
         }},
        {MakerId::Wersi, {21}, "Wersi Pegasus2 note of at most 4095 ticks",
         "a .STE note record holds the length in 12 bits; a longer note is saved 4095 ticks long, as the save tells "
         "the user",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks) {
                 for (Item& item : track.items)
                     if (std::get<1>(item) == kNote) std::get<4>(item) = std::min(std::get<4>(item), kMaxSteNoteLength);
                 std::sort(track.items.begin(), track.items.end());
             }
         }},

        // ---- Solton MS 40/50 (24) and Ketron X1, SD1, XD9 (25, 26, 27) pattern files.
        {MakerId::Solton, {}, "removed events and disabled notes",
         "the pattern data holds a record for a real event only: a removed event (a program change or controller the "
         "header states, a drum note the keyboard adds by a header flag) and a disabled note (merged into the note "
         "before it by the overlap repair) are not written",
         [](StyleView& v) {
             LeaveOut(v, kRemoved);
             LeaveOut(v, kDisabled);
         }},
        {MakerId::Solton, {24}, "name of 8 characters", "the MS 40/50 header holds the name in 8 characters, blank-padded",
         [](StyleView& v) { PadName(v, 8); }},
        {MakerId::Solton, {25, 26, 27}, "name of 10 characters", "the Ketron header holds the name in 10 characters, blank-padded",
         [](StyleView& v) { PadName(v, 10); }},
        {MakerId::Solton, {}, "pattern steps",
         "the pattern data holds times in steps of 4 ticks (48 a quarter note), the step of the time word (rounded "
         "down), and note ends on the step nearest them, at least one step after the start; nothing at or behind the "
         "end of its part; volume, pan and expression changes on the first step are the header's",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks) {
                 const std::int32_t length = track.settings[kLength];
                 std::erase_if(track.items, [&](const Item& item) {
                     const std::int32_t t = std::get<0>(item);
                     if (length > 0 && t >= length) return true;
                     const int c = std::get<2>(item);
                     return std::get<1>(item) == kController && t < 4 && (c == 7 || c == 10 || c == 11);
                 });
                 for (Item& item : track.items) {
                     const std::int32_t t = std::get<0>(item);
                     if (std::get<1>(item) == kNote && std::get<3>(item) > 0) {
                         const std::int32_t l = std::get<4>(item);
                         const std::int32_t end = std::min(l <= 0 ? t / 4 : std::max((l + t + 2) / 4, t / 4 + 1), 4095);
                         std::get<4>(item) = end * 4 - t / 4 * 4;
                     }
                 }
                 MoveTimes(track, [](std::int32_t t) { return t / 4 * 4; });
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        {MakerId::Solton, {}, "first program is the sound",
         "a pattern file names a track's sound in its header: the loader takes the first program change before the "
         "track's first note (in its step or earlier) as the sound; the MS 40/50 has one drum kit for the style, "
         "that of the first drum track that plays (main variation 1's where it has drums)",
         [](StyleView& v) {
             const int tracks = std::max<int>(TracksPerChord, 1);
             std::int32_t kit = -1;
             for (auto& [key, track] : v.tracks) {
                 std::int32_t firstNote = INT32_MAX;
                 for (const Item& item : track.items)
                     if (std::get<1>(item) == kNote && std::get<3>(item) > 0) firstNote = std::min(firstNote, std::get<0>(item) / 4);
                 const auto first = std::find_if(track.items.begin(), track.items.end(), [&](const Item& i) {
                     return std::get<1>(i) == kProgram && std::get<0>(i) / 4 <= firstNote;
                 });
                 if (first != track.items.end()) {
                     track.settings[kSound] = std::get<2>(*first);
                     track.settings[kBankMsb] = std::get<3>(*first);
                     track.items.erase(first);
                 }
                 // Further program changes that came onto tick 0 with the steps start the track too.
                 std::erase_if(track.items, [&settings = track.settings](const Item& i) {
                     if (std::get<0>(i) != 0 || std::get<1>(i) != kProgram) return false;
                     settings[kSound] = std::get<2>(i);
                     settings[kBankMsb] = std::get<3>(i);
                     return true;
                 });
                 const bool plays = firstNote != INT32_MAX;
                 if (DestinationModel == 24 && kit < 0 && key.second % tracks == 0 && plays) kit = track.settings[kSound];
             }
             if (DestinationModel != 24 || kit < 0) return;
             for (auto& [key, track] : v.tracks)
                 if (key.second % tracks == 0) track.settings[kSound] = kit, track.settings[kBankMsb] = 0;
         }},
        {MakerId::Solton, {}, "fill resets",
         "a save starts each fill's part-tracks with a pitch-bend and a modulation reset where the main variations "
         "bend or modulate that track, so that a fill never plays on bent or modulated",
         [](StyleView& v) {
             const bool ketron = DestinationModel != 24;
             const int tracks = std::max<int>(TracksPerChord, 1);
             std::set<int> bends, modulates;
             for (const auto& [key, track] : v.tracks) {
                 if (!ketron && key.first > 10) continue;
                 std::int32_t firstNote = INT32_MAX;
                 for (const Item& item : track.items)
                     if (std::get<1>(item) == kNote && std::get<3>(item) > 0) firstNote = std::min(firstNote, std::get<0>(item) / 4);
                 for (const Item& item : track.items) {
                     if (key.first > 3) break;
                     if (std::get<1>(item) == kPitchBend) bends.insert(key.second % tracks);
                     if (std::get<1>(item) == kController && std::get<2>(item) == 1 && std::get<0>(item) / 4 <= firstNote)
                         modulates.insert(key.second % tracks);
                 }
             }
             const int firstFill = ketron ? FillParts[1] : 6, lastFill = ketron ? FillParts[4] : 8;
             for (auto& [key, track] : v.tracks) {
                 if (key.first < firstFill || key.first > lastFill) continue;
                 const auto starts = [&items = track.items](int kind, int d1, int d2) {
                     return std::any_of(items.begin(), items.end(), [&](const Item& i) {
                         return std::get<0>(i) == 0 && std::get<1>(i) == kind && std::get<2>(i) == d1 && std::get<3>(i) == d2;
                     });
                 };
                 if (modulates.count(key.second % tracks) && !starts(kController, 1, 0)) track.items.emplace_back(0, kController, 1, 0, 0);
                 if (bends.count(key.second % tracks) && !starts(kPitchBend, 0, 64)) track.items.emplace_back(0, kPitchBend, 0, 64, 0);
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        {MakerId::Solton, {}, "event coding",
         "pattern records hold no pitch-bend fine value and a few controllers only (MS 40/50: 1, 7, 10, 11, 64, 66, "
         "91, 93 in 6-bit values; Ketron: 1, 5, 7, 9, 10, 11, 64, 65, 66, 84, 85, 91); pedals are on or off; the "
         "MS 40/50 drum track takes no controller or program change; before a track's first note, reverb, chorus, "
         "pan and a pedal release are the header's",
         [](StyleView& v) {
             const bool ms50 = DestinationModel == 24;
             const int tracks = std::max<int>(TracksPerChord, 1);
             for (auto& [key, track] : v.tracks) {
                 const bool drums = key.second % tracks == 0;
                 std::int32_t firstNote = INT32_MAX;   // in steps: the first note's step counts as before it
                 for (const Item& item : track.items)
                     if (std::get<1>(item) == kNote && std::get<3>(item) > 0) firstNote = std::min(firstNote, std::get<0>(item) / 4);
                 std::erase_if(track.items, [&](const Item& item) {
                     const int kind = std::get<1>(item), c = std::get<2>(item), value = std::get<3>(item);
                     if (ms50 && drums && (kind == kController || kind == kProgram || kind == kPitchBend)) return true;
                     if (kind != kController) return false;
                     if (std::get<0>(item) / 4 <= firstNote && (c == 91 || c == 93 || c == 10 || (c == 64 && value < 63))) return true;
                     static constexpr int kMs50[] = {1, 7, 10, 11, 64, 66, 91, 93};
                     static constexpr int kKetron[] = {1, 5, 7, 9, 10, 11, 64, 65, 66, 84, 85, 91};
                     return ms50 ? std::find(std::begin(kMs50), std::end(kMs50), c) == std::end(kMs50)
                                 : std::find(std::begin(kKetron), std::end(kKetron), c) == std::end(kKetron);
                 });
                 for (Item& item : track.items) {
                     if (std::get<1>(item) == kPitchBend) std::get<2>(item) = 0;
                     if (std::get<1>(item) != kController) continue;
                     const int c = std::get<2>(item);
                     int& value = std::get<3>(item);
                     if (c == 64 || c == 65 || c == 66) value = value >= 64 ? 64 : 0;
                     else if (ms50) value = value / 2 * 2;
                 }
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        {MakerId::Solton, {}, "one mix per track",
         "the header holds one volume and one pan per track (those the first part-track that plays it starts with) and "
         "one reverb and chorus (the mean of what the part-tracks that play it start with), MS 40/50 in steps of 8 "
         "with the drum track centred and dry; a sound is a program of 7 bits and a bank; it holds no expression, "
         "resonance or brightness",
         [](StyleView& v) {
             const bool ms50 = DestinationModel == 24;
             const int tracks = std::max<int>(TracksPerChord, 1);
             const auto plays = [](const TrackView& track) {
                 return std::any_of(track.items.begin(), track.items.end(),
                                    [](const Item& i) { return std::get<1>(i) == kNote && std::get<3>(i) > 0; });
             };
             std::map<int, std::array<std::int32_t, 4>> mix;   // volume, pan, reverb, chorus
             for (int k = 0; k < tracks; ++k) {
                 std::array<std::int32_t, 4> m = {-1, -1, 0, 0};
                 for (const auto& [key, track] : v.tracks)
                     if (key.second % tracks == k && plays(track)) {
                         m[0] = track.settings[kVolume], m[1] = track.settings[kPan];
                         break;
                     }
                 for (int s = 0; s < 2; ++s) {
                     std::int32_t sum = 0, n = 0;
                     for (const auto& [key, track] : v.tracks) {
                         if (key.second % tracks != k) continue;
                         const std::int32_t x = track.settings[s == 0 ? kReverb : kChorus];
                         if (plays(track) && x >= 0) sum += x, ++n;
                     }
                     m[2 + s] = n == 0 ? 0 : sum / n;
                 }
                 if (ms50) {
                     for (int i = 1; i < 4; ++i)
                         if (m[i] >= 0) m[i] = std::clamp(m[i] / 8, 0, 15) * 8;
                     if (k == 0) m[1] = 64, m[3] = 0;
                 } else {
                     m[2] = std::min(m[2], 127), m[3] = std::min(m[3], 127);
                 }
                 mix[k] = m;
             }
             for (auto& [key, track] : v.tracks) {
                 const std::array<std::int32_t, 4>& m = mix[key.second % tracks];
                 if (m[0] >= 0) track.settings[kVolume] = m[0];
                 if (m[1] >= 0) track.settings[kPan] = m[1];
                 track.settings[kReverb] = m[2];
                 track.settings[kChorus] = m[3];
                 track.settings[kExpression] = track.settings[kResonance] = track.settings[kBrightness] = -1;
                 if (track.settings[kSound] >= 0) track.settings[kSound] %= 128;
             }
         }},

        // ---- Korg i-series (i1-i5/ix300, i30-i50): the style record's own limits.
        {MakerId::Korg, {}, "disabled notes", kDisabledNotesReason, [](StyleView& v) { LeaveOut(v, kDisabled); }},
        {MakerId::Korg, {11}, "name field of 10 characters",
         "the record keeps the name in a field of 10 characters, padded with blanks",
         [](StyleView& v) {
             std::replace(v.name.begin(), v.name.end(), '\0', ' ');
             PadName(v, 10);
         }},
        {MakerId::Korg, {12}, "name field of 16 characters",
         "the record keeps the name in a field of 16 characters, padded with blanks",
         [](StyleView& v) {
             std::replace(v.name.begin(), v.name.end(), '\0', ' ');
             PadName(v, 16);
         }},
        {MakerId::Korg, {11, 12}, "sound as bank LSB and program",
         "the record keeps a track's sound as its bank LSB and program: a load gives the track no bank MSB but "
         "that of a program change of tick 0 the track holds",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks)
                 if (std::none_of(track.programsInOrder.begin(), track.programsInOrder.end(),
                                  [](const Item& item) { return std::get<0>(item) == 0; }))
                     track.settings[kBankMsb] = -1;
         }},
        {MakerId::Korg, {11, 12}, "velocity in 6 bits",
         "a note event keeps the velocity without its lowest bit; a sounding note keeps at least 2; the loudest "
         "the record holds (126) reads back as 127",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks) {
                 for (Item& item : track.items)
                     if (std::get<1>(item) == kNote && std::get<3>(item) > 0)
                         std::get<3>(item) = std::get<3>(item) >= 126 ? 127 : std::max(std::get<3>(item) & 0x7E, 2);
                 std::sort(track.items.begin(), track.items.end());
             }
         }},
        {MakerId::Korg, {11, 12}, "steps of 2 ticks",
         "positions and lengths count steps of 2 ticks: a time is rounded down to its step, a note's length too; "
         "a note tied over a bar line keeps its end (rounded down to its step); what lands on tick 0 starts the track",
         [](StyleView& v) {
             const std::int32_t bar = std::max<std::int32_t>(BarTicks, 1);
             for (auto& [key, track] : v.tracks) {
                 for (Item& item : track.items) {
                     const std::int32_t t = std::get<0>(item);
                     if (std::get<1>(item) == kNote) {
                         const std::int32_t length = std::get<4>(item);
                         const bool tied = length > 0 && (t + length - 1) / bar > t / bar;
                         std::get<4>(item) = tied ? (t + length) - (t + length) % 2 - (t - t % 2) : length - length % 2;
                     }
                 }
                 MoveTimes(track, [](std::int32_t t) { return t - t % 2; });
                 std::sort(track.items.begin(), track.items.end());
                 // A program change or controller on tick 1 lands on tick 0 and starts the track,
                 // after those of tick 0: the writer codes a track in time order. Of several
                 // program changes the last in that order is the sound.
                 const Item* last = nullptr;
                 for (const Item& item : track.programsInOrder)
                     if (std::get<0>(item) < 2 && (last == nullptr || std::get<0>(item) >= std::get<0>(*last))) last = &item;
                 TakeStartSettings(track, true);
                 if (last != nullptr && std::get<0>(*last) > 0) {
                     track.settings[kSound] = std::get<2>(*last);
                     track.settings[kBankMsb] = std::get<3>(*last);
                     track.settings[kBankLsb] = ProgramBankByte(*last);
                 }
             }
         }},
        {MakerId::Korg, {11, 12}, "overlap repair of the slot reader",
         "the slot reader ends a note still sounding when its key is struck again, 2 ticks before the strike; a note "
         "that would keep fewer than 3 ticks takes over the strike, which stays as a disabled note; a note that starts "
         "past its part is disabled, one that ends past it is cut; the load tells the user how many notes it disabled",
         [](StyleView& v) {
             int disabled = 0;
             for (auto& [key, track] : v.tracks) {
                 const std::int32_t partLength = track.settings[kLength];
                 std::array<Item*, 128> last{};
                 for (Item& c : track.items) {
                     if (std::get<1>(c) != kNote || std::get<2>(c) < 0 || std::get<2>(c) > 127) continue;
                     Item*& previous = last[static_cast<std::size_t>(std::get<2>(c))];
                     bool keptPrevious = false;
                     if (previous != nullptr && std::get<0>(c) > std::get<0>(*previous) &&
                         std::get<0>(*previous) + std::get<4>(*previous) >= std::get<0>(c)) {
                         const std::int32_t gap = std::get<0>(c) - std::get<0>(*previous);
                         if (gap >= 3) {
                             std::get<4>(*previous) = gap > 10 ? gap - 2 : gap;
                         } else {
                             std::get<4>(*previous) = std::max(std::get<0>(c) + std::get<4>(c) - std::get<0>(*previous), 0);
                             std::get<1>(c) = kDisabled;
                             keptPrevious = true;
                             ++disabled;
                         }
                     }
                     if (partLength > 0 && std::get<0>(c) + std::get<4>(c) > partLength) {
                         if (std::get<0>(c) >= partLength) {
                             if (std::get<1>(c) == kNote) ++disabled;
                             std::get<1>(c) = kDisabled;
                             std::get<4>(c) = 0;
                         } else {
                             std::get<4>(c) = partLength - std::get<0>(c);
                         }
                     }
                     if (!keptPrevious) previous = &c;
                 }
                 std::sort(track.items.begin(), track.items.end());
             }
             v.makerData["notes the load says it dropped"] = std::to_string(disabled);
         }},
        // ---- Korg PA-80/60: the style folder's info and performance files, the element MIDI files.
        {MakerId::Korg, {13}, "PA-80 track levels",
         "the performance keeps a track's volume, pan, reverb, chorus and expression: a load gives the track no "
         "brightness or resonance but those of a controller of tick 0 its element file holds",
         [](StyleView& v) {
             for (auto& [key, track] : v.tracks) {
                 const auto held = [&track](int number) {
                     return std::find(track.startControllers.begin(), track.startControllers.end(), number) !=
                            track.startControllers.end();
                 };
                 if (!held(74)) track.settings[kBrightness] = -1;
                 if (!held(71)) track.settings[kResonance] = -1;
             }
         }},
        {MakerId::Korg, {13}, "name field of 18 characters",
         "the style info keeps the name the bank lists (trimmed of blanks) in a field of 18 characters, padded with "
         "blanks",
         [](StyleView& v) {
             std::replace(v.name.begin(), v.name.end(), '\0', ' ');
             const std::size_t first = v.name.find_first_not_of(' ');
             v.name = first == std::string::npos ? std::string() : v.name.substr(first, v.name.find_last_not_of(' ') - first + 1);
             v.name.resize(18, ' ');
         }},
    };
    return rows;
}


// ---- What a destination's format forces on what a style plays: one row per maker and rule,
// with its reason. A row turns what the converted style played (`expected`, taken before the
// save) into what the format keeps, from the style as saved (`saved`) and the format's rule.
struct PlayedNormalisation {
    MakerId maker;
    std::vector<std::uint8_t> models;
    const char* name;
    const char* reason;
    std::function<void(played::PlayedStyle& expected, const StyleView& saved)> apply;
};

// What a track plays at its first note once a format's time grid (times counted in steps of
// `step` ticks, each event on the step it falls in) has moved its events: a level's controller
// behind the first note but within the note's step lands on the note's tick and is heard with
// it (the last of them in time order; a reset of all controllers is an expression of 127).
void LevelsOnTheGrid(played::PlayedStyle& expected, const StyleView& saved, std::int32_t step) {
    for (auto& [key, track] : expected) {
        const auto found = saved.tracks.find({std::get<0>(key), played::PlayedSlot(key)});
        if (found == saved.tracks.end()) continue;
        const std::vector<Item>& items = found->second.items;
        std::int32_t first = -1;
        for (const Item& item : items)
            if (std::get<1>(item) == kNote && std::get<3>(item) > 0 && (first < 0 || std::get<0>(item) < first))
                first = std::get<0>(item);
        if (first < 0) continue;
        const std::int32_t lands = first - first % step;
        for (int l = 0; l < played::kLevelCount; ++l) {
            std::int32_t latest = -1;
            for (const Item& item : items) {
                const std::int32_t t = std::get<0>(item);
                if (std::get<1>(item) != kController || t <= first || t - t % step != lands || t < latest) continue;
                const int number = std::get<2>(item);
                if (number == played::kLevelControllers[l]) {
                    track.levels[static_cast<std::size_t>(l)] = std::get<3>(item);
                    latest = t;
                } else if (l == played::kExpression && number == 121) {
                    track.levels[static_cast<std::size_t>(l)] = 127;
                    latest = t;
                }
            }
        }
    }
}

const std::vector<PlayedNormalisation>& PlayedNormalisations() {
    static const std::vector<PlayedNormalisation> rows = {
        // (each maker's rows follow here, one block per maker)
        // Roland: the save fills and copies parts and chord groups before it writes them (the
        // rows of the same names above); a track it copies plays as the track it copies.
        {MakerId::Roland, {}, "Roland empty parts filled by the save",
         "a Roland keyboard plays every part: the save gives an empty intro, fill or ending the tracks of its "
         "donor part (a fill the other fill of its kind where that one holds data, otherwise Original Basic), "
         "which play as the donor's",
         [](played::PlayedStyle& expected, const StyleView& saved) {
             std::set<int> withData;
             for (const auto& [key, track] : saved.tracks) withData.insert(key.first);
             for (const int part : {0, 1, 6, 7, 8, 9, 10, 11}) {
                 if (withData.count(part)) continue;
                 int donor = 2;
                 if (part == 6 || part == 7) donor = part + 2;
                 if (part == 8 || part == 9) donor = part - 2;
                 if (donor != 2 && !withData.count(donor)) donor = 2;
                 if (!withData.count(donor)) continue;
                 withData.insert(part);
                 played::PlayedStyle copies;
                 for (const auto& [key, track] : expected)
                     if (std::get<0>(key) == donor) copies[{part, std::get<1>(key), std::get<2>(key)}] = track;
                 expected.merge(copies);
             }
         }},
        {MakerId::Roland, {}, "Roland seventh of intros and endings (option inend7thmajor)",
         "with the option on, the save gives the intros and endings the major chord's tracks for the seventh "
         "chord, which play as the major chord's",
         [](played::PlayedStyle& expected, const StyleView&) {
             if (InEnd7thMajor == 0) return;
             for (const int part : {0, 1, 10, 11})
                 for (int t = 0; t < 8; ++t) {
                     const auto major = expected.find({part, 0, t});
                     if (major == expected.end()) expected.erase({part, 2, t});
                     else expected[{part, 2, t}] = major->second;
                 }
         }},
        {MakerId::Roland, {}, "Roland drums of minor and seventh (option drumsmami7)",
         "with the option on, the save gives the minor and the seventh chord the major chord's drum track where "
         "their lengths are equal, which plays as the major chord's",
         [](played::PlayedStyle& expected, const StyleView& saved) {
             if (DrumsMaMi7 == 0) return;
             // The lengths as the save compares them: after its fills and copies.
             StyleView edited = saved;
             for (const Normalisation& n : Normalisations())
                 if (n.maker == MakerId::Roland && (std::string(n.name) == "Roland empty parts filled by the save" ||
                                                    std::string(n.name) == "Roland seventh of intros and endings (option inend7thmajor)"))
                     n.apply(edited);
             for (int part = 0; part < 12; ++part)
                 for (const int group : {1, 2}) {
                     const auto major = edited.tracks.find({part, 0});
                     const auto drums = edited.tracks.find({part, 8 * group});
                     const std::int32_t majorLength = major == edited.tracks.end() ? -1 : major->second.settings[kLength];
                     const std::int32_t drumsLength = drums == edited.tracks.end() ? majorLength : drums->second.settings[kLength];
                     if (majorLength != drumsLength) continue;
                     const auto played = expected.find({part, 0, 0});
                     if (played == expected.end()) expected.erase({part, group, 0});
                     else expected[{part, group, 0}] = played->second;
                 }
         }},

        // ---- Technics
        {MakerId::Technics, {}, "KN compression cuts",
         "a set over the keyboard's memory is compressed by the save: long tracks of the first composers lose their "
         "second half (or all but one bar), as the save records each cut and tells the user; a track whose notes all "
         "lie behind the length kept plays nothing after the load",
         [](played::PlayedStyle& expected, const StyleView& saved) {
             const int tracks = std::max<int>(TracksPerChord, 1);
             for (const KnCut& cut : KnCuts) {
                 if (cut.why != KnCut::Why::Memory || cut.track < 0) continue;
                 for (const auto& [key, track] : saved.tracks) {
                     if (key.first != cut.column || key.second % tracks != cut.track) continue;
                     const bool keepsANote = std::any_of(track.items.begin(), track.items.end(), [&cut](const Item& item) {
                         return std::get<1>(item) == kNote && std::get<0>(item) < cut.keptTicks;
                     });
                     if (!keepsANote) expected.erase({key.first, key.second / tracks, key.second % tracks});
                 }
             }
         }},

        // ---- Korg i-series
        {MakerId::Korg, {11, 12}, "levels on the steps of 2 ticks",
         "a Korg i-series style counts times in steps of 2 ticks (the row \"steps of 2 ticks\"): a level set one "
         "tick behind a track's first note lands on the note's tick and sounds with it",
         [](played::PlayedStyle& expected, const StyleView& saved) { LevelsOnTheGrid(expected, saved, 2); }},

        // ---- Kawai
        {MakerId::Kawai, {}, "levels on the 2-tick grid",
         "a Kawai style counts item offsets in units of 2 ticks (the row \"2-tick grid\"): a level set one tick "
         "behind a track's first note lands on the note's tick and sounds with it",
         [](played::PlayedStyle& expected, const StyleView& saved) { LevelsOnTheGrid(expected, saved, 2); }},

        // ---- GEM WK2/3, WK4, WK6/8 and Genesys
        {MakerId::Gem, {kGemWk2Model}, "levels on the WK2/3 steps of 8 ticks",
         "a WK2/3 file counts times in steps of 8 ticks (the row \"24 steps a quarter\"): a level set within the "
         "step of a track's first note lands on the note's tick and sounds with it",
         [](played::PlayedStyle& expected, const StyleView& saved) { LevelsOnTheGrid(expected, saved, 8); }},
        {MakerId::Gem, {kGemWk2Model}, "one chord group over the WK2/3 memory",
         "a WK2/3 file holds at most 65000 bytes of blocks: a style over them is saved with one block per part, "
         "its first chord group that holds events (the save tells how many notes that leaves out), and the tracks "
         "of the other chord groups play nothing after the load",
         [](played::PlayedStyle& expected, const StyleView& saved) {
             if (Wk2NotesLeftOut() == 0) return;
             std::map<int, int> kept;
             for (const auto& [key, track] : saved.tracks) {
                 const int group = key.second / TracksPerChord;
                 auto [it, fresh] = kept.try_emplace(key.first, group);
                 if (!fresh) it->second = std::min(it->second, group);
             }
             std::erase_if(expected, [&kept](const auto& entry) {
                 const auto part = kept.find(std::get<0>(entry.first));
                 return part != kept.end() && std::get<1>(entry.first) != part->second;
             });
         }},

        // ---- Wersi
        {MakerId::Wersi, {20, 21}, "Wersi shortened to fit 32767 bytes",
         "a .STY or .STE file holds at most 32767 bytes (the writer's size limit): a style too big for "
         "it is written with fewer chord types (the .STY chord-type table, bytes 36 to 99, names none of the others) "
         "and, where that is not enough, with shorter mains (the .STY part header's bars, byte 164, or the .STE "
         "main length), as the save tells the user and its error log keeps; the tracks of a chord type left out play "
         "nothing after the load, nor does a track of the mains (on a Pegasus also of the fills, which end with main "
         "A in its file part) whose notes all lie past the bars the file keeps",
         [](played::PlayedStyle& expected, const StyleView& saved) {
             const WersiFileCut& cut = WersiWriterCut;
             if (!cut.cut) return;
             const std::int32_t barTicks =
                 saved.timeSignature[2] > 0 ? 768 / saved.timeSignature[2] * saved.timeSignature[0] : 768;
             const std::int32_t end = cut.mainBars * barTicks;
             std::erase_if(expected, [&](const auto& entry) {
                 const auto& [part, group, track] = entry.first;
                 if ((cut.keptChordTypes & (1 << group)) == 0) return true;
                 if (cut.mainBars <= 0 || !(part <= 1 || (cut.fillsCut && part <= 3))) return false;
                 const auto found = saved.tracks.find({part, group * TracksPerChord + track});
                 if (found == saved.tracks.end()) return false;
                 return std::none_of(found->second.items.begin(), found->second.items.end(), [end](const Item& item) {
                     return std::get<1>(item) == kNote && std::get<0>(item) < end;
                 });
             });
         }},
    };
    return rows;
}

// The destinations whose comparison of what a style plays is not whole yet: their differences
// are printed, not failed. The list only shrinks.
const std::set<std::uint8_t> kPlayedNotYetWhole = {};
// The destinations whose saves still depend on what was converted or saved before.
const std::set<std::uint8_t> kSavesNotYetWhole = {};
// Destinations whose conversion still leaves notes of the parts it takes out without counting
// them, for reasons not found yet: their balance is printed, not yet held. The list only shrinks.
const std::set<std::uint8_t> kBalanceNotYetWhole = {};
// Destinations whose converted tracks do not yet all play their source channel's levels.
const std::set<std::uint8_t> kSourceLevelsNotYetWhole = {};
// Destinations whose tracks that join several source channels do not yet play each channel's
// notes at that channel's own loudness.
const std::set<std::uint8_t> kJoinedBalanceNotYetWhole = {};

// ---- The way back: the result of converting a saved file into Yamaha plays no note that
// its source part did not play, chord group by chord group. A track shorter than its part
// repeats (the keyboard loops it), and a destination part longer than its source repeats
// the source; so a result note is one the source plays when some track of the source's
// group starts a note at that time within the track's length, and a group of the result
// starts at most as many notes as the source's tracks start over the result's length.
struct SourceTrackNotes {
    std::int32_t length = 1;
    std::set<std::int32_t> times;   // within the length
    int count = 0;
};

std::vector<SourceTrackNotes> SourceGroupTracks(std::uint8_t from, int group) {
    std::vector<SourceTrackNotes> tracks;
    for (int slot = group * ImpTrackStride; slot < (group + 1) * ImpTrackStride; ++slot) {
        if (!ImpData.HasHeader(from, slot)) continue;
        SourceTrackNotes track;
        track.length = std::max<std::int32_t>(ImpData.Header(from, slot).LengthTicks, 1);
        for (const Note& n : Notes(ImpData, from, slot, slot)) {
            track.times.insert(n.time % track.length);
            ++track.count;
        }
        if (track.count > 0) tracks.push_back(std::move(track));
    }
    return tracks;
}

// The program changes' ticks of a track of the result.
std::set<std::int32_t> ProgramTicks(int part, int slot) {
    std::set<std::int32_t> ticks;
    if (!StyleData.HasHeader(part, slot)) return ticks;
    const TrackHeader& h = StyleData.Header(part, slot);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (h.FirstEvent < 0 || at >= StyleData.events.size()) break;
        if ((StyleData.events[at].Status & 0xF0) == 0xC0) ticks.insert(StyleData.events[at].Time);
    }
    return ticks;
}

// The notes of a result part that its source part does not play.
int NotesAdded(int part, std::uint8_t from) {
    std::int32_t resultLength = 1;
    for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot)
        if (StyleData.HasHeader(part, slot)) resultLength = std::max(resultLength, StyleData.Header(part, slot).LengthTicks);
    // Where the source's chord groups are not the major, minor and seventh ones (Korg chord
    // variations, Pegasus2 chord types), the converter may build a chord of the result from
    // any of them.
    const bool common = KeptChordGroups() > 1 || ImpChordGroups <= 1 || IsCommonChordGroup(SourceModel, 1);
    int added = 0;
    for (int group = 0; group < KeptChordGroups(); ++group) {
        std::vector<std::vector<SourceTrackNotes>> sources;
        if (common) {
            // A group the source leaves empty is built from its major group.
            std::vector<SourceTrackNotes> own = SourceGroupTracks(from, group < ImpChordGroups ? group : 0);
            sources.push_back(own.empty() ? SourceGroupTracks(from, 0) : std::move(own));
        } else {
            for (int g = 0; g < std::max<int>(ImpChordGroups, 1); ++g) sources.push_back(SourceGroupTracks(from, g));
        }
        int most = 0;
        for (const auto& tracks : sources) {
            int count = 0;
            for (const SourceTrackNotes& t : tracks) count += t.count * ((resultLength + t.length - 1) / t.length);
            most = std::max(most, count);
        }
        // A track that plays for several chord groups (a Yamaha track for the major and the
        // seventh chord, built from the major group) is the lowest of them's.
        // Each note with the ticks it may come from. Where the converter folds two tracks into
        // one that plays both sounds, two program changes never share a tick: the events at the
        // second one move up to 4 ticks later, toward the next event. A third program change
        // of that tick moves with them and then on again from their new tick: a note at a
        // program change's tick comes from the tick of the program change before it, where
        // that lies at most 4 ticks earlier, and so on back.
        std::vector<std::pair<Note, std::vector<std::int32_t>>> result;
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            if (!SlotPlaysGroup(part, slot, group)) continue;
            bool lower = false;
            for (int g = 0; g < group; ++g) lower = lower || SlotPlaysGroup(part, slot, g);
            if (lower) continue;
            const std::set<std::int32_t> programs = ProgramTicks(part, slot);
            for (const Note& n : Notes(StyleData, part, slot, slot)) {
                std::vector<std::int32_t> earlier;
                for (std::int32_t at = n.time; programs.count(at) > 0;) {
                    const auto before = programs.lower_bound(at);
                    if (before == programs.begin() || at - *std::prev(before) > 4) break;
                    at = *std::prev(before);
                    earlier.push_back(at);
                }
                result.emplace_back(n, std::move(earlier));
            }
        }
        int unexplained = 0;
        for (const auto& entry : result) {
            const Note& n = entry.first;
            const std::vector<std::int32_t>& earlier = entry.second;
            const bool played = std::any_of(sources.begin(), sources.end(), [&](const auto& tracks) {
                return std::any_of(tracks.begin(), tracks.end(), [&](const SourceTrackNotes& t) {
                    const auto plays = [&t](std::int32_t time) {
                        return t.times.count((time % t.length + t.length) % t.length) > 0;
                    };
                    for (std::int32_t moved = 0; moved <= 4; ++moved)
                        if (plays(n.time - moved)) return true;
                    return std::any_of(earlier.begin(), earlier.end(), plays);
                });
            });
            if (!played) ++unexplained;
        }
        added += std::max(unexplained, static_cast<int>(result.size()) - most);
    }
    return added;
}

constexpr std::uint8_t kYamahaModel = 33;

// ---- The way back keeps pitch. The conversion's own track converters give each source note
// the key the conversion stores it at: the source maker's map into GS and the Yamaha map out
// of it, drum tracks through the drum maps, the others through the sound maps (a sound map
// moves a note by octaves or by its sound's transposition, and in a part that plays by chords
// it moves a chord tone for the channel record that plays it back). They run once more here
// after the conversion, on each source track alone, in the conversion's order and in its work
// buffer (which the conversion no longer needs).
//
// A Yamaha track holds its notes for the source chord of its channel record, and one track
// may serve several chord groups: the conversion folds a minor or seventh version into the
// major one where the keyboard derives it from that one by the record's rules (the third and
// the seventh of the chord played). So a note comes back when some track that plays the chord
// group sounds it at its time as the keyboard plays both for the group's chord on C: the
// source note through that track's record, as if the track held it, and the track's notes.
struct KeyedNote {
    std::int32_t time;
    int key;
    std::int32_t length;
    std::uint8_t status;
    int otherKey = -1;   // the key the maps may give it too (see MappedSource::Notes)
};

std::vector<KeyedNote> KeyedNotes(const EventBuffer& buffer, int part, int slot) {
    std::vector<KeyedNote> notes;
    if (!buffer.HasHeader(part, slot)) return notes;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= buffer.events.size()) break;
        const MidiEvent& e = buffer.events[at];
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) notes.push_back({e.Time, e.Data1, NoteLength(e), e.Status});
    }
    return notes;
}

class MappedSource {
public:
    // The source side of the conversion once more: every track of the import into GS.
    MappedSource() : gs_(BufferKind::Tmp) {
        for (int part = 0; part < ImpHeaders.LastPart(); ++part)
            for (int group = 0; group < ImpChordGroups; ++group)
                for (int track = 0; track < ImpTrackStride; ++track)
                    ConvertSourceTrack(SourceModel, ImpEvents,
                                       {static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(group),
                                        static_cast<std::uint8_t>(track)},
                                       false);
        gs_ = TmpData;
    }
    // The notes of source track (part, group, track) as the Yamaha maps store them in a
    // destination part: a track the source's route takes for drums through the drum map.
    // In a part that plays by chords, the sound map moves a chord tone only where the track
    // plays no sixth or seventh degree; the conversion maps the track as the regrouping left
    // it, where tracks of one sound may have come together: so a note may also come back
    // unmoved, as the map gives it in a part that plays no chords (an ending), and the other
    // way round.
    std::vector<KeyedNote> Notes(std::uint8_t part, int group, int track, std::uint8_t destinationPart) {
        const bool drums = track < SourceConverterRoute(SourceModel).drumTracks;
        std::vector<KeyedNote> notes = Mapped(part, group, track, drums, destinationPart);
        if (drums) return notes;
        const std::vector<KeyedNote> unmoved = Mapped(part, group, track, false, EndingParts[1]);
        for (std::size_t i = 0; i < notes.size() && i < unmoved.size(); ++i) notes[i].otherKey = unmoved[i].key;
        return notes;
    }

private:
    std::vector<KeyedNote> Mapped(std::uint8_t part, int group, int track, bool drums, std::uint8_t destinationPart) {
        const int slot = group * ImpTrackStride + track;
        if (!gs_.HasHeader(part, slot)) return {};
        const TrackHeader& h = gs_.Header(part, slot);
        if (h.FirstEvent < 0 || h.EventCount <= 1) return {};
        const EventList list(gs_.events.begin() + h.FirstEvent, gs_.events.begin() + h.FirstEvent + h.EventCount);
        if (!PutTrack(TmpData, list, static_cast<std::int32_t>(list.size()), part, slot)) return {};
        const TrackAddress at{part, static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(track)};
        MakerModule& yamaha = MakerFor(kYamahaModel);
        if (drums)
            yamaha.MapGsDrumsToDestination(kYamahaModel, TmpEvents, at, false);
        else
            yamaha.MapGsSoundsToDestination(kYamahaModel, TmpEvents, at, destinationPart, false, false);
        return KeyedNotes(TmpData, part, slot);
    }


    EventBuffer gs_;
};

// Notes as the keyboard plays them on track `slot` of a result part for the chord of a group
// on C (the channel record's rules), in the work buffer's scratch part.
std::vector<KeyedNote> Played(const EventList& track, int part, int slot, int group) {
    const int workPart = TmpHeaders.LastPart();
    if (!PutTrack(TmpData, track, static_cast<std::int32_t>(track.size()), workPart, 0)) return {};
    MakerFor(kYamahaModel).ApplyCasmToPlayPart(static_cast<std::uint8_t>(workPart), static_cast<std::uint8_t>(part),
                                              static_cast<std::uint8_t>(group), static_cast<std::uint8_t>(slot), 0);
    return KeyedNotes(TmpData, workPart, 0);
}

// `other`: the notes at their other keys (those that have one).
std::vector<KeyedNote> Played(const std::vector<KeyedNote>& notes, int part, int slot, int group, bool other = false) {
    EventList track;
    for (const KeyedNote& n : notes) {
        MidiEvent e{};
        e.Time = n.time;
        e.Status = 0x90;
        e.Data1 = static_cast<std::uint8_t>(other && n.otherKey >= 0 ? n.otherKey : n.key);
        e.Data2 = 100;
        track.push_back(e);
    }
    SetEndMarker(track, static_cast<std::int32_t>(track.size()), static_cast<std::uint8_t>(slot));
    return Played(track, part, slot, group);
}

struct HeardTrack {
    int slot;
    std::vector<KeyedNote> notes;   // as played
    std::set<std::int32_t> programs;   // the ticks of its program changes
};

// The tracks of a result part that play a chord group, as played for its chord.
std::vector<HeardTrack> HeardGroupTracks(int part, int group) {
    std::vector<HeardTrack> tracks;
    for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
        if (!SlotPlaysGroup(part, slot, group) || !StyleData.HasHeader(part, slot)) continue;
        const TrackHeader& h = StyleData.Header(part, slot);
        if (h.FirstEvent < 0 || h.EventCount <= 1) continue;
        const EventList list(StyleEvents.begin() + h.FirstEvent, StyleEvents.begin() + h.FirstEvent + h.EventCount);
        tracks.push_back({slot, Played(list, part, slot, group), ProgramTicks(part, slot)});
    }
    return tracks;
}

// Whether a note sounds in a track at its time: a drum note started there at its key; another
// note held there by a note of its key in some octave (where tracks of one sound come
// together, a note inside a longer one of its key joins it; and the maps fold a note into the
// range of its sound or of its place in the part, the bass's, by octaves, where the track's
// place is the one the regrouping gave it). Where the converter puts tracks of two sounds into
// one, two program changes never share a tick: the events at the second one move up to 4
// ticks later, with it, and those of a third sound of that tick up to 4 ticks behind the
// second (see NotesAdded).
bool Sounds(const KeyedNote& n, const HeardTrack& track, bool drums) {
    return std::any_of(track.notes.begin(), track.notes.end(), [&](const KeyedNote& r) {
        if (drums) return r.key == n.key && r.time == n.time;
        if (r.key % 12 != n.key % 12) return false;
        if (r.time <= n.time) return n.time < r.time + std::max(r.length, 1);
        // Back from the note's program change, one at most 4 ticks before the other.
        std::int32_t at = r.time;
        while (at - n.time > 4) {
            const auto here = track.programs.find(at);
            if (here == track.programs.end() || here == track.programs.begin() || at - *std::prev(here) > 4) return false;
            at = *std::prev(here);
        }
        const auto moved = track.programs.lower_bound(n.time);
        return moved != track.programs.end() && *moved <= r.time;
    });
}

// Whether a result track starts a note of the key `heard` plays (as that track plays it) at
// most 6 ticks before it: the note clean-up of the style model drops such a repeat in the
// track. The window is the track's own: where tracks come together, the note of the key
// may have moved there up to 4 ticks later with its program change (see Sounds).
bool RepeatsANoteOfTheTrack(const KeyedNote& heard, const HeardTrack& track) {
    return std::any_of(track.notes.begin(), track.notes.end(), [&](const KeyedNote& r) {
        return r.key == heard.key && r.time <= heard.time && r.time >= heard.time - 6;
    });
}

// The source notes (as stored) that no track of the result's chord group sounds at their time
// and key. A note that the note clean-up of the style model dropped, because it repeats the
// key of a note started at most 6 ticks earlier in its track (where tracks come together), is
// kept by that note where it comes back.
std::vector<KeyedNote> NotesOffTheirKey(const std::vector<KeyedNote>& notes, int part, int group, bool drums,
                                        const std::vector<HeardTrack>& result) {
    std::vector<KeyedNote> off;
    std::vector<std::vector<KeyedNote>> heardSource, heardOther;
    for (const HeardTrack& t : result) {
        heardSource.push_back(Played(notes, part, t.slot, group));
        heardOther.push_back(Played(notes, part, t.slot, group, true));
    }
    std::vector<bool> back(notes.size(), false);
    for (std::size_t i = 0; i < notes.size(); ++i)
        for (std::size_t k = 0; k < result.size() && !back[i]; ++k)
            back[i] = i < heardSource[k].size() && (Sounds(heardSource[k][i], result[k], drums) ||
                                                     Sounds(heardOther[k][i], result[k], drums));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (back[i]) continue;
        bool joined = std::any_of(notes.begin(), notes.end(), [&](const KeyedNote& e) {
            const std::size_t j = static_cast<std::size_t>(&e - notes.data());
            return back[j] && e.key == notes[i].key && e.time < notes[i].time && e.time >= notes[i].time - 6;
        });
        for (std::size_t k = 0; k < result.size() && !joined; ++k)
            joined = i < heardSource[k].size() && (RepeatsANoteOfTheTrack(heardSource[k][i], result[k]) ||
                                                   RepeatsANoteOfTheTrack(heardOther[k][i], result[k]));
        if (!joined) off.push_back(notes[i]);
    }
    return off;
}

std::string KeyedText(const KeyedNote& n) { return "tick " + std::to_string(n.time) + " key " + std::to_string(n.key); }

// The first notes off their key, each with the keys the result plays at its time.
std::string FirstOff(const std::vector<KeyedNote>& off, const std::vector<HeardTrack>& result) {
    std::string text;
    for (std::size_t i = 0; i < off.size() && i < 3; ++i) {
        text += (i == 0 ? "; first: " : ", ") + KeyedText(off[i]) + " (sounding there:";
        for (const HeardTrack& t : result)
            for (const KeyedNote& r : t.notes)
                if (r.time <= off[i].time && off[i].time < r.time + std::max(r.length, 1)) text += " " + std::to_string(r.key);
        text += ")";
    }
    return text;
}

// Whether two versions of a track play the same keys at the same times.
bool SameKeys(const std::vector<KeyedNote>& a, const std::vector<KeyedNote>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const KeyedNote& x, const KeyedNote& y) { return x.time == y.time && x.key == y.key; });
}

// Every note of a source part comes back at the key the maps give it, chord group by chord
// group of each destination part it feeds.
void CheckPitchOnTheWayBack(std::uint8_t sourceModel) {
    MappedSource mapped;
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    const int drumTracks = SourceConverterRoute(sourceModel).drumTracks;
    for (int p = 0; p < parts; ++p) {
        const std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
        if (from == kUnusedPart) continue;
        const int lastDrumTrack = SecondDrumTrackGoesToNextPart(sourceModel, p) ? 0 : drumTracks - 1;
        const std::uint8_t nextPartsNotes = SecondDrumTrackGoesToNextPart(sourceModel, p) ? 0x91 : 0;
        for (int group = 0; group < KeptChordGroups(); ++group) {
            const int sourceGroup = group < ImpChordGroups ? group : 0;
            std::vector<KeyedNote> drums, others;
            const TracksLeftOut leftOut = SourceTracksLeftOutForRoom(p, from, group, sourceGroup);
            for (int t = 0; t < ImpTrackStride; ++t) {
                if (t < drumTracks && t > lastDrumTrack) continue;
                std::vector<KeyedNote> notes = mapped.Notes(from, sourceGroup, t, static_cast<std::uint8_t>(p));
                // A track the regrouping found no room for takes its own notes along (the log
                // says so); the group's other tracks still come back.
                if (t >= drumTracks && leftOut.dropped.count(t)) continue;
                // Where the conversion let the major version of a destination track play for this
                // chord group for room (the log names the part, the track and the group), the
                // source tracks that track took have their keys gone on purpose, unless their
                // version plays its major version's keys.
                if (t >= drumTracks && leftOut.folded.count(t) &&
                    !SameKeys(notes, mapped.Notes(from, 0, t, static_cast<std::uint8_t>(p))))
                    continue;
                std::erase_if(notes, [&](const KeyedNote& n) { return nextPartsNotes != 0 && n.status == nextPartsNotes; });
                std::vector<KeyedNote>& into = t < drumTracks ? drums : others;
                into.insert(into.end(), notes.begin(), notes.end());
            }
            if (drums.empty() && others.empty()) continue;
            SCOPED_TRACE("destination part " + std::to_string(p) + " from source part " + std::to_string(from) +
                         ", chord group " + std::to_string(group));
            const std::vector<HeardTrack> result = HeardGroupTracks(p, group);
            const std::vector<KeyedNote> drumsOff = NotesOffTheirKey(drums, p, group, true, result);
            EXPECT_TRUE(drumsOff.empty()) << drumsOff.size() << " of " << drums.size()
                                          << " drum notes do not come back at their key" << FirstOff(drumsOff, result);
            const std::vector<KeyedNote> othersOff = NotesOffTheirKey(others, p, group, false, result);
            EXPECT_TRUE(othersOff.empty()) << othersOff.size() << " of " << others.size()
                                           << " other notes do not come back at their key" << FirstOff(othersOff, result);
        }
    }
}

// A Yamaha keyboard plays a channel for the chords its record's chord mutes let through (the
// file holds them; a load reads the families from the major, minor and seventh chord on C):
// every channel of a converted part that plays notes serves a family exactly where its
// mutes open that family's chord.
void CheckChordMutesServeTheFamilies() {
    if (MakerOf(DestinationModel) != MakerId::Yamaha) return;
    for (int p = 0; p < DestinationPartCount; ++p) {
        for (int slot = 0; slot < 16; ++slot) {
            const CasmRecord* r = CasmRecordAt(p, slot);
            if (r == nullptr || !StyleData.HasHeader(p, slot) || StyleData.Header(p, slot).EventCount <= 1) continue;
            const std::int16_t flags[3] = {r->PlaysMajor, r->PlaysMinor, r->PlaysSeventh};
            const int chord[3] = {0, 8, 19};
            for (int family = 0; family < 3; ++family)
                EXPECT_EQ(flags[family] == -1, ((r->ChordMuteLow >> chord[family]) & 1) != 0)
                    << "destination part " << p << ", channel record " << slot << ": chord family " << family
                    << " is served by the record's flag but not by its chord mutes, or the other way round";
        }
    }
}

// ---- The way back keeps each track's sound. For each melodic track of the original Yamaha
// style (its major version), the General MIDI family (program div 8) of the sound that plays
// each note, as the conversion maps the track into GS (a MegaVoice plays each note with the
// sound its key and velocity choose), against the family of the sound the home track plays at
// the note that brings it back. The home style is a Yamaha one: a sound of bank MSB 64 is an
// effect voice, of MSB 126 or 127 a drum kit; any other plays its program's family.
//
// A note comes back where a track of the home part that its source part ends up in (by the
// assignment of the way out, as the style saved plays it, then of the way home) plays its pitch
// class, or a semitone off it (a chord tone the maps move), at its time give or take the few
// ticks of a format's grid, counted round the source track's length (a part repeated plays it
// again, a part cut keeps it only where it still plays), in any octave (see MatchTracks). Only
// the notes that reach the style as saved (matched the same way) can come home. A track the
// conversion left out for room on the way out or home (its log says so) takes its notes along:
// the note checks own those. A track
// comes home as another family where more than half of its notes that come home play another
// family, unless a row of SoundNormalisations gives the family the format forces for them.
constexpr int kDrumFamily = 16;
constexpr const char* kFamilyNames[17] = {
    "piano", "chromatic percussion", "organ", "guitar", "bass", "strings", "ensemble", "brass", "reed", "pipe",
    "synth lead", "synth pad", "synth effects", "ethnic", "percussive", "sound effects", "drums"};

// A sound as a track holds it: a program change's data1, data2 and low length field, or the
// header's sound, bank MSB and bank LSB (each maker gives them its own meaning).
struct HeldSound {
    int program = -1;
    int data2 = 0;
    int low = 0;
    bool operator==(const HeldSound&) const = default;
};

std::string SoundText(const HeldSound& s) {
    return std::to_string(s.data2) + "/" + std::to_string(s.low) + "/" + std::to_string(s.program);
}

struct SoundedNote {
    std::int32_t time;
    int key;
    HeldSound sound;
    // A source note's key and tick as its maker stored them, where a converter moved them (-1:
    // none): the way home may move the key back by the octaves it went, and where the
    // conversion put the track together with another one, it may leave the note at its tick.
    int otherKey = -1;
    std::int32_t otherTime = -1;
    // Of a source note on the way home: the family a row of SoundNormalisations gives it from the
    // sound it was saved with, or -1.
    int savedFamily = -1;
};

// The sound a track's header gives it; none where the header states no sound.
HeldSound HeaderSound(const TrackHeader& h) {
    if (h.Sound < 0) return {};
    return {h.Sound & 127, std::max<int>(h.BankSelectMsb, 0), std::max<int>(h.BankSelectLsb, 0)};
}

// Calls `each` for every event of a track but its end marker, in the track's order, with the
// sound in force there: the header's sound up to the first program change, then each program
// change from where it stands (one behind a note of its tick leaves that note the sound before it).
void ForEachEventWithSound(const EventBuffer& buffer, const TrackHeader& h,
                           const std::function<void(const MidiEvent&, const HeldSound&)>& each) {
    HeldSound sound = HeaderSound(h);
    for (std::int32_t i = 0; h.FirstEvent >= 0 && i + 1 < h.EventCount; ++i) {
        const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
        if (at >= buffer.events.size()) break;
        const MidiEvent& e = buffer.events[at];
        if ((e.Status & 0xF0) == 0xC0) sound = {e.Data1, e.Data2, e.LengthLow};
        each(e, sound);
    }
}

// Calls `note` for each note-on of a track with the sound it plays (as SoundedNotes tells).
void ForEachSoundedNote(const EventBuffer& buffer, int part, int slot,
                        const std::function<void(const MidiEvent&, const HeldSound&)>& note) {
    if (!buffer.HasHeader(part, slot)) return;
    ForEachEventWithSound(buffer, buffer.Header(part, slot), [&](const MidiEvent& e, const HeldSound& sound) {
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) note(e, sound);
    });
}

std::vector<SoundedNote> SoundedNotes(const EventBuffer& buffer, int part, int slot) {
    std::vector<SoundedNote> notes;
    ForEachSoundedNote(buffer, part, slot, [&](const MidiEvent& e, const HeldSound& sound) { notes.push_back({e.Time, e.Data1, sound}); });
    return notes;
}

// The family of a GS sound (data2 is its bank); -1 where the track states none.
int GsFamily(const HeldSound& s) { return s.program < 0 ? -1 : (s.program & 127) / 8; }
// The GS sound number: bank x 128 + program.
std::int32_t GsSound(const HeldSound& s) { return s.data2 * 128 + (s.program & 127); }

// The family of a sound of a home (Yamaha) track: data2 is the bank MSB.
int HomeFamily(const HeldSound& s) {
    if (s.program < 0) return -1;
    if (s.data2 == 126 || s.data2 == 127) return kDrumFamily;
    if (s.data2 == 64) return 15;
    return (s.program & 127) / 8;
}

std::string FamilyText(int family) { return family >= 0 && family <= kDrumFamily ? kFamilyNames[family] : "no sound"; }

// What the family rows see of a note: its GS sound in the source, and the sound the destination
// style plays it with as saved (the destination's own numbering), where the note reaches it.
struct NoteSounds {
    HeldSound source;
    std::optional<HeldSound> saved;
    // The track of the chord group that plays the note in the saved style (-1: none), and the
    // sound the file keeps for that track where it keeps one for the whole style.
    int track = -1;
    std::optional<HeldSound> trackSound;
    // Into a KN model, where the saved track plays this note with the KN sound of another GS
    // sound whose notes reach that same saved track (NotesReaching: another source track's folded
    // into it, or another sound of the note's own track), where this note's own GS sound gives
    // another KN sound: that other GS sound.
    std::optional<HeldSound> savedTrackHead;
    std::uint8_t destination = 0;
    // Into a Solton or Ketron model, where the saved track plays this note with the sound of
    // another GS sound of a source note that reaches that same saved track (NotesReaching) and
    // starts within the note's step of 4 ticks (where the saved track plays it, or where the source
    // plays it), where this note's own GS sound gives another sound: that other GS sound.
    std::optional<HeldSound> savedStepSound;
    // Into a Solton or Ketron model, where the saved track plays this note a step of 4 ticks
    // later than the source: the GS sound of another source note of the part that plays its pitch
    // class in the step it left, with another sound than this note's own (of those the nearest
    // key, the first in track order).
    std::optional<HeldSound> savedStepLeft;
    // Into an SFF model, the sound the conversion's sound table gives the note's GS sound
    // (TranslatePsrSound, as the way out's settings choose it), as a program change holds it.
    std::optional<HeldSound> tableSound;
    // Where the file keeps one sound per track slot (the Open Art System): the GS sounds that the
    // source tracks start with whose notes reach the track that gives the note's slot its sound.
    std::vector<HeldSound> slotStarts;
};

// A sound of the Open Art System as its sound list names it: program, bank LSB, bank MSB.
struct OasListSound {
    int program = 0, lsb = 0, msb = 0;
    bool operator==(const OasListSound&) const = default;
};

// The Open Art System sound the conversion gives a GS sound (MapGsSoundToOas).
OasListSound OasSoundOfGs(std::int32_t gs) {
    const std::int32_t v = MapGsSoundToOas(gs);
    return {v & 127, (v / 128) & 127, v / 16384};
}

// The sound the import of an Open Art System file gives a track whose slot keeps the sound
// `kept` (a header's place in the set's list, as its sound and bank MSB; a slot without a bank
// keeps the list's first sound): the entry of system/wersioas.snd for the slot's code. None for
// a drum track or where the list has no such entry.
std::optional<OasListSound> OasImportedSound(const HeldSound& kept, int track) {
    if (track < 2 || track > 7) return std::nullopt;
    const std::int32_t index = kept.program < 0 || kept.data2 < 0 ? 0 : kept.data2 * 128 + (kept.program & 127);
    const auto t = static_cast<std::uint8_t>(track);
    const std::int32_t entry = FindOasTableEntry(MapOasSoundIndexToCode(index, t, OasMode), t);
    if (entry < 0 || static_cast<std::size_t>(entry + 1) * 12 > OasSoundNames.size()) return std::nullopt;
    const std::string line = OasSoundNames.substr(static_cast<std::size_t>(entry) * 12, 12);
    return OasListSound{WersiListColumn(line, 1), WersiListColumn(line, 5), WersiListColumn(line, 9)};
}

// Into a Solton model, the family of a source sound as the MS 40/50 list gives back in GS the
// sound the conversion gives it on the note's saved track; -1 for none.
int SoltonRoundTripFamily(const std::optional<HeldSound>& gs, int track) {
    if (!gs) return -1;
    std::int16_t shift = 0, fixedNote = -1;
    const std::int32_t sound = MapGsSoundToSolton(GsSound(*gs), static_cast<std::uint8_t>(std::max(track, 0)), false, shift, fixedNote);
    return (MapMs50SoundToGm(sound, shift) & 127) / 8;
}

// The KN sound (bank x 256 + program) the conversion into a KN model gives a GS sound.
std::int32_t KnSoundOfGs(std::int32_t gs, std::uint8_t model) {
    const std::uint8_t destination = DestinationModel;
    DestinationModel = model;
    std::int16_t transpose = 0;
    const std::int32_t kn = MapGmSoundToKn(gs, transpose);
    DestinationModel = destination;
    return (kn / 4096) * 256 + (kn & 255);
}

// The first Roland track whose bass programs the finishing may replace (FinishStyleTrack: the
// accompaniment tracks, after the drum track 0 and the bass track 1).
constexpr int kRolandFirstReplacedBassTrack = 2;

// ---- What a destination's sounds force on the way home: one row per maker and rule, with its
// reason. A row gives the family a note comes home in from the sound the style was saved with
// and the maker's own lists, where its rule holds for the note (-1 where it does not);
// `models` empty: every model of the maker.
struct SoundNormalisation {
    MakerId maker;
    std::vector<std::uint8_t> models;
    const char* name;
    const char* reason;
    std::function<int(const NoteSounds&)> family;
};

// A KN model that lacks the KN3000 sound of a note's GS sound plays the nearest sound of its
// kind: the family that sound comes home in, where the saved note plays it; else -1.
int KnSoundTheModelLacksFamily(const NoteSounds& n) {
    if (!n.saved || (n.saved->low & 127) >= 127) return -1;
    const std::int32_t kn3000 = KnSoundOfGs(GsSound(n.source), kKn3000);
    const std::int32_t own = KnSoundOfGs(GsSound(n.source), n.destination);
    const std::int32_t saved = (n.saved->low / 16) * 256 + (n.saved->program & 127);
    if (own == kn3000 || saved != own) return -1;
    std::int16_t shift = 0;
    std::int32_t sound = own;
    return (TranslateTechnicsSound(sound, n.destination, kKnGsForm, shift) & 127) / 8;
}

const std::vector<SoundNormalisation>& SoundNormalisations() {
    static const std::vector<SoundNormalisation> rows = {
        // (each maker's rows follow here, one block per maker)
        // ---- Yamaha SFF
        {MakerId::Yamaha, {33}, "SFF effect voice read as a GS program",
         "the style plays a GS effect variation (the guitar noise a MegaVoice plays on its noise keys, among "
         "them) as an effect voice of bank MSB 64 (TranslatePsrSound's effect table); the SFF reader "
         "(MapYamahaSoundsToGs) keeps the MSB as the GS bank and the program, GS knows no bank 64, and the home "
         "device plays the program's GM sound; only where the saved sound is the effect voice the table gives the "
         "note's own GS sound",
         [](const NoteSounds& n) {
             if (!n.saved || !n.tableSound || n.tableSound->data2 != 64 || !(*n.saved == *n.tableSound)) return -1;
             return (n.saved->program & 127) / 8;
         }},

        // ---- Roland
        {MakerId::Roland, {}, "Roland bass sound of a high register",
         "a bass sound (programs 32 to 39) on an accompaniment track that plays a note of key 60 or above takes, "
         "for that program change, the sound GetRolandBassReplacement gives it (FixRolandBassPrograms: synth bass "
         "1 becomes program 87, synth bass 2 program 90, an acoustic or electric bass a guitar), and the note comes "
         "home in that sound's family; the finishing replaces it from track 2 on, never on the drum and bass tracks",
         [](const NoteSounds& n) {
             if (!n.saved || n.track < kRolandFirstReplacedBassTrack || n.source.program < 32 || n.source.program > 39) return -1;
             const int replaced = GetRolandBassReplacement(static_cast<std::uint8_t>(n.source.program));
             return (n.saved->program & 127) == replaced ? replaced / 8 : -1;
         }},

        // ---- Technics
        {MakerId::Technics, {}, "KN composer track of one sound",
         "a composer track holds one sound for the whole track (its record's sound; the encoder and the part "
         "copy leave out a later program change), so where the conversion put the notes of several source "
         "sounds into one track (tracks folded for room, or a track that changes its sound), every note of it "
         "plays the track's one sound, the KN sound of one of the source sounds whose notes reach that track, and "
         "comes home in that source sound's family (where the KN list gives the sound back in GS in another family, "
         "that is a fault of the list, not of the format)",
         [](const NoteSounds& n) {
             if (!n.saved || !n.savedTrackHead) return -1;
             // The track's one sound comes home as that source sound's own notes do, the nearest
             // sound of its kind where the model lacks it.
             NoteSounds head = n;
             head.source = *n.savedTrackHead;
             const int lacking = KnSoundTheModelLacksFamily(head);
             return lacking >= 0 ? lacking : GsFamily(*n.savedTrackHead);
         }},

        {MakerId::Technics, {}, "KN sound the model lacks, of its kind",
         "the conversion gives a GS sound the KN3000 sound of the GS map (MapGmSoundToKn); a model whose list "
         "lacks that sound plays the nearest sound of its kind the sound table gives it (a kalimba the KN1000 "
         "lacks becomes one of its mallets), and the note comes home in that sound's family as the KN list "
         "gives it back in GS (MapTechnicsSoundsToGs)",
         KnSoundTheModelLacksFamily},

        // ---- Solton MS 40/50 and Ketron
        {MakerId::Solton, {24}, "Solton pattern step of one program",
         "the pattern file holds one program per step of 4 ticks, the last of the step sounding for all its notes; "
         "where the conversion put the notes of several source sounds that start in one step into one track (tracks "
         "folded for room in an ending's or a fill's last chord) and the step after holds another program, every note "
         "of the step plays one of those sounds (one whose notes reach that track in that step), and comes home in "
         "that source sound's family (where the MS 40/50 list gives the sound back in GS in another family, that is a "
         "fault of the list, not of the format)",
         [](const NoteSounds& n) { return n.saved && n.savedStepSound ? GsFamily(*n.savedStepSound) : -1; }},
        {MakerId::Solton, {24}, "Solton note a step behind",
         "the pattern file holds one program per step of 4 ticks and times in whole steps (rounded down): where the "
         "fold gave a program the next step of its own, so that the saved track plays the note a step behind the "
         "source, and another sound of the source part plays the note's pitch class in the step the note left (its "
         "time rounded down to that step), the note that stands at the source's key and time is that sound's and "
         "comes home in its family as the MS 40/50 list gives it back in GS (MapMs50SoundToGm)",
         [](const NoteSounds& n) { return n.saved ? SoltonRoundTripFamily(n.savedStepLeft, n.track) : -1; }},

        // ---- Wersi
        {MakerId::Wersi, {22}, "Wersi OAS effect voice read as a GS program",
         "the conversion plays a GS effect variation (the guitar noise a MegaVoice plays on its noise keys, among "
         "them) as an effect voice of bank MSB 64 of the Open Art System (MapGsSoundToOas's table); the import gives "
         "the track that bank and program (system/wersioas.snd), the SFF reader (MapYamahaSoundsToGs) keeps the MSB "
         "as the GS bank, GS knows no bank 64, and the home device plays the program's GM sound",
         [](const NoteSounds& n) {
             const std::optional<OasListSound> kept = n.trackSound ? OasImportedSound(*n.trackSound, n.track) : std::nullopt;
             if (!kept || !(*kept == OasSoundOfGs(GsSound(n.source))) || kept->msb != 64) return -1;
             return kept->program / 8;
         }},
        {MakerId::Wersi, {22}, "Wersi OAS sound per track slot",
         "the Open Art System file keeps one sound per track slot for the whole style and no program changes (see "
         "the round trip's row of that name): a note of a track whose slot keeps another sound than the one the "
         "conversion gives the note's own (MapGsSoundToOas) comes home with the sound the import gives the slot "
         "(its entry of system/wersioas.snd): its program's family, a drum kit's for bank MSB 126 and 127 (an effect "
         "voice of bank MSB 64 plays its program's GM sound, as the row before says); only where the slot keeps the "
         "sound the conversion gives what a source track starts with whose notes reach the slot's governing track "
         "(main A's, or that of the last part that plays the slot)",
         [](const NoteSounds& n) {
             const std::optional<OasListSound> kept = n.trackSound ? OasImportedSound(*n.trackSound, n.track) : std::nullopt;
             if (!kept || *kept == OasSoundOfGs(GsSound(n.source))) return -1;
             if (std::none_of(n.slotStarts.begin(), n.slotStarts.end(),
                              [&kept](const HeldSound& start) { return *kept == OasSoundOfGs(GsSound(start)); }))
                 return -1;
             return kept->msb >= 126 ? kDrumFamily : kept->program / 8;
         }},
        {MakerId::Wersi, {20, 21}, "Pegasus sound tables",
         "a Pegasus track plays the Wersi sound that the GS-to-Wersi table gives its GS sound "
         "(MapGmSoundToWersi), and the import reads that sound back through the Wersi-to-GS table "
         "(MapWersiSoundToGm); where the two tables do not meet in the GS sound's family (GS electric piano 1 "
         "plays Wersi sound 16, which reads back as a kalimba), the note comes home in the family of the "
         "second table's sound",
         [](const NoteSounds& n) {
             if (!n.saved || n.source.program < 0) return -1;
             std::int16_t transposition = 0, shift = 0;
             std::int32_t wersi = n.saved->data2 * 128 + (n.saved->program & 127);
             if (MapGmSoundToWersi(GsSound(n.source), transposition) != wersi) return -1;
             return (MapWersiSoundToGm(wersi, shift) & 127) / 8;
         }},
    };
    return rows;
}

// A note's match in candidate tracks: the track and the note, or -1.
struct NoteMatch {
    int track = -1;
    int note = -1;
};

constexpr std::int32_t kFamilyTickWindow = 8;

// How far a note of a candidate track is from a source note, round the source track's length:
// the ticks between them, 3 more for a semitone, 4 more for each octave; -1 beyond the window
// or a semitone. A source note with another key or tick costs what the nearest of them costs.
int MatchCost(const SoundedNote& source, const SoundedNote& candidate, std::int32_t length) {
    int cost = -1;
    for (const std::int32_t time : {source.time, source.otherTime}) {
        if (time < 0) continue;
        std::int32_t dt = ((candidate.time - time) % length + length) % length;
        dt = std::min(dt, length - dt);
        if (dt > kFamilyTickWindow) continue;
        for (const int key : {source.key, source.otherKey}) {
            if (key < 0) continue;
            const int classes = ((candidate.key - key) % 12 + 12) % 12;
            if (classes != 0 && classes != 1 && classes != 11) continue;
            const int octaves = (std::abs(candidate.key - key) + 1) / 12;
            const int c = static_cast<int>(dt) + (classes == 0 ? 0 : 3) + 4 * octaves;
            if (cost < 0 || c < cost) cost = c;
        }
    }
    return cost;
}

// How well a note plays another, from its cost: 1 for the same key at the same time.
double MatchQuality(int cost) { return cost < 0 ? 0.0 : 4.0 / (4.0 + cost); }

// A track of notes to match: the source's with its length (its notes lie within it), a
// candidate's with the length it plays before it repeats.
struct NotesToMatch {
    const std::vector<SoundedNote>* notes = nullptr;
    std::int32_t length = 1;
};

// For each note of each source track of a part, the note of the candidate tracks that brings it
// back (see above). A candidate's note brings back only the source notes that lie nearest to it
// of all the part's source tracks (where a track was lost, a note another track plays near its
// pitch class and time is that track's; where tracks were folded into one, each keeps its own
// notes), and a candidate brings a source track's notes back only where it plays at least half
// of them (of those within its own length). How close a candidate lies to the source track: the
// share of the source's notes it plays and the share of its own notes the source brings back,
// counted by how near each note lies (a track that plays the chord tones at every step plays a
// pad's notes too, but the pad's own track plays nothing else; in an ending's last chord, where
// every track plays the chord's tones, each track plays its own keys). The pairs of a source note
// and a candidate's note are taken closest first (by how close the two tracks lie, then how
// near the two notes, then where `keeps` holds for them, then in order), each candidate's note
// for one source note: where several source tracks play one key at one time (tracks in unison)
// and as many candidates play it, each brings back one of them. A source note still without a
// note of its own then takes one by a way round where there is one (see below): a candidate's
// note within the window whose holder moves on to another note it lies nearest to (and so on);
// where a format's grid moved one track's notes by a few ticks and another track plays the same
// keys on the beat, each keeps a note, and the track on the beat moves to the candidate it was
// folded into. A source note left without a note of its
// own shares one only in the candidate that brings back most of its track's other notes (tracks
// folded into one, where a key both played at one time became one note); elsewhere the note
// that stands there is another track's, and this one was lost (as is a track none of whose
// notes found a note of its own: all its keys stand where other tracks lie nearer). Where the
// caller knows more of a note's way, `prefers` (source track, note, candidate, the candidate's
// nearest note) names the candidates that bring it back before all others, where one of them
// plays it: the nearest of them, with its nearest note, whichever source lies nearer to that
// one; such a note stays where it is found.
using MatchPreference = std::function<bool(std::size_t, std::size_t, std::size_t, std::size_t)>;
std::vector<std::vector<NoteMatch>> MatchTracks(const std::vector<NotesToMatch>& sources, const std::vector<NotesToMatch>& tracks,
                                                const std::function<bool(const SoundedNote&, const SoundedNote&)>& keeps,
                                                const MatchPreference& prefers) {
    const std::size_t n = sources.size(), m = tracks.size();
    struct Pair {
        std::size_t s, i, j, k;
        int cost;
    };
    std::vector<Pair> pairs;
    std::vector<std::vector<int>> nearest(m);
    for (std::size_t j = 0; j < m; ++j) nearest[j].assign(tracks[j].notes->size(), INT_MAX);
    for (std::size_t s = 0; s < n; ++s) {
        const std::vector<SoundedNote>& source = *sources[s].notes;
        const std::int32_t length = std::max<std::int32_t>(sources[s].length, 1);
        std::array<std::vector<std::size_t>, 12> byClass;
        for (std::size_t i = 0; i < source.size(); ++i) {
            byClass[static_cast<std::size_t>(source[i].key % 12)].push_back(i);
            if (source[i].otherKey >= 0 && source[i].otherKey % 12 != source[i].key % 12)
                byClass[static_cast<std::size_t>(source[i].otherKey % 12)].push_back(i);
        }
        for (std::size_t j = 0; j < m; ++j) {
            const std::vector<SoundedNote>& track = *tracks[j].notes;
            for (std::size_t k = 0; k < track.size(); ++k)
                for (const int shift : {0, 1, 11})
                    for (const std::size_t i : byClass[static_cast<std::size_t>((track[k].key + shift) % 12)]) {
                        const int cost = MatchCost(source[i], track[k], length);
                        if (cost < 0) continue;
                        pairs.push_back({s, i, j, k, cost});
                        nearest[j][k] = std::min(nearest[j][k], cost);
                    }
        }
    }
    // Per source track, note and candidate: the nearest note it may take and its cost; and the
    // nearest note of all, which a preferred candidate gives.
    std::vector<std::vector<std::vector<std::pair<int, int>>>> best(n), nearestOfAll(n);
    std::vector<std::vector<std::vector<bool>>> owns(n);
    for (std::size_t s = 0; s < n; ++s) {
        best[s].assign(sources[s].notes->size(), std::vector<std::pair<int, int>>(m, {-1, INT_MAX}));
        if (prefers) nearestOfAll[s] = best[s];
        owns[s].resize(m);
        for (std::size_t j = 0; j < m; ++j) owns[s][j].assign(tracks[j].notes->size(), false);
    }
    for (const Pair& p : pairs) {
        if (prefers) {
            auto& a = nearestOfAll[p.s][p.i][p.j];
            if (p.cost < a.second) a = {static_cast<int>(p.k), p.cost};
        }
        if (p.cost > nearest[p.j][p.k]) continue;
        auto& b = best[p.s][p.i][p.j];
        if (p.cost < b.second) b = {static_cast<int>(p.k), p.cost};
        owns[p.s][p.j][p.k] = true;
    }
    std::vector<std::vector<double>> closeness(n, std::vector<double>(m, 0.0));
    std::vector<std::vector<bool>> plays(n, std::vector<bool>(m, false));
    for (std::size_t s = 0; s < n; ++s) {
        const std::vector<SoundedNote>& source = *sources[s].notes;
        for (std::size_t j = 0; j < m; ++j) {
            const std::vector<SoundedNote>& track = *tracks[j].notes;
            if (source.empty() || track.empty()) continue;
            double within = 0, hit = 0, hitNear = 0, ownNear = 0;
            for (std::size_t i = 0; i < source.size(); ++i) {
                if (source[i].time < tracks[j].length) ++within;
                if (best[s][i][j].first >= 0) ++hit, hitNear += MatchQuality(best[s][i][j].second);
            }
            for (std::size_t k = 0; k < track.size(); ++k)
                if (owns[s][j][k]) ownNear += MatchQuality(nearest[j][k]);
            plays[s][j] = within > 0 && hit >= 0.5 * within;
            closeness[s][j] = hitNear / static_cast<double>(source.size()) + ownNear / static_cast<double>(track.size());
        }
    }
    // Every pair of a source note and a candidate that plays its track: the candidate's nearest
    // note to it, how close the two tracks are, how near the two notes lie, and `keeps`.
    struct Offer {
        std::size_t s, i, j;
        int k, cost;
        double closeness;
        bool kept;
    };
    std::vector<Offer> offers;
    for (std::size_t s = 0; s < n; ++s)
        for (std::size_t i = 0; i < sources[s].notes->size(); ++i)
            for (std::size_t j = 0; j < m; ++j) {
                const auto& b = best[s][i][j];
                if (b.first < 0 || !plays[s][j]) continue;
                const bool kept = keeps && keeps((*sources[s].notes)[i], (*tracks[j].notes)[static_cast<std::size_t>(b.first)]);
                offers.push_back({s, i, j, b.first, b.second, closeness[s][j], kept});
            }
    // The closest pairs first, each candidate's note for one source note: where several source
    // tracks play one key at one time and as many candidates' notes play it, each brings back
    // one of them.
    std::stable_sort(offers.begin(), offers.end(), [](const Offer& a, const Offer& b) {
        if (a.closeness != b.closeness) return a.closeness > b.closeness;
        if (a.cost != b.cost) return a.cost < b.cost;
        return a.kept && !b.kept;
    });
    std::vector<std::vector<NoteMatch>> matches(n);
    for (std::size_t s = 0; s < n; ++s) matches[s].resize(sources[s].notes->size());
    // Per candidate's note, the source track and note it brings back (-1: none).
    std::vector<std::vector<std::pair<int, int>>> holder(m);
    for (std::size_t j = 0; j < m; ++j) holder[j].assign(tracks[j].notes->size(), {-1, -1});
    // A note a preferred candidate plays comes back there first, and no way round moves it on.
    std::vector<std::vector<bool>> pinned(n);
    for (std::size_t s = 0; s < n; ++s) pinned[s].assign(sources[s].notes->size(), false);
    if (prefers)
        for (std::size_t s = 0; s < n; ++s)
            for (std::size_t i = 0; i < sources[s].notes->size(); ++i) {
                const auto& a = nearestOfAll[s][i];
                std::size_t chosen = m;
                for (std::size_t j = 0; j < m; ++j)
                    if (a[j].first >= 0 && prefers(s, i, j, static_cast<std::size_t>(a[j].first)) &&
                        (chosen == m || a[j].second < a[chosen].second))
                        chosen = j;
                if (chosen == m) continue;
                matches[s][i] = {static_cast<int>(chosen), a[chosen].first};
                pinned[s][i] = true;
                std::pair<int, int>& held = holder[chosen][static_cast<std::size_t>(a[chosen].first)];
                if (held.first < 0) held = {static_cast<int>(s), static_cast<int>(i)};
            }
    for (const Offer& o : offers) {
        NoteMatch& match = matches[o.s][o.i];
        std::pair<int, int>& held = holder[o.j][static_cast<std::size_t>(o.k)];
        if (match.track >= 0 || held.first >= 0) continue;
        match = {static_cast<int>(o.j), o.k};
        held = {static_cast<int>(o.s), static_cast<int>(o.i)};
    }
    // The ways round. A source note without a note of its own may take a note within the window
    // of a candidate where at least half of the track's notes (of those within the candidate's
    // length) lie within the window of some note of the candidate, and at least half of the
    // candidate's notes within the window of some note of the track. It takes a note another
    // track's note holds where the holder moves on to a note of a candidate that plays its track
    // and that it lies nearest to of all the source notes, no farther than the note it leaves,
    // free or held by a note that moves on in turn; a note nobody holds only where every source
    // note that lies nearer to it has a note at least as near (a lost track takes no note another
    // track plays near it). The ways are tried the closest candidates first, then where `keeps`
    // holds for the two notes, then the nearest notes.
    struct Way {
        std::size_t j, k;
        int cost;
        bool kept = false;
    };
    std::vector<std::vector<std::vector<Way>>> ways(n), moves(n);
    // Per candidate's note, the source notes within its window: track, note and cost.
    std::vector<std::vector<std::vector<std::array<int, 3>>>> around(m);
    for (std::size_t j = 0; j < m; ++j) around[j].resize(tracks[j].notes->size());
    for (const Pair& p : pairs)
        around[p.j][p.k].push_back({static_cast<int>(p.s), static_cast<int>(p.i), p.cost});
    for (std::size_t s = 0; s < n; ++s) {
        ways[s].resize(sources[s].notes->size());
        moves[s].resize(sources[s].notes->size());
        for (std::size_t i = 0; i < moves[s].size(); ++i)
            for (std::size_t j = 0; j < m; ++j)
                if (plays[s][j] && best[s][i][j].first >= 0)
                    moves[s][i].push_back({j, static_cast<std::size_t>(best[s][i][j].first), best[s][i][j].second});
    }
    for (const Pair& p : pairs)
        ways[p.s][p.i].push_back({p.j, p.k, p.cost, keeps && keeps((*sources[p.s].notes)[p.i], (*tracks[p.j].notes)[p.k])});
    for (std::size_t s = 0; s < n; ++s) {
        std::vector<int> within(m, 0), near(m, 0), nearOwn(m, 0);
        for (std::size_t i = 0; i < ways[s].size(); ++i) {
            std::vector<bool> seen(m, false);
            for (const Way& w : ways[s][i]) seen[w.j] = true;
            for (std::size_t j = 0; j < m; ++j) {
                if ((*sources[s].notes)[i].time < tracks[j].length) ++within[j];
                if (seen[j]) ++near[j];
            }
        }
        for (std::size_t j = 0; j < m; ++j)
            for (std::size_t k = 0; k < around[j].size(); ++k)
                if (std::any_of(around[j][k].begin(), around[j][k].end(), [s](const std::array<int, 3>& a) { return static_cast<std::size_t>(a[0]) == s; }))
                    ++nearOwn[j];
        const auto order = [&](const Way& a, const Way& b) {
            if (closeness[s][a.j] != closeness[s][b.j]) return closeness[s][a.j] > closeness[s][b.j];
            if (a.kept != b.kept) return a.kept;
            return a.cost < b.cost;
        };
        for (auto& list : ways[s]) {
            std::erase_if(list, [&](const Way& w) {
                return within[w.j] == 0 || near[w.j] * 2 < within[w.j] || nearOwn[w.j] * 2 < static_cast<int>(around[w.j].size());
            });
            std::stable_sort(list.begin(), list.end(), order);
        }
        for (auto& list : moves[s]) std::stable_sort(list.begin(), list.end(), order);
    }
    std::vector<std::vector<int>> visited(m);
    for (std::size_t j = 0; j < m; ++j) visited[j].assign(tracks[j].notes->size(), -1);
    int attempt = 0;
    // The cost of the note a source note holds; -1 where it holds none.
    const auto heldCost = [&](std::size_t s, std::size_t i) {
        const NoteMatch& at = matches[s][i];
        if (at.track < 0) return -1;
        return MatchCost((*sources[s].notes)[i], (*tracks[static_cast<std::size_t>(at.track)].notes)[static_cast<std::size_t>(at.note)],
                         std::max<std::int32_t>(sources[s].length, 1));
    };
    // Whether source note i of track s, holding a note of cost `leaving` (-1: none), finds
    // another, moving the holders on (up to a few steps).
    const std::function<bool(std::size_t, std::size_t, int, int)> findWay = [&](std::size_t s, std::size_t i, int leaving,
                                                                                int depth) {
        const bool moving = leaving >= 0;
        const auto take = [&](const Way& w) {
            matches[s][i] = {static_cast<int>(w.j), static_cast<int>(w.k)};
            holder[w.j][w.k] = {static_cast<int>(s), static_cast<int>(i)};
            return true;
        };
        // Whether every source note that lies nearer to the candidate's note than this one has a
        // note at least as near.
        const auto nearerServed = [&](const Way& w) {
            return std::all_of(around[w.j][w.k].begin(), around[w.j][w.k].end(), [&](const std::array<int, 3>& a) {
                if (a[2] >= w.cost || (static_cast<std::size_t>(a[0]) == s && static_cast<std::size_t>(a[1]) == i)) return true;
                const int cost = heldCost(static_cast<std::size_t>(a[0]), static_cast<std::size_t>(a[1]));
                return cost >= 0 && cost <= a[2];
            });
        };
        for (const Way& w : moving ? moves[s][i] : ways[s][i]) {
            if (visited[w.j][w.k] == attempt || (moving && w.cost > leaving)) continue;
            visited[w.j][w.k] = attempt;
            const std::pair<int, int> held = holder[w.j][w.k];
            if (held.first < 0) {
                if (moving || nearerServed(w)) return take(w);
                continue;
            }
            const auto hs = static_cast<std::size_t>(held.first), hi = static_cast<std::size_t>(held.second);
            if (pinned[hs][hi]) continue;
            if (depth > 0 && findWay(hs, hi, heldCost(hs, hi), depth - 1)) return take(w);
        }
        return false;
    };
    // Whether another track's note of the same key at the same time holds a candidate's note of
    // that key and time: the two became one note there (see below), and this one takes no other.
    const auto merged = [&](std::size_t s, std::size_t i) {
        for (std::size_t j = 0; j < m; ++j) {
            if (best[s][i][j].first < 0 || best[s][i][j].second != 0) continue;
            const std::pair<int, int> held = holder[j][static_cast<std::size_t>(best[s][i][j].first)];
            if (held.first >= 0 && static_cast<std::size_t>(held.first) != s &&
                heldCost(static_cast<std::size_t>(held.first), static_cast<std::size_t>(held.second)) == 0)
                return true;
        }
        return false;
    };
    for (std::size_t s = 0; s < n; ++s)
        for (std::size_t i = 0; i < matches[s].size(); ++i)
            if (matches[s][i].track < 0 && !ways[s][i].empty() && !merged(s, i)) {
                ++attempt;
                findWay(s, i, -1, 8);
            }
    // A source track that layers another (nearly every note of each is a note of the other: the
    // same key at the same time), which the conversion may fold into one track where the two
    // notes of a key become one: a note of it left without a note of its own shares the note
    // its twin holds where `keeps` holds for the two (the layer plays on in its kind of sound;
    // folded into another kind, the layer is lost, as a track left out).
    for (std::size_t s = 0; s < n && keeps; ++s) {
        const std::vector<SoundedNote>& layer = *sources[s].notes;
        if (layer.empty()) continue;
        for (std::size_t t = 0; t < n; ++t) {
            const std::vector<SoundedNote>& other = *sources[t].notes;
            if (t == s || other.size() * 10 < layer.size() * 9 || layer.size() * 10 < other.size() * 9) continue;
            std::map<std::pair<std::int32_t, int>, std::size_t> at;
            for (std::size_t i = 0; i < other.size(); ++i) at.emplace(std::make_pair(other[i].time, other[i].key), i);
            std::vector<int> twin(layer.size(), -1);
            std::size_t twins = 0;
            for (std::size_t i = 0; i < layer.size(); ++i)
                if (const auto found = at.find({layer[i].time, layer[i].key}); found != at.end()) {
                    twin[i] = static_cast<int>(found->second);
                    ++twins;
                }
            if (twins * 10 < layer.size() * 9 || twins * 10 < other.size() * 9) continue;
            for (std::size_t i = 0; i < layer.size(); ++i) {
                if (matches[s][i].track >= 0 || twin[i] < 0) continue;
                const NoteMatch shared = matches[t][static_cast<std::size_t>(twin[i])];
                if (shared.track >= 0 &&
                    keeps(layer[i], (*tracks[static_cast<std::size_t>(shared.track)].notes)[static_cast<std::size_t>(shared.note)]))
                    matches[s][i] = shared;
            }
        }
    }
    // A source note still without a note of its own shares one only in the candidate that brings
    // back most of its track's other notes (tracks folded into one, where a key both played at
    // one time became one note); elsewhere its place belongs to another track's note, and this
    // one was lost, as is a track none of whose notes found a note of its own.
    for (std::size_t s = 0; s < n; ++s) {
        std::vector<int> brought(m, 0);
        for (const NoteMatch& match : matches[s])
            if (match.track >= 0) ++brought[static_cast<std::size_t>(match.track)];
        std::size_t home = m;
        for (std::size_t j = 0; j < m; ++j) {
            if (brought[j] == 0) continue;
            if (home == m || brought[j] > brought[home] || (brought[j] == brought[home] && closeness[s][j] > closeness[s][home]))
                home = j;
        }
        if (home == m) continue;
        for (std::size_t i = 0; i < matches[s].size(); ++i)
            if (matches[s][i].track < 0 && best[s][i][home].first >= 0)
                matches[s][i] = {static_cast<int>(home), best[s][i][home].first};
    }
    return matches;
}

// MatchTracks, where the notes of a source track that plays several sounds (a MegaVoice's noise
// keys beside its guitar) are matched as one track per sound: the conversion gives each sound a
// track of its own.
std::vector<std::vector<NoteMatch>> MatchPart(const std::vector<NotesToMatch>& sources, const std::vector<NotesToMatch>& tracks,
                                              const std::function<bool(const SoundedNote&, const SoundedNote&)>& keeps = {},
                                              const MatchPreference& prefers = {}) {
    // Per source track and sound, the notes and where they stand in the track.
    struct BySound {
        std::size_t track;
        HeldSound sound;
        std::vector<std::size_t> at;
        std::vector<SoundedNote> notes;
    };
    std::vector<BySound> split;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        const std::size_t first = split.size();
        for (std::size_t i = 0; i < sources[s].notes->size(); ++i) {
            const SoundedNote& note = (*sources[s].notes)[i];
            std::size_t g = first;
            while (g < split.size() && !(split[g].sound == note.sound)) ++g;
            if (g == split.size()) split.push_back({s, note.sound, {}, {}});
            split[g].at.push_back(i);
            split[g].notes.push_back(note);
        }
    }
    std::vector<NotesToMatch> parts;
    for (const BySound& g : split) parts.push_back({&g.notes, sources[g.track].length});
    MatchPreference prefersOfSplit;
    if (prefers)
        prefersOfSplit = [&](std::size_t g, std::size_t i, std::size_t j, std::size_t k) {
            return prefers(split[g].track, split[g].at[i], j, k);
        };
    const std::vector<std::vector<NoteMatch>> found = MatchTracks(parts, tracks, keeps, prefersOfSplit);
    std::vector<std::vector<NoteMatch>> matches(sources.size());
    for (std::size_t s = 0; s < sources.size(); ++s) matches[s].resize(sources[s].notes->size());
    for (std::size_t g = 0; g < split.size(); ++g)
        for (std::size_t i = 0; i < split[g].at.size(); ++i) matches[split[g].track][split[g].at[i]] = found[g][i];
    return matches;
}

// A melodic track of the original style's major chord group, with the GS sound of each note.
struct SourceTrackSounds {
    int part = 0;
    int track = 0;
    std::int32_t length = 1;
    std::vector<SoundedNote> notes;
    // The GS sound the track starts with: its last program change at tick 0, else the header's
    // sound, else its first note's.
    HeldSound start;
    // The channel of each of its notes as the conversion reads the track: a fold tells its notes
    // by it, and one track may hold the notes of two channels (an SFF track moves its effects
    // sounds' notes eight channels down).
    std::vector<std::uint8_t> channels;
};

// The channel of note `n` of a source track as the conversion reads it.
std::uint8_t NoteChannel(const SourceTrackSounds& track, std::size_t n) {
    return n < track.channels.size() ? track.channels[n] : 0;
}

// What the way out leaves for the comparison of the way home.
struct OutboundSounds {
    std::string style;
    std::uint8_t destination = 0;
    std::vector<SourceTrackSounds> tracks;
    std::array<std::uint8_t, kPartAssignmentSize> assignment{};
    // Per destination part, the source part whose notes it plays as converted (PartPlayedFrom).
    std::array<std::uint8_t, kPartAssignmentSize> playedFrom{};
    // Per destination part, the source tracks of its source part that the conversion left out of
    // its major chord group for room, as its log says.
    std::map<int, std::set<int>> leftOut;
    // Per destination part and source track (its index in `tracks`), note by note: where the
    // destination's track converter puts it (its tick and key, with its GS sound), and the sound
    // the style as saved plays it with and the track of the chord group that plays it (none and
    // -1 where a note does not reach the style).
    struct Notes {
        std::vector<SoundedNote> placed;
        std::vector<std::optional<HeldSound>> saved;
        std::vector<int> savedTrack;
        // The tick the style as saved plays the note at (-1 where it does not reach the style): the
        // regrouping may move a note (a program that needs a step of its own takes the note along).
        std::vector<std::int32_t> savedTime;
        // Into a KN model, where the saved track plays a note with another source sound's KN
        // sound, that source sound (see NoteSounds).
        std::vector<std::optional<HeldSound>> savedTrackHead;
        // Into a Solton or Ketron model, where the saved track plays a note with the sound of
        // another source sound of its step, that source sound; where it plays it a step late,
        // another source sound of the step it left (see NoteSounds).
        std::vector<std::optional<HeldSound>> savedStepSound;
        std::vector<std::optional<HeldSound>> savedStepLeft;
        // Into an SFF model, the sound the conversion's table gives each note's GS sound.
        std::vector<std::optional<HeldSound>> tableSound;
    };
    std::map<std::pair<int, std::size_t>, Notes> notes;
    // Where the destination's file keeps one sound per track for the whole style (the Open Art
    // System), that sound per track of the chord group, from the style as saved (none where no
    // part plays the track); empty for the other destinations.
    std::vector<std::optional<HeldSound>> trackSounds;
    // For the same destination, per track of the chord group, the GS sounds that the source
    // tracks start with whose notes reach the track that gives the slot its sound (see
    // SlotStartSounds).
    std::vector<std::vector<HeldSound>> slotStarts;
    // Into a model whose track holds one sound (the KN models): the tracks of the major chord
    // group that play another sound than the one most of the source notes reaching them came with.
    int tracksNotOfMost = 0;
    std::vector<std::string> firstNotOfMost;
};

// The sounds OutboundSounds::trackSounds holds, from the style as saved.
std::vector<std::optional<HeldSound>> SoundsKeptPerTrack(const StyleView& saved) {
    std::vector<std::optional<HeldSound>> sounds;
    if (DestinationModel != kOasModel) return sounds;
    for (int t = 0; t < TracksPerChord; ++t) {
        const auto slot = OasSlotSound(saved, t);
        sounds.push_back(slot ? std::optional<HeldSound>(HeldSound{slot->first & 127, slot->second, 0}) : std::nullopt);
    }
    return sounds;
}

// The sounds OutboundSounds::slotStarts holds: per track slot of an Open Art System style as
// saved, what the source tracks start with whose notes reach the slot's governing track
// (OasSlotGoverningTrack), where that track is one of the major chord group the way out
// follows: each such track's start sound, and the sound of its first note that reaches the
// governing track (a MegaVoice's noise notes that the conversion moved to a track of their own
// start it with their own sound).
std::vector<std::vector<HeldSound>> SlotStartSounds(const OutboundSounds& out, const StyleView& saved) {
    std::vector<std::vector<HeldSound>> starts;
    if (DestinationModel != kOasModel) return starts;
    starts.resize(static_cast<std::size_t>(std::max<int>(TracksPerChord, 0)));
    for (int t = 0; t < TracksPerChord; ++t) {
        const std::optional<std::pair<int, int>> governing = OasSlotGoverningTrack(saved, t);
        if (!governing || governing->second >= TracksPerChord) continue;
        std::vector<HeldSound>& slot = starts[static_cast<std::size_t>(t)];
        const auto add = [&slot](const HeldSound& sound) {
            if (std::find(slot.begin(), slot.end(), sound) == slot.end()) slot.push_back(sound);
        };
        for (const auto& [key, notes] : out.notes) {
            if (key.first != governing->first) continue;
            // The source track's first note that reaches the governing track.
            std::optional<std::size_t> first;
            for (std::size_t n = 0; n < notes.savedTrack.size(); ++n)
                if (notes.savedTrack[n] == t && (!first || notes.placed[n].time < notes.placed[*first].time)) first = n;
            if (!first) continue;
            add(out.tracks[key.second].start);
            add(notes.placed[*first].sound);
        }
    }
    return starts;
}

// The melodic tracks of a part's major chord group in a style buffer (the others sound with
// them), with their notes: a Yamaha track by its channel record and its sound (a kit is no
// melodic sound), another maker's by its place.
struct PartTracks {
    std::vector<int> slots;
    std::vector<std::vector<SoundedNote>> notes;
    std::vector<NotesToMatch> ToMatch(const EventBuffer& buffer, int part) const {
        std::vector<NotesToMatch> toMatch;
        for (std::size_t j = 0; j < notes.size(); ++j)
            toMatch.push_back({&notes[j], std::max<std::int32_t>(buffer.Header(part, slots[j]).LengthTicks, 1)});
        return toMatch;
    }
};

PartTracks MelodicTracksOfMajor(int part) {
    PartTracks tracks;
    const int perChord = std::max<int>(TracksPerChord, 1);
    const bool yamaha = MakerOf(DestinationModel) == MakerId::Yamaha;
    for (int slot = 0; slot < ChordGroups * perChord; ++slot) {
        if (!SlotPlaysGroup(part, slot, 0)) continue;
        const std::size_t place = static_cast<std::size_t>(slot % perChord);
        if (!yamaha && place < TrackTypeDefaults.size() && TrackTypeDefaults[place] < 3) continue;
        std::vector<SoundedNote> notes = SoundedNotes(StyleData, part, slot);
        if (yamaha) std::erase_if(notes, [](const SoundedNote& n) { return HomeFamily(n.sound) == kDrumFamily; });
        if (notes.empty()) continue;
        tracks.slots.push_back(slot);
        tracks.notes.push_back(std::move(notes));
    }
    return tracks;
}

// Whether every track of part `a` of the style in memory that plays notes is, notes and sounds
// alike, a track of part `b` (in whatever slot of its chord group: a sort moves tracks within a
// part), and some track of `a` plays.
bool TracksAreTracksOf(int a, int b) {
    const int perChord = std::max<int>(TracksPerChord, 1);
    const auto same = [](const std::vector<SoundedNote>& x, const std::vector<SoundedNote>& y) {
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].time != y[i].time || x[i].key != y[i].key || !(x[i].sound == y[i].sound)) return false;
        return true;
    };
    bool notes = false;
    for (int group = 0; group < ChordGroups; ++group)
        for (int t = 0; t < perChord; ++t) {
            const std::vector<SoundedNote> x = SoundedNotes(StyleData, a, group * perChord + t);
            if (x.empty()) continue;
            notes = true;
            bool found = false;
            for (int u = 0; u < perChord && !found; ++u) found = same(x, SoundedNotes(StyleData, b, group * perChord + u));
            if (!found) return false;
        }
    return notes;
}

// The destination part whose tracks part `d` plays, as the style was converted: its own, but an
// E-600/500/300 plays both levels of a part from one set of tracks (its Basic part, the even one,
// holds its Advanced part's tracks, a main part only tracks 0 to 3): where every track of the
// Basic part is one of the Advanced part's, the Advanced part. Its source part is the one whose
// notes `d` plays.
int PartWhoseTracksItPlays(int d) {
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    if (DestinationModel == kRolandE500Model && d % 2 == 0 && d + 1 < parts && TracksAreTracksOf(d, d + 1)) return d + 1;
    return d;
}

// The makers whose track converter places a note where the saved style keeps it: the Wersi
// converter moves a note in time (the Pegasus models play a string's or a brass section's notes
// ahead of the beat), puts it an octave up or down for the Pegasus sound and gives an effect one
// fixed key, and nothing after it moves the note again.
const std::set<MakerId> kMakersPlacingNotesInTheConverter = {MakerId::Wersi};

// A GS track's notes as the destination's own track converter stores them for a destination
// part, where that is the place the saved style keeps them (kMakersPlacingNotesInTheConverter):
// the way out and home follow the note where it went. Each note of `gs` (the notes of `list` in
// order) with its place there and the sound the converted track plays it with, in the
// destination's numbering; a note the converter leaves no note for, or that another maker's
// converter takes, keeps its place and has no sound. A tag in the spare byte of each note
// follows it through the converter, which may sort the track anew.
std::vector<std::pair<SoundedNote, std::optional<HeldSound>>> PlacedByDestination(EventList list, const std::vector<SoundedNote>& gs,
                                                                                    TrackAddress at, int destinationPart) {
    std::vector<std::pair<SoundedNote, std::optional<HeldSound>>> placed;
    for (const SoundedNote& n : gs) placed.emplace_back(n, std::nullopt);
    if (!kMakersPlacingNotesInTheConverter.count(MakerOf(DestinationModel)) ||
        at.track < DestinationConverterRoute(DestinationModel).drumTracks)
        return placed;
    constexpr std::size_t kTags = 255;
    std::size_t k = 0;
    for (MidiEvent& e : list) {
        e.Spare = 0;
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) e.Spare = static_cast<std::uint8_t>(k++ % kTags + 1);
    }
    const int slot = at.chordGroup * ImpTrackStride + at.track;
    if (k != gs.size() || !PutTrack(TmpData, list, static_cast<std::int32_t>(list.size()), at.part, slot)) return placed;
    ConvertDestinationTrack(DestinationModel, TmpEvents, at, static_cast<std::uint8_t>(destinationPart), false, false);
    struct Stored {
        std::int32_t time;
        int key;
        HeldSound sound;
        bool taken = false;
    };
    std::array<std::vector<Stored>, kTags + 1> byTag;
    ForEachSoundedNote(TmpData, at.part, slot, [&](const MidiEvent& ev, const HeldSound& sound) {
        if (ev.Spare != 0) byTag[ev.Spare].push_back({ev.Time, ev.Data1, sound});
    });
    for (std::size_t i = 0; i < gs.size(); ++i) {
        Stored* nearest = nullptr;
        for (Stored& c : byTag[i % kTags + 1])
            if (!c.taken && (nearest == nullptr || std::abs(c.time - gs[i].time) < std::abs(nearest->time - gs[i].time)))
                nearest = &c;
        if (nearest == nullptr) continue;
        nearest->taken = true;
        // A note the converter moved by octaves (for its sound's range) the way home may move back.
        const bool octaves = nearest->key != gs[i].key && (nearest->key - gs[i].key) % 12 == 0;
        placed[i] = {{nearest->time, nearest->key, gs[i].sound, octaves ? gs[i].key : -1,
                      nearest->time == gs[i].time ? -1 : gs[i].time},
                     nearest->sound};
    }
    return placed;
}

// The sound a track's header keeps for the converter's program change before its first note:
// the program change's own, except on the Open Art System, whose style keeps a track's sound as
// its place in the model's sound list (the copy into the style looks it up; the lookup's own
// message, for a sound the list lacks, the conversion has shown already).
HeldSound HeaderSoundOf(const HeldSound& converted) {
    if (DestinationModel != kOasModel || converted.program < 0) return converted;
    SoundIndexOptions options;
    options.mode = OasMode;
    const std::size_t messages = Fake().dialogs.messages.size();
    const std::int32_t index =
        MakerFor(kOasModel).FindSoundIndex(kOasModel, converted.program + 256 * converted.data2 + 65536 * converted.low, options).value_or(0);
    Fake().dialogs.messages.resize(messages);
    return {index & 127, index / 128, converted.low};
}

// Into a Korg i-series model, whether a saved track plays a source note with the note's own
// sound: the Korg sound its GS sound translates to, which a track holds as program and bank (the
// low field of a program change, the bank LSB of a header). Where tracks play a note in unison,
// the note is first the one of the track of its own sound; a track whose notes the fold for room
// turned into those of another sound (one note per key both played at one time) lost them. Empty
// for any other destination.
std::function<bool(const SoundedNote&, const SoundedNote&)> OwnKorgISound(std::uint8_t destination) {
    if (destination != 11 && destination != 12) return {};
    return [destination](const SoundedNote& source, const SoundedNote& saved) {
        const std::int32_t gs = GsSound(source.sound);
        const std::int32_t korg = destination == 11 ? MapGsSoundToI3(gs) : MapGsSoundToI30(gs);
        return source.sound.program >= 0 && saved.sound.program >= 0 && korg == saved.sound.low * 128 + (saved.sound.program & 127);
    };
}

// The sound a track starts with: the header's sound, or its last program change at tick 0.
HeldSound TrackStartSound(const EventBuffer& buffer, int part, int slot) {
    const TrackHeader& h = buffer.Header(part, slot);
    HeldSound start = HeaderSound(h);
    ForEachEventWithSound(buffer, h, [&](const MidiEvent& e, const HeldSound& sound) {
        if (e.Time == 0) start = sound;
    });
    return start;
}

// Into an SFF model, the sound the conversion's table gives a GS sound (TranslatePsrSound with
// the settings in force), as a program change holds it (program, bank MSB, bank LSB); none for
// a note without a sound and for the other destinations.
std::optional<HeldSound> SffTableSound(const HeldSound& gs) {
    if (MakerOf(DestinationModel) != MakerId::Yamaha || gs.program < 0) return std::nullopt;
    std::int32_t key = GsSound(gs);
    std::int16_t transposition = 0;
    const std::int32_t code = TranslatePsrSound(key, transposition, UseXgVoices != 0);
    return HeldSound{code & 127, (code >> 14) & 127, (code >> 7) & 127};
}

// Per candidate track, the source notes that reach it, as (source track, note): those the match
// gives it, and with `unison` those it plays in unison, a note of their key at their tick (one
// note of the track stands for several source notes there, and the match gives it to one);
// where the format counts times in steps of `step` ticks, a note of their key in their step.
std::vector<std::vector<std::pair<std::size_t, std::size_t>>> NotesReaching(const std::vector<std::vector<SoundedNote>>& sources,
                                                                            const std::vector<std::vector<NoteMatch>>& matches,
                                                                            const std::vector<std::vector<SoundedNote>>& tracks,
                                                                            bool unison, std::int32_t step = 1) {
    std::vector<std::vector<std::pair<std::size_t, std::size_t>>> reaching(tracks.size());
    for (std::size_t j = 0; j < tracks.size(); ++j) {
        std::set<std::pair<std::int32_t, int>> played;
        for (const SoundedNote& x : tracks[j])
            if (unison) played.emplace(x.time / step, x.key);
        for (std::size_t s = 0; s < sources.size() && s < matches.size(); ++s)
            for (std::size_t n = 0; n < sources[s].size() && n < matches[s].size(); ++n)
                if (matches[s][n].track == static_cast<int>(j) || played.count({sources[s][n].time / step, sources[s][n].key}))
                    reaching[j].emplace_back(s, n);
    }
    return reaching;
}

// The channel of the first note of a track of the buffer (0 where it has none): a fold's notes
// are told by it.
std::uint8_t FirstNoteChannel(const EventBuffer& buffer, int part, int slot) {
    if (!buffer.HasHeader(part, slot)) return 0;
    const TrackHeader& h = buffer.Header(part, slot);
    for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
        const MidiEvent& e = buffer.events[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) == 0x90) return e.Status & 0x0F;
    }
    return 0;
}

// Taken right after the conversion of the way out (its log taken), before the save: the source
// side of the conversion once more (the import through the source's track converters into the
// work buffer, then each track through the destination's, which is put back afterwards), and
// the style in memory. Of tracks that play a note alike (in unison), the note is the one of the
// track that plays it with the sound the converter gives it.
OutboundSounds TakeOutboundSounds(const std::string& style) {
    OutboundSounds out;
    out.style = style;
    out.destination = DestinationModel;
    out.assignment = PartAssignment;
    out.playedFrom.fill(kUnusedPart);
    const EventList events = TmpData.events;
    const HeaderTable headers = TmpData.headers;
    const int drumTracks = SourceConverterRoute(SourceModel).drumTracks;
    std::vector<EventList> gsTracks;
    for (int part = 0; part < ImpHeaders.LastPart(); ++part) {
        for (int t = drumTracks; t < ImpTrackStride; ++t) {
            if (!ImpData.HasHeader(part, t) || ImpData.Header(part, t).EventCount <= 1) continue;
            ConvertSourceTrack(SourceModel, ImpEvents, {static_cast<std::uint8_t>(part), 0, static_cast<std::uint8_t>(t)}, false);
            SourceTrackSounds track{part, t, std::max<std::int32_t>(ImpData.Header(part, t).LengthTicks, 1),
                                    SoundedNotes(TmpData, part, t), {}, {}};
            if (track.notes.empty()) continue;
            track.start = TrackStartSound(TmpData, part, t);
            if (track.start.program < 0) track.start = track.notes.front().sound;
            ForEachSoundedNote(TmpData, part, t, [&](const MidiEvent& e, const HeldSound&) {
                track.channels.push_back(static_cast<std::uint8_t>(e.Status & 0x0F));
            });
            const TrackHeader& h = TmpData.Header(part, t);
            gsTracks.emplace_back(TmpData.events.begin() + h.FirstEvent, TmpData.events.begin() + h.FirstEvent + h.EventCount);
            out.tracks.push_back(std::move(track));
        }
    }
    TmpData.events = events;
    TmpData.headers = headers;
    for (int d = 0; d < std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize)); ++d) {
        const int holder = PartWhoseTracksItPlays(d);
        const std::uint8_t from = out.playedFrom[static_cast<std::size_t>(d)] = PartAssignment[static_cast<std::size_t>(holder)];
        if (from == kUnusedPart) continue;
        // The log's account reads the work buffer as the conversion left it; the destination's
        // converter then runs in it, which is put back afterwards.
        const TracksLeftOut left = SourceTracksLeftOutForRoom(holder, from, 0, 0);
        std::set<int>& leftOut = out.leftOut[d];
        leftOut.insert(left.dropped.begin(), left.dropped.end());
        leftOut.insert(left.folded.begin(), left.folded.end());
        std::vector<std::size_t> indexes;
        // Per source track, its notes where the converter puts them (with their GS sounds), the
        // converter's sound for each, and that sound as a header keeps it.
        std::vector<std::vector<SoundedNote>> converted;
        std::vector<std::vector<HeldSound>> given, kept;
        std::map<std::tuple<int, int, int>, HeldSound> keptOf;
        for (std::size_t i = 0; i < out.tracks.size(); ++i) {
            const SourceTrackSounds& track = out.tracks[i];
            if (track.part != from) continue;
            const auto placed = PlacedByDestination(gsTracks[i], track.notes,
                                                    {static_cast<std::uint8_t>(from), 0, static_cast<std::uint8_t>(track.track)}, d);
            OutboundSounds::Notes& notes = out.notes[{d, i}];
            std::vector<SoundedNote> at;
            std::vector<HeldSound> givenSounds, keptSounds;
            for (const auto& [note, sound] : placed) {
                notes.placed.push_back(note);
                notes.tableSound.push_back(SffTableSound(note.sound));
                at.push_back({note.time, note.key, note.sound, -1, note.otherTime});
                const HeldSound converter = sound.value_or(HeldSound{-2});
                givenSounds.push_back(converter);
                const auto key = std::make_tuple(converter.program, converter.data2, converter.low);
                if (!keptOf.count(key)) keptOf[key] = HeaderSoundOf(converter);
                keptSounds.push_back(keptOf[key]);
            }
            notes.saved.assign(placed.size(), std::nullopt);
            notes.savedTrack.assign(placed.size(), -1);
            notes.savedTime.assign(placed.size(), -1);
            notes.savedTrackHead.assign(placed.size(), std::nullopt);
            notes.savedStepSound.assign(placed.size(), std::nullopt);
            notes.savedStepLeft.assign(placed.size(), std::nullopt);
            if (leftOut.count(track.track)) continue;
            indexes.push_back(i);
            converted.push_back(std::move(at));
            given.push_back(std::move(givenSounds));
            kept.push_back(std::move(keptSounds));
        }
        std::vector<NotesToMatch> sources;
        for (std::size_t s = 0; s < indexes.size(); ++s) sources.push_back({&converted[s], out.tracks[indexes[s]].length});
        if (holder != d) {
            // The source tracks that the holder plays on a track this part lacks (an E-600 Basic
            // main part's tracks 4 to 7) do not reach it.
            const PartTracks held = MelodicTracksOfMajor(holder);
            const std::vector<std::vector<NoteMatch>> on = MatchPart(sources, held.ToMatch(StyleData, holder));
            for (std::size_t s = sources.size(); s-- > 0;) {
                std::map<int, int> votes;
                for (const NoteMatch& m : on[s])
                    if (m.track >= 0) ++votes[held.slots[static_cast<std::size_t>(m.track)]];
                const auto most = std::max_element(votes.begin(), votes.end(),
                                                   [](const auto& a, const auto& b) { return a.second < b.second; });
                if (most == votes.end() || !SoundedNotes(StyleData, d, most->first).empty()) continue;
                leftOut.insert(out.tracks[indexes[s]].track);
                sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(s));
                indexes.erase(indexes.begin() + static_cast<std::ptrdiff_t>(s));
                converted.erase(converted.begin() + static_cast<std::ptrdiff_t>(s));
                given.erase(given.begin() + static_cast<std::ptrdiff_t>(s));
                kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(s));
            }
            sources.clear();
            for (std::size_t s = 0; s < indexes.size(); ++s) sources.push_back({&converted[s], out.tracks[indexes[s]].length});
        }
        const PartTracks saved = MelodicTracksOfMajor(d);
        // Where the converter places the notes, a note is the one of the saved track that plays
        // it with the sound the converter gives it.
        MatchPreference sameSound;
        if (kMakersPlacingNotesInTheConverter.count(MakerOf(DestinationModel)))
            sameSound = [&](std::size_t s, std::size_t n, std::size_t j, std::size_t k) {
                const HeldSound& plays = saved.notes[j][k].sound;
                return given[s][n] == plays || kept[s][n] == plays;
            };
        // Into a KN model, a KN sound as a saved track holds it (the bank x 16 in the low field)
        // and the one a GS sound translates to; where tracks play a note in unison, a note is
        // first the one of the track that plays it with its own sound (so too into a Korg
        // i-series model, OwnKorgISound).
        const bool technics = MakerOf(DestinationModel) == MakerId::Technics;
        const auto knSound = [](const HeldSound& gs) {
            std::int16_t transpose = 0;
            return MapGmSoundToKn(GsSound(gs), transpose) & 0xFFFF;
        };
        const auto heldKnSound = [](const HeldSound& held) { return (held.low & 255) * 256 + (held.program & 127); };
        std::function<bool(const SoundedNote&, const SoundedNote&)> ownSound = OwnKorgISound(DestinationModel);
        if (technics)
            ownSound = [&](const SoundedNote& s, const SoundedNote& h) { return knSound(s.sound) == heldKnSound(h.sound); };
        const std::vector<std::vector<NoteMatch>> matches = MatchPart(sources, saved.ToMatch(StyleData, d), ownSound, sameSound);
        // Per saved track (its index in `saved`), the source notes that reach it; into a KN or
        // Solton model also those it plays in unison with another source note's.
        // (The MS 40/50 pattern file counts times in steps of 4 ticks: its fold puts a note
        // anywhere in its step.)
        const bool solton = MakerOf(DestinationModel) == MakerId::Solton;
        const std::vector<std::vector<std::pair<std::size_t, std::size_t>>> reaching =
            NotesReaching(converted, matches, saved.notes, technics || solton, DestinationModel == 24 ? 4 : 1);
        // Into a KN model, the saved tracks that play another KN sound than most of the source
        // notes reaching them came with. A note the fold left out where another sound's note
        // plays its key at its tick counts for its own sound too: the track plays it, in the one
        // sound the track takes. A note on its key at most a fold's step of 4 ticks away plays it:
        // of a track of its own KN sound where one plays it (the match may pick the exact tick
        // of a track of another sound), else the match's; and where the match leaves it unmatched
        // (most notes of its sound were left out), of a track other notes of its source track
        // reached.
        std::vector<std::vector<int>> playedBy(matches.size());
        if (technics)
            for (std::size_t s = 0; s < matches.size(); ++s) {
                std::set<int> reached;
                for (const NoteMatch& m : matches[s]) reached.insert(m.track);
                playedBy[s].assign(matches[s].size(), -1);
                for (std::size_t n = 0; n < matches[s].size(); ++n) {
                    const NoteMatch& m = matches[s][n];
                    playedBy[s][n] = m.track;
                    const SoundedNote& note = converted[s][n];
                    if (m.track >= 0 &&
                        knSound(note.sound) == heldKnSound(saved.notes[static_cast<std::size_t>(m.track)][static_cast<std::size_t>(m.note)].sound))
                        continue;
                    for (std::size_t j = 0; j < saved.notes.size(); ++j) {
                        const auto here = std::find_if(saved.notes[j].begin(), saved.notes[j].end(), [&](const SoundedNote& x) {
                            return x.key == note.key && std::abs(x.time - note.time) <= 4;
                        });
                        if (here == saved.notes[j].end()) continue;
                        if (playedBy[s][n] < 0 && reached.count(static_cast<int>(j))) playedBy[s][n] = static_cast<int>(j);
                        if (knSound(note.sound) == heldKnSound(here->sound)) {
                            playedBy[s][n] = static_cast<int>(j);
                            break;
                        }
                    }
                }
            }
        if (technics)
            for (std::size_t j = 0; j < saved.notes.size(); ++j) {
                std::map<std::int32_t, int> notesOf;
                for (std::size_t s = 0; s < matches.size(); ++s)
                    for (std::size_t n = 0; n < matches[s].size(); ++n)
                        if (playedBy[s][n] == static_cast<int>(j)) ++notesOf[knSound(converted[s][n].sound)];
                if (notesOf.empty() || saved.notes[j].empty()) continue;
                const int most = std::max_element(notesOf.begin(), notesOf.end(), [](const auto& a, const auto& b) {
                                     return a.second < b.second;
                                 })->second;
                const std::int32_t plays = heldKnSound(saved.notes[j].front().sound);
                if (notesOf[plays] >= most) continue;
                ++out.tracksNotOfMost;
                if (out.firstNotOfMost.size() < 3)
                    out.firstNotOfMost.push_back(style + ", destination part " + std::to_string(d) + ", slot " +
                                                 std::to_string(saved.slots[j]) + ": plays KN sound " + std::to_string(plays) +
                                                 " for " + std::to_string(notesOf[plays]) + " of its notes, another sound has " +
                                                 std::to_string(most));
            }
        // Into a Solton or Ketron model, the sound a GS sound translates to on a track.
        std::function<std::int32_t(const HeldSound&, int)> soltonSound;
        if (MakerOf(DestinationModel) == MakerId::Solton)
            soltonSound = [ketron = IsKetronModel(DestinationModel)](const HeldSound& gs, int place) {
                std::int16_t shift = 0, fixedNote = -1;
                return MapGsSoundToSolton(GsSound(gs), static_cast<std::uint8_t>(std::max(place, 0)), ketron, shift, fixedNote);
            };
        for (std::size_t s = 0; s < indexes.size(); ++s) {
            OutboundSounds::Notes& notes = out.notes[{d, indexes[s]}];
            // A note the fold told it left out (another sound of its folded track played its key
            // at once) reaches no track of the style, though that other sound's note stands at its
            // key and time: the match with a note of another sound is no match.
            const SourceTrackSounds& source = out.tracks[indexes[s]];
            for (std::size_t n = 0; n < matches[s].size(); ++n) {
                const NoteMatch& m = matches[s][n];
                if (m.track < 0) continue;
                // A note the fold told it left out, matched to a note of another sound, is another
                // note. (Into a KN model every note of a track plays its one sound: there the rule
                // of that sound judges it.)
                if (!technics && NotesFolded.Holds(static_cast<std::uint8_t>(source.part), 0, NoteChannel(source, n), notes.placed[n].time,
                                                   static_cast<std::uint8_t>(notes.placed[n].key))) {
                    const HeldSound& plays = saved.notes[static_cast<std::size_t>(m.track)][static_cast<std::size_t>(m.note)].sound;
                    if (!(given[s][n] == plays || kept[s][n] == plays)) continue;
                }
                const std::size_t track = static_cast<std::size_t>(m.track);
                const HeldSound& sound = saved.notes[track][static_cast<std::size_t>(m.note)].sound;
                notes.saved[n] = sound;
                notes.savedTrack[n] = saved.slots[track] % std::max<int>(TracksPerChord, 1);
                notes.savedTime[n] = saved.notes[track][static_cast<std::size_t>(m.note)].time;
                // The note plays the KN sound of another source sound whose notes reach the same
                // saved track, where its own gives another.
                if (technics && knSound(notes.placed[n].sound) != heldKnSound(sound))
                    for (const auto& [os, on] : reaching[track])
                        if (knSound(converted[os][on].sound) == heldKnSound(sound)) {
                            notes.savedTrackHead[n] = converted[os][on].sound;
                            break;
                        }
                // Into a Solton or Ketron model: the source sound of the note's step that it plays
                // with, of a note that reaches the same saved track, where its own gives another;
                // and where the saved track plays it a step later than the source, the other
                // source sound that plays its pitch class nearest its key in the step it left.
                if (soltonSound) {
                    const std::int32_t held = sound.data2 * 128 + (sound.program & 127);
                    const int place = notes.savedTrack[n];
                    const SoundedNote& own = notes.placed[n];
                    const std::int32_t ownSound = soltonSound(own.sound, place);
                    const std::int32_t savedStep = saved.notes[track][static_cast<std::size_t>(m.note)].time / 4;
                    for (const auto& [os, on] : reaching[track]) {
                        const SoundedNote& o = converted[os][on];
                        const std::int32_t step = o.time / 4;
                        if (ownSound != held && soltonSound(o.sound, place) == held &&
                            (step == savedStep || step == own.time / 4)) {
                            notes.savedStepSound[n] = o.sound;
                            break;
                        }
                    }
                    int nearest = INT_MAX;
                    for (const SourceTrackSounds& other : out.tracks) {
                        if (other.part != from) continue;
                        for (const SoundedNote& o : other.notes) {
                            const std::int32_t step = o.time / 4;
                            const std::int32_t oSound = soltonSound(o.sound, place);
                            if (savedStep > own.time / 4 && step == own.time / 4 && oSound != ownSound &&
                                o.key % 12 == own.key % 12 && std::abs(o.key - own.key) < nearest) {
                                nearest = std::abs(o.key - own.key);
                                notes.savedStepLeft[n] = o.sound;
                            }
                        }
                    }
                }
            }
        }
        TmpData.events = events;
        TmpData.headers = headers;
    }
    return out;
}

// Per destination: the source tracks compared (once per home layout), those the conversions
// left out for room, those a home part leaves to the next one (a Pegasus source's second
// channel), those whose notes found no way home, those that came home in their family
// only through the rows (by row), and those that came home as another family, with the first
// few named.
struct FamilyTally {
    int compared = 0, leftOut = 0, leftToNextPart = 0, notHome = 0, otherFamily = 0;
    std::map<std::string, int> byRule;
    std::vector<std::string> first;
};

// How a source track came home: its notes that came back, those in their own family, those in
// the family a row gives (by row), and the first note of another family.
struct TrackVerdict {
    int matched = 0, own = 0, normalised = 0;
    std::map<std::string, int> byRule;
    std::optional<std::size_t> firstOther;
    bool Other() const { return own * 2 < matched && (own + normalised) * 2 < matched; }
    bool Normalised() const { return own * 2 < matched && !Other(); }
};

TrackVerdict JudgeTrack(const SourceTrackSounds& track, const std::vector<NoteMatch>& matches,
                        const std::vector<std::vector<SoundedNote>>& home, const std::vector<NoteSounds>& saved,
                        std::uint8_t destination) {
    TrackVerdict v;
    for (std::size_t i = 0; i < matches.size(); ++i) {
        if (matches[i].track < 0) continue;
        const int source = GsFamily(track.notes[i].sound);
        if (source < 0) continue;
        ++v.matched;
        const int family = HomeFamily(home[static_cast<std::size_t>(matches[i].track)][static_cast<std::size_t>(matches[i].note)].sound);
        if (family == source) {
            ++v.own;
            continue;
        }
        const NoteSounds sounds = i < saved.size() ? saved[i]
                                                   : NoteSounds{track.notes[i].sound, std::nullopt, -1, std::nullopt, std::nullopt,
                                                                destination, std::nullopt, std::nullopt, std::nullopt, {}};
        const SoundNormalisation* rule = nullptr;
        for (const SoundNormalisation& row : SoundNormalisations())
            if (Applies(row, destination) && row.family(sounds) == family) {
                rule = &row;
                break;
            }
        if (rule != nullptr) {
            ++v.normalised;
            ++v.byRule[rule->name];
        } else if (!v.firstOther) {
            v.firstOther = i;
        }
    }
    return v;
}

// Per track of the major chord group of a part of the saved style, the home part's melodic track
// (its index in `home`) that brings back most of its notes: the saved style as the import of the
// way home reads it, each track through the source's track converter into GS (which undoes an
// octave the way out put a note in, as the keyboard's sound plays it) against the home part.
std::map<int, std::size_t> HomeTracksOfSavedTracks(int savedPart, const PartTracks& home, int homePart) {
    const EventList events = TmpData.events;
    const HeaderTable headers = TmpData.headers;
    PartTracks imported;
    for (int t = SourceConverterRoute(SourceModel).drumTracks; t < ImpTrackStride; ++t) {
        if (!ImpData.HasHeader(savedPart, t) || ImpData.Header(savedPart, t).EventCount <= 1) continue;
        ConvertSourceTrack(SourceModel, ImpEvents, {static_cast<std::uint8_t>(savedPart), 0, static_cast<std::uint8_t>(t)}, false);
        std::vector<SoundedNote> notes = SoundedNotes(TmpData, savedPart, t);
        if (notes.empty()) continue;
        imported.slots.push_back(t);
        imported.notes.push_back(std::move(notes));
    }
    std::map<int, std::size_t> carriers;
    std::vector<NotesToMatch> sources;
    for (std::size_t i = 0; i < imported.notes.size(); ++i)
        sources.push_back({&imported.notes[i], std::max<std::int32_t>(ImpData.Header(savedPart, imported.slots[i]).LengthTicks, 1)});
    // A track that comes home in its family comes home through a track of that family, where
    // one plays its notes (the way home may move a note by octaves, onto another track's keys).
    const std::vector<std::vector<NoteMatch>> matches =
        MatchPart(sources, home.ToMatch(StyleData, homePart), {}, [&](std::size_t s, std::size_t n, std::size_t j, std::size_t k) {
            return GsFamily(imported.notes[s][n].sound) == HomeFamily(home.notes[j][k].sound);
        });
    for (std::size_t i = 0; i < matches.size(); ++i) {
        std::map<std::size_t, int> votes;
        for (const NoteMatch& m : matches[i])
            if (m.track >= 0) ++votes[static_cast<std::size_t>(m.track)];
        const auto most = std::max_element(votes.begin(), votes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        if (most != votes.end()) carriers[imported.slots[i]] = most->first;
    }
    TmpData.events = events;
    TmpData.headers = headers;
    return carriers;
}

// The track of a Pegasus chord group whose notes the import plays on the part's second channel.
constexpr int kPegasusSecondChannelTrack = 7;

void CompareFamiliesOnTheWayBack(const OutboundSounds& out, FamilyTally& tally) {
    const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
    for (int q = 0; q < parts; ++q) {
        const std::uint8_t d = PartAssignment[static_cast<std::size_t>(q)];
        if (d == kUnusedPart || d >= out.playedFrom.size()) continue;
        const std::uint8_t from = out.playedFrom[d];
        if (from == kUnusedPart) continue;
        // Each source track that comes this way: the notes that reached the style as saved,
        // where the way out put them, with their GS sounds, and the sounds the saved style plays
        // them with (a note the way out lost cannot come home, and a note that stands at its
        // place at home is another track's).
        std::vector<std::size_t> indexes;
        std::vector<SourceTrackSounds> placed;
        std::vector<std::vector<NoteSounds>> savedSounds;
        std::vector<std::vector<int>> savedTracks;
        const auto outLeft = out.leftOut.find(d);
        // A Pegasus source part that also feeds the next part of its role leaves the notes of its
        // track 7, which the import plays on the part's second channel (MapWersiSoundsToGs), to
        // that next part (the copy into the style drops them here).
        const bool secondChannelLeft = SecondDrumTrackGoesToNextPart(SourceModel, q);
        for (std::size_t i = 0; i < out.tracks.size(); ++i) {
            if (out.tracks[i].part != from) continue;
            ++tally.compared;
            const auto notes = out.notes.find({d, i});
            if ((outLeft != out.leftOut.end() && outLeft->second.count(out.tracks[i].track)) || notes == out.notes.end()) {
                ++tally.leftOut;
                continue;
            }
            SourceTrackSounds track{out.tracks[i].part, out.tracks[i].track, out.tracks[i].length, {}, {}, {}};
            std::vector<NoteSounds> sounds;
            std::vector<int> tracks;
            bool leftToNext = false;
            for (std::size_t n = 0; n < notes->second.placed.size(); ++n) {
                if (!notes->second.saved[n]) continue;
                const int savedTrack = notes->second.savedTrack[n];
                if (secondChannelLeft && savedTrack == kPegasusSecondChannelTrack) {
                    leftToNext = true;
                    continue;
                }
                NoteSounds note{notes->second.placed[n].sound, notes->second.saved[n], savedTrack, std::nullopt,
                                notes->second.savedTrackHead[n], out.destination, notes->second.savedStepSound[n],
                                notes->second.savedStepLeft[n], notes->second.tableSound[n], {}};
                if (savedTrack >= 0 && static_cast<std::size_t>(savedTrack) < out.trackSounds.size())
                    note.trackSound = out.trackSounds[static_cast<std::size_t>(savedTrack)];
                if (savedTrack >= 0 && static_cast<std::size_t>(savedTrack) < out.slotStarts.size())
                    note.slotStarts = out.slotStarts[static_cast<std::size_t>(savedTrack)];
                SoundedNote placedNote = notes->second.placed[n];
                // The way home finds the note where the saved style plays it.
                if (notes->second.savedTime[n] >= 0) placedNote.time = notes->second.savedTime[n];
                for (const SoundNormalisation& row : SoundNormalisations())
                    if (placedNote.savedFamily < 0 && Applies(row, out.destination)) placedNote.savedFamily = row.family(note);
                track.notes.push_back(placedNote);
                sounds.push_back(note);
                tracks.push_back(savedTrack);
            }
            if (track.notes.empty() && leftToNext) {
                ++tally.leftToNextPart;
                continue;
            }
            indexes.push_back(i);
            placed.push_back(std::move(track));
            savedSounds.push_back(std::move(sounds));
            savedTracks.push_back(std::move(tracks));
        }
        std::vector<NotesToMatch> sources;
        for (const SourceTrackSounds& track : placed) sources.push_back({&track.notes, track.length});
        // The tracks of the saved style (as its import reads them) that the conversion home left
        // out for room take the source tracks whose notes they hold along.
        const TracksLeftOut homeLeft = SourceTracksLeftOutForRoom(q, d, 0, 0);
        if (!homeLeft.dropped.empty() || !homeLeft.folded.empty()) {
            PartTracks imported;
            for (int t = SourceConverterRoute(SourceModel).drumTracks; t < ImpTrackStride; ++t) {
                std::vector<SoundedNote> notes = SoundedNotes(ImpData, d, t);
                if (notes.empty()) continue;
                imported.slots.push_back(t);
                imported.notes.push_back(std::move(notes));
            }
            const std::vector<std::vector<NoteMatch>> held = MatchPart(sources, imported.ToMatch(ImpData, d));
            for (std::size_t s = sources.size(); s-- > 0;) {
                std::map<int, int> votes;
                for (const NoteMatch& m : held[s])
                    if (m.track >= 0) ++votes[imported.slots[static_cast<std::size_t>(m.track)]];
                const auto most = std::max_element(votes.begin(), votes.end(),
                                                   [](const auto& a, const auto& b) { return a.second < b.second; });
                if (most == votes.end() || (!homeLeft.dropped.count(most->first) && !homeLeft.folded.count(most->first)))
                    continue;
                ++tally.leftOut;
                indexes.erase(indexes.begin() + static_cast<std::ptrdiff_t>(s));
                placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(s));
                savedSounds.erase(savedSounds.begin() + static_cast<std::ptrdiff_t>(s));
                savedTracks.erase(savedTracks.begin() + static_cast<std::ptrdiff_t>(s));
            }
            sources.clear();
            for (const SourceTrackSounds& track : placed) sources.push_back({&track.notes, track.length});
        }
        const PartTracks home = MelodicTracksOfMajor(q);
        // A note that reached a track of the saved style comes home through the track that
        // brought that track home, where that one plays it: where the import reads each track
        // of the file back as the track of the chord group the style held it on (a Wersi file
        // keeps a slot per track, GetWersiTrackSlot both ways).
        const std::map<int, std::size_t> carriers =
            MakerOf(out.destination) == MakerId::Wersi || MakerOf(out.destination) == MakerId::Technics ? HomeTracksOfSavedTracks(d, home, q) : std::map<int, std::size_t>();
        const auto ofItsFamily = [](const SoundedNote& s, const SoundedNote& h) {
            return GsFamily(s.sound) == HomeFamily(h.sound) || (s.savedFamily >= 0 && s.savedFamily == HomeFamily(h.sound));
        };
        std::vector<std::vector<NoteMatch>> matches = MatchPart(
            sources, home.ToMatch(StyleData, q), ofItsFamily,
            [&](std::size_t s, std::size_t n, std::size_t j, std::size_t) {
                const auto carrier = carriers.find(savedTracks[s][n]);
                return carrier != carriers.end() && carrier->second == j;
            });
        // A note the way home told it left out (its import, its clean-up or its fold took it out of
        // the saved style's track), matched to a note of another family, is another note: the
        // note did not come home.
        for (std::size_t s = 0; s < indexes.size(); ++s)
            for (std::size_t n = 0; n < matches[s].size(); ++n) {
                NoteMatch& m = matches[s][n];
                const int savedTrack = n < savedTracks[s].size() ? savedTracks[s][n] : -1;
                if (m.track < 0 || savedTrack < 0 || !ImpData.HasHeader(d, savedTrack)) continue;
                const SoundedNote& own = placed[s].notes[n];
                if (ofItsFamily(own, home.notes[static_cast<std::size_t>(m.track)][static_cast<std::size_t>(m.note)])) continue;
                const std::uint8_t channel = FirstNoteChannel(ImpData, d, savedTrack);
                const auto key = static_cast<std::uint8_t>(own.key);
                for (const LeftOutNotes* told : {&NotesRemovedOnImport, &NotesPlayedAsOne, &NotesFolded})
                    if (told->Holds(d, 0, channel, own.time, key)) m = {};
            }
        for (std::size_t s = 0; s < indexes.size(); ++s) {
            const SourceTrackSounds& track = placed[s];
            const TrackVerdict v = JudgeTrack(track, matches[s], home.notes, savedSounds[s], out.destination);
            if (v.matched == 0) {
                ++tally.notHome;
                continue;
            }
            if (v.Normalised()) {
                const auto rule = std::max_element(v.byRule.begin(), v.byRule.end(),
                                                   [](const auto& a, const auto& b) { return a.second < b.second; });
                ++tally.byRule[rule->first];
            }
            if (!v.Other()) continue;
            ++tally.otherFamily;
            if (tally.first.size() >= 8) continue;
            const std::size_t i = *v.firstOther;
            const NoteMatch& m = matches[s][i];
            const SoundedNote& h = home.notes[static_cast<std::size_t>(m.track)][static_cast<std::size_t>(m.note)];
            std::ostringstream line;
            line << out.style << ", source part " << int{from} << " (home part " << q << "), track " << track.track << ": "
                 << FamilyText(GsFamily(track.notes[i].sound)) << " (GS " << SoundText(track.notes[i].sound)
                 << ") comes home as " << FamilyText(HomeFamily(h.sound)) << " (" << SoundText(h.sound) << ", slot "
                 << home.slots[static_cast<std::size_t>(m.track)] << "); " << v.matched - v.own - v.normalised << " of "
                 << v.matched << " of its notes that come home";
            tally.first.push_back(line.str());
        }
    }
}

// How many failures the running test has recorded so far.
int FailuresSoFar() {
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int failures = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        if (result->GetTestPartResult(i).failed()) ++failures;
    return failures;
}


// The saved file imported as a source and converted into each Yamaha layout.
void ConvertHome(const SourceFile& saved, const OutboundSounds& out, FamilyTally& families, NoteBalance& home) {
    for (const LayoutSetting& layout : kLayouts) {
        if (layout.maker != MakerId::Yamaha) continue;
        SCOPED_TRACE(std::string("back into Yamaha, ") + layout.what);
        StartProgram(kYamahaModel, &layout);
        Fake().dialogs.messages.clear();
        if (!LoadSource(saved)) {
            // A style without notes may be no style to its maker (a Korg slot without pattern
            // data is an empty slot): the import may refuse it, telling the user why.
            if (saved.playsNotes == false && RefusedForNoPatternData()) continue;
            ADD_FAILURE() << saved.path << " is not read as a source" << MessagesShown();
            continue;
        }
        const std::uintmax_t logSize = LogSize();
        const bool converted = ConvertStyle(SourceModel, DestinationModel);
        TakeConversionLog(logSize);
        if (!converted) {
            ADD_FAILURE() << "the conversion fails" << MessagesShown() << "\n" << ConversionLog;
            continue;
        }
        CheckConvertedStyle(saved.model, saved.playsNotes);
        CheckPitchOnTheWayBack(saved.model);
        CheckChordMutesServeTheFamilies();
        CompareFamiliesOnTheWayBack(out, families);
        BalanceConvertedNotes(saved.model, saved.path.filename().string() + " on the way home", home);
        BalanceMessage(home, saved.path.filename().string() + " on the way home");
        home.removedOnImport += NotesRemovedOnImport.Count();
        const int parts = std::min<int>(DestinationPartCount, static_cast<int>(kPartAssignmentSize));
        for (int p = 0; p < parts; ++p) {
            const std::uint8_t from = PartAssignment[static_cast<std::size_t>(p)];
            if (from == kUnusedPart) continue;
            EXPECT_EQ(NotesAdded(p, from), 0) << "destination part " << p << " from source part " << int{from}
                                              << " plays notes its source part does not";
        }
    }
}

// The files a save wrote into a folder, by their path inside it, with their bytes.
std::map<std::string, std::vector<std::uint8_t>> SavedFiles(const std::string& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) files[fs::relative(it->path(), folder).generic_string()] = ReadAll(it->path());
    return files;
}

// Where two saves differ: the first file that is missing, added or other, with the first
// byte that differs; "" where they wrote the same files.
std::string SavedFilesDiffer(const std::string& a, const std::string& b) {
    const auto one = SavedFiles(a), two = SavedFiles(b);
    for (const auto& [name, bytes] : one) {
        const auto found = two.find(name);
        if (found == two.end()) return name + " is not written the second time";
        if (found->second == bytes) continue;
        std::size_t at = 0;
        while (at < bytes.size() && at < found->second.size() && bytes[at] == found->second[at]) ++at;
        return name + " differs from byte " + std::to_string(at) + " on (of " + std::to_string(bytes.size()) + " and " +
               std::to_string(found->second.size()) + ")";
    }
    for (const auto& [name, bytes] : two)
        if (!one.count(name)) return name + " is written only the second time";
    return {};
}

struct Tally {
    int styles = 0, identical = 0, normalised = 0, failed = 0, wayBackFailed = 0;
    // Styles whose saved files differ when converted after another style, and when saved a
    // second time; the first few of each.
    int otherAfterAnother = 0, otherSecondSave = 0;
    std::map<std::string, int> playedByRule;
    NoteBalance outbound, home;
    // Destination parts that leave an instrument out while two of their tracks play one sound.
    int twoOfOne = 0;
    // Tracks of one sound that play another sound than most of their notes came with.
    int notOfMost = 0;
    std::vector<std::string> firstNotOfMost;
    std::vector<std::string> firstTwoOfOne;
    std::vector<std::string> firstAfterAnother, firstSecondSave;
    std::map<std::string, int> byRule;
    // The styles refused as too big, and those refused for bars longer than a Korg bar's step
    // count reaches (no size).
    std::vector<std::string> tooBig, barTooLong;
    // Track parts whose levels the style editor shows apart from what they play at their first
    // note, as converted and as loaded back; the first few.
    int editorApart = 0, editorApartLoaded = 0, editorTracks = 0;
    std::vector<std::string> firstEditorApart;
    // Tracks whose header keeps another start level than the track plays, as converted and as
    // loaded back.
    int startApart = 0, startApartLoaded = 0;
    std::vector<std::string> firstStartApart;
    // Track parts that play the player's default volume 110 while the file keeps another for
    // them, as converted and as loaded back.
    int defaultVolume = 0, defaultVolumeLoaded = 0;
    std::vector<std::string> firstDefaultVolume;
    // Track parts of chord group 0 that play other levels at their first note than the source
    // channel that plays that note has there, as converted and as loaded back; those whose
    // source channel is not found.
    int sourceTracks = 0, sourceApart = 0, sourceApartLoaded = 0, sourceUnmatched = 0;
    std::map<std::string, int> sourceCauses;
    std::vector<std::string> firstSourceApart;
    // Track parts of chord group 0 that play the notes of two or more source channels, and those
    // whose channels play more than 3 dB apart against their sources, as converted and as loaded
    // back; the notes of both whose source note is not found and those that cannot reach their
    // loudness (velocity 127 or 1); the first few parts off balance.
    int joinedTracks = 0, joinedOff = 0, joinedOffLoaded = 0, joinedWithoutSource = 0, joinedClipped = 0;
    std::map<std::string, int> joinedRowNotes;   // per named row of the format, the notes it moved
    std::vector<std::string> firstJoinedOff;
};

// The count of a tally's refusals with the styles' names.
std::string Refused(const std::vector<std::string>& styles) {
    std::string text = std::to_string(styles.size());
    for (std::size_t i = 0; i < styles.size(); ++i) text += (i == 0 ? " (" : ", ") + styles[i];
    return styles.empty() ? text : text + ")";
}

class StyleRoads : public ::testing::TestWithParam<int>, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }
};

// The Yamaha styles of the shared test data.
std::vector<SourceFile> YamahaStyles() {
    std::vector<SourceFile> files = SourceFiles();
    std::erase_if(files, [](const SourceFile& f) {
        return f.model != kYamahaModel || f.path.parent_path().filename() != "yamaha";
    });
    return files;
}

TEST_P(StyleRoads, EveryYamahaStyleArrivesSavesLoadsBackAndComesHome) {
    RegisterMakerModules();
    InitModelNames();
    const auto model = static_cast<std::uint8_t>(GetParam());
    if (!HasModule(MakerOf(model))) GTEST_SKIP() << "no maker module serves model " << int{model};
    std::vector<SourceFile> styles = YamahaStyles();
    if (styles.empty()) GTEST_SKIP() << "no Yamaha style in " << TestDataFolder();
#ifdef QV_SANITIZED_BUILD
    // Under the sanitizers every fifth style takes the roads: the checks are the same, the run
    // stays within the test time.
    for (std::size_t i = 0, kept = 0; i < styles.size(); ++i)
        if (i % 5 == 0) styles[kept++] = styles[i];
    styles.resize((styles.size() + 4) / 5);
#endif
    // A model is a destination when its module gives it an empty style.
    StartProgram(model, nullptr);
    TemplateLoad = kTrue;
    const bool destination = DestinationModel == model && MakerFor(model).LoadStyle(model);
    TemplateLoad = kFalse;
    if (!destination || NotYet(MakerStep::ConvertInto, model)) GTEST_SKIP() << "model " << int{model} << " takes no conversion";
    const std::vector<std::uint8_t> destinations = {model};

    testing::TempFolder folder;
    int saves = 0;
    for (const std::uint8_t destination : destinations) {
        std::vector<const LayoutSetting*> layouts;
        for (const LayoutSetting& l : kLayouts)
            if (l.maker == MakerOf(destination)) layouts.push_back(&l);
        if (layouts.empty()) layouts.push_back(nullptr);
        for (const LayoutSetting* layout : layouts) {
            const std::string what = "model " + std::to_string(destination) + " (" + ModelNames[destination] +
                                     (layout != nullptr ? std::string(", ") + layout->what : "") + ")";
            Tally tally;
            const std::vector<played::BalanceRow> joinedRows = played::JoinedBalanceRows(destination);
            FamilyTally families;
            played::PlayedDifferences playedDifferences;
            for (std::size_t s = 0; s < styles.size(); ++s) {
                const SourceFile& style = styles[s];
                SCOPED_TRACE(style.path.filename().string() + " into " + what);
                ++tally.styles;
                const std::string name = "C" + std::to_string(saves + 1);
                // The style converted and saved in a program that converted and saved another
                // style before it (the one before it in the list; the first after the last), and
                // saved there once more, unchanged.
                std::optional<std::string> afterAnotherFolder;
                const std::string againFolder = folder.File("R" + std::to_string(saves));
                std::string secondSave;
                if (styles.size() > 1) {
                    const SourceFile& other = styles[(s + styles.size() - 1) % styles.size()];
                    StartProgram(destination, layout);
                    AutoVari = kFalse;
                    if (LoadSource(other) && ConvertStyle(SourceModel, DestinationModel)) {
                        SaveConverted(destination, folder.File("P" + std::to_string(saves)), name);
                        if (LoadSource(style) && ConvertStyle(SourceModel, DestinationModel) &&
                            SaveConverted(destination, folder.File("A" + std::to_string(saves)), name).result == SaveResult::Saved) {
                            afterAnotherFolder = folder.File("A" + std::to_string(saves));
                            secondSave = SaveConverted(destination, againFolder, name).result == SaveResult::Saved
                                             ? SavedFilesDiffer(*afterAnotherFolder, againFolder)
                                             : std::string("the second save fails");
                        }
                    }
                }
                StartProgram(destination, layout);
                // The option auto_vari (on by default) makes equal parts different before a
                // save, on purpose and told to the user (its own road tests show it): the round
                // trip measures what the file format holds, so it runs without the option.
                AutoVari = kFalse;
                ASSERT_TRUE(LoadSource(style)) << "the style is not read";
                played::SourceSide sourceSide = played::TakeSourceSide();
                const std::uintmax_t logSize = LogSize();
                if (!ConvertStyle(SourceModel, DestinationModel)) {
                    ADD_FAILURE() << "the conversion fails" << MessagesShown() << "\n" << LogSince(logSize);
                    ++tally.failed;
                    continue;
                }
                const StyleView converted = TakeStyle();
                const played::PlayedStyle playedBefore = played::TakePlayed();
                {
                    const played::EditorLevelDifferences d = played::CompareEditorLevels(playedBefore, style.path.filename().string());
                    tally.editorTracks += d.tracks;
                    tally.editorApart += d.differ;
                    for (const std::string& line : d.first)
                        if (tally.firstEditorApart.size() < 3) tally.firstEditorApart.push_back("converted: " + line);
                    tally.startApart += played::StartLevelsApart(&tally.firstStartApart, "converted " + style.path.filename().string());
                    tally.defaultVolume += played::DefaultVolumesApart(playedBefore, &tally.firstDefaultVolume,
                                                                       "converted " + style.path.filename().string());
                }
                // (An E-600/500/300 Basic part plays the tracks of its Advanced part.)
                for (int p = 0; p < DestinationPartCount; ++p)
                    sourceSide.partOf.push_back(PartAssignment[static_cast<std::size_t>(
                        IsE600BasicPart(p, DestinationPartCount) ? p + 1 : p)]);
                const auto trackSources = played::FindTrackSources(playedBefore, sourceSide);
                const double volumeFactor = played::StyleVolumeFactor(playedBefore, trackSources);
                {
                    const played::SourceLevelDifferences d =
                        played::CompareSourceLevels(playedBefore, trackSources, "converted " + style.path.filename().string(),
                                                    volumeFactor);
                    tally.sourceTracks += d.tracks;
                    tally.sourceApart += d.differ;
                    tally.sourceUnmatched += d.unmatched;
                    for (const auto& [cause, n] : d.byCause) tally.sourceCauses[cause] += n;
                    for (const std::string& line : d.first)
                        if (tally.firstSourceApart.size() < 12) tally.firstSourceApart.push_back(line);
                }
                played::SourceNoteCache joinedCache(sourceSide);
                {
                    const played::JoinedBalanceCount j =
                        played::CountJoinedBalance(playedBefore, trackSources, joinedCache,
                                                   "converted " + style.path.filename().string(), false, 3, joinedRows,
                                                   played::JoinedBalanceAtTop(destination), played::JoinedBalanceStep(destination));
                    for (const auto& [row, n] : j.rowNotes) tally.joinedRowNotes[row] += n;
                    tally.joinedTracks += j.joined;
                    tally.joinedOff += j.off;
                    tally.joinedWithoutSource += j.withoutSource;
                    tally.joinedClipped += j.clipped;
                    for (const std::string& line : j.first)
                        if (tally.firstJoinedOff.size() < 6) tally.firstJoinedOff.push_back(line);
                }
                TakeConversionLog(logSize);
                BalanceConvertedNotes(SourceModel, style.path.filename().string(), tally.outbound);
                BalanceMessage(tally.outbound, style.path.filename().string());
                tally.twoOfOne += PartsLeavingOutWhileTwoPlayOne(&tally.firstTwoOfOne, style.path.filename().string());
                OutboundSounds outbound = TakeOutboundSounds(style.path.filename().string());
                tally.notOfMost += outbound.tracksNotOfMost;
                for (const std::string& line : outbound.firstNotOfMost)
                    if (tally.firstNotOfMost.size() < 5) tally.firstNotOfMost.push_back(line);
                outbound.trackSounds = SoundsKeptPerTrack(converted);
                outbound.slotStarts = SlotStartSounds(outbound, converted);
                const bool playsNotes = StylePlaysNotes();
                const std::string saveFolder = folder.File("S" + std::to_string(saves++));
                const SaveOutcome outcome = SaveConverted(destination, saveFolder, name);
                if (outcome.result == SaveResult::Refused) {
                    ListRefusal(style.path.filename().string(), what, outcome);
                    (outcome.refusal == RefusalKind::TooBig ? tally.tooBig : tally.barTooLong)
                        .push_back(style.path.filename().string());
                    continue;
                }
                if (outcome.result == SaveResult::Failed) {
                    ADD_FAILURE() << "the converted style is not saved" << outcome.said;
                    ++tally.failed;
                    continue;
                }
                const std::string savedPath = CurrentFileName;
                // A second save of the style, unchanged, writes the same files; so does its
                // conversion after another style.
                {
                    if (!secondSave.empty()) {
                        ++tally.otherSecondSave;
                        if (tally.firstSecondSave.size() < 3)
                            tally.firstSecondSave.push_back(style.path.filename().string() + ": " + secondSave);
                    }
                    const std::string afterAnother = afterAnotherFolder ? SavedFilesDiffer(saveFolder, *afterAnotherFolder)
                                                                        : std::string();
                    if (!afterAnother.empty()) {
                        ++tally.otherAfterAnother;
                        if (tally.firstAfterAnother.size() < 3)
                            tally.firstAfterAnother.push_back(style.path.filename().string() + ": " + afterAnother);
                    }
                }
                // Loaded back as a user does who starts the program anew: nothing of the style
                // that was saved is left in memory to fill in what the file does not hold.
                StartProgram(destination, layout);
                AutoVari = kFalse;
                std::string said;
                if (!LoadSaved(destination, savedPath, said)) {
                    ADD_FAILURE() << savedPath << " is not loaded back" << said;
                    ++tally.failed;
                    continue;
                }
                const StyleView loaded = TakeStyle();
                {
                    played::PlayedStyle expected = playedBefore;
                    for (const PlayedNormalisation& n : PlayedNormalisations()) {
                        if (!Applies(n, destination)) continue;
                        const played::PlayedStyle unchanged = expected;
                        n.apply(expected, converted);
                        if (unchanged != expected) ++tally.playedByRule[n.name];
                    }
                    const played::PlayedStyle playedAfter = played::TakePlayed();
                    played::ComparePlayed(expected, playedAfter, style.path.filename().string(), playedDifferences,
                                          &playedBefore);
                    const played::EditorLevelDifferences d = played::CompareEditorLevels(playedAfter, style.path.filename().string());
                    tally.editorApartLoaded += d.differ;
                    for (const std::string& line : d.first)
                        if (tally.firstEditorApart.size() < 6) tally.firstEditorApart.push_back("loaded back: " + line);
                    tally.startApartLoaded +=
                        played::StartLevelsApart(&tally.firstStartApart, "loaded back " + style.path.filename().string());
                    tally.defaultVolumeLoaded += played::DefaultVolumesApart(playedAfter, &tally.firstDefaultVolume,
                                                                             "loaded back " + style.path.filename().string());
                    tally.sourceApartLoaded +=
                        played::CompareSourceLevels(playedAfter, trackSources, "loaded back " + style.path.filename().string(),
                                                    volumeFactor, {&playedBefore, &expected})
                            .differ;
                    const played::JoinedBalanceCount j =
                        played::CountJoinedBalance(playedAfter, trackSources, joinedCache,
                                                   "loaded back " + style.path.filename().string(), true, 3, joinedRows,
                                                   played::JoinedBalanceAtTop(destination), played::JoinedBalanceStep(destination));
                    tally.joinedOffLoaded += j.off;
                    tally.joinedWithoutSource += j.withoutSource;
                    tally.joinedClipped += j.clipped;
                    for (const std::string& line : j.first)
                        if (tally.firstJoinedOff.size() < 9) tally.firstJoinedOff.push_back(line);
                }
                if (loaded == converted) {
                    ++tally.identical;
                } else {
                    StyleView expected = converted;
                    std::vector<std::string> used;
                    for (const Normalisation& n : Normalisations()) {
                        if (!Applies(n, destination)) continue;
                        const StyleView before = expected;
                        n.apply(expected);
                        if (!(before == expected)) used.push_back(n.name);
                    }
                    if (loaded == expected) {
                        ++tally.normalised;
                        for (const std::string& rule : used) ++tally.byRule[rule];
                    } else {
                        ++tally.failed;
                        std::string text;
                        for (const std::string& line : Differences(expected, loaded)) text += "\n  " + line;
                        ADD_FAILURE() << savedPath << " loads back to another style:" << text;
                    }
                }
                if (NotYet(MakerStep::ImportStyle, destination)) continue;
                std::vector<SourceFile> asSource = SavedAsSource(destination, savedPath);
                if (asSource.empty()) {
                    ADD_FAILURE() << savedPath << " is read as a source by no model of its maker";
                    ++tally.wayBackFailed;
                    continue;
                }
                asSource.front().playsNotes = playsNotes;
                const int failuresBefore = FailuresSoFar();
                ConvertHome(asSource.front(), outbound, families, tally.home);
                if (FailuresSoFar() > failuresBefore) ++tally.wayBackFailed;
            }
            std::cout << "[ roads    ] " << what << ": styles " << tally.styles << ", identical " << tally.identical
                      << ", normalised " << tally.normalised;
            for (const auto& [rule, count] : tally.byRule) std::cout << " (" << rule << ": " << count << ")";
            std::cout << ", failed " << tally.failed << ", refused as too big " << Refused(tally.tooBig)
                      << ", refused: bar too long for the step count " << Refused(tally.barTooLong)
                      << ", failed on the way back " << tally.wayBackFailed << "\n";
            std::cout << "[ played   ] " << what << ": " << played::PlayedSummary(playedDifferences);
            for (const auto& [rule, count] : tally.playedByRule) std::cout << " (" << rule << ": " << count << ")";
            std::cout << "\n";
            std::string playedLines;
            for (const auto& [kind, lines] : playedDifferences.first)
                for (const std::string& line : lines) playedLines += "\n    " + kind + ": " + line;
            std::cout << "[ editor   ] " << what << ": track parts " << tally.editorTracks
                      << ", levels shown apart from what plays: converted " << tally.editorApart << ", loaded back "
                      << tally.editorApartLoaded << "\n";
            for (const std::string& line : tally.firstEditorApart) std::cout << "    " << line << "\n";
            EXPECT_EQ(tally.editorApart + tally.editorApartLoaded, 0)
                << "the style editor shows levels of " << what << " that its tracks do not play";
            std::cout << "[ start    ] " << what << ": tracks whose header keeps another start level than plays: converted "
                      << tally.startApart << ", loaded back " << tally.startApartLoaded << "\n";
            for (const std::string& line : tally.firstStartApart) std::cout << "    " << line << "\n";
            EXPECT_EQ(tally.startApart + tally.startApartLoaded, 0)
                << "tracks of " << what << " keep another start level in their header than they play";
            std::cout << "[ default  ] " << what << ": track parts that play the default volume 110 where the file keeps another: converted "
                      << tally.defaultVolume << ", loaded back " << tally.defaultVolumeLoaded << "\n";
            for (const std::string& line : tally.firstDefaultVolume) std::cout << "    " << line << "\n";
            EXPECT_EQ(tally.defaultVolume + tally.defaultVolumeLoaded, 0)
                << "track parts of " << what << " play the default volume 110 where the file keeps another";
            std::cout << "[ source   ] " << what << ": track parts " << tally.sourceTracks
                      << " playing other levels than their source channel: converted " << tally.sourceApart << ", loaded back "
                      << tally.sourceApartLoaded << ", source not found " << tally.sourceUnmatched;
            for (const auto& [cause, n] : tally.sourceCauses) std::cout << ", " << cause << " " << n;
            std::cout << "\n";
            for (const std::string& line : tally.firstSourceApart) std::cout << "    " << line << "\n";
            if (!kSourceLevelsNotYetWhole.count(destination)) {
                EXPECT_EQ(tally.sourceApart + tally.sourceApartLoaded, 0)
                    << "track parts of " << what << " play other levels than their source channel";
                EXPECT_EQ(tally.sourceUnmatched, 0) << "track parts of " << what << " whose source channel is not found";
            }
            std::cout << "[ joined   ] " << what << ": joined track parts " << tally.joinedTracks
                      << ", off balance: converted " << tally.joinedOff << ", loaded back " << tally.joinedOffLoaded
                      << ", notes without source " << tally.joinedWithoutSource
                      << ", notes that cannot reach their loudness " << tally.joinedClipped << "\n";
            for (const std::string& line : tally.firstJoinedOff) std::cout << "    " << line << "\n";
            for (const played::BalanceRow& row : joinedRows)
                std::cout << "    row \"" << row.name << "\": " << tally.joinedRowNotes[row.name] << " notes as converted; "
                          << row.reason << "\n";
            if (!kJoinedBalanceNotYetWhole.count(destination)) {
                EXPECT_EQ(tally.joinedOff + tally.joinedOffLoaded, 0)
                    << "track parts of " << what << " play the notes of several source channels out of their balance";
            }
            std::cout << "[ two/one  ] " << what << ": parts leaving an instrument out while two tracks play one sound "
                      << tally.twoOfOne << "\n";
            for (const std::string& line : tally.firstTwoOfOne) std::cout << "    " << line << "\n";
            EXPECT_EQ(tally.twoOfOne, 0) << "parts of " << what << " leave an instrument out while two of their tracks play one sound";
            if (MakerOf(destination) == MakerId::Technics) {
                std::cout << "[ one sound] " << what << ": tracks that play another sound than most of their notes came with "
                          << tally.notOfMost << "\n";
                for (const std::string& line : tally.firstNotOfMost) std::cout << "    " << line << "\n";
            }
            std::cout << "[ balance  ] " << what << ": " << BalanceSummary(tally.outbound) << "\n";
            std::string balanceLines;
            for (const std::string& line : tally.outbound.first) balanceLines += "\n    " + line;
            std::cout << balanceLines.substr(balanceLines.empty() ? 0 : 1) << (balanceLines.empty() ? "" : "\n");
            // Every note of a part the destination takes plays in the converted style or is told,
            // and no more are told than are missing; the message tells each once.
            if (!kBalanceNotYetWhole.count(destination)) {
                EXPECT_EQ(tally.outbound.untold, 0)
                    << "notes of " << what << " are removed and not told; parts whose notes do not balance:" << balanceLines;
                EXPECT_EQ(tally.outbound.overTold, 0)
                    << "notes of " << what << " are told beyond what is missing; parts whose notes do not balance:" << balanceLines;
                EXPECT_EQ(tally.outbound.messageOff, 0)
                    << "the messages of " << what << " tell otherwise than the conversion left out:" << balanceLines;
            }
            std::cout << "[ balance  ] " << what << " on the way home: " << BalanceSummary(tally.home) << "\n";
            std::string homeLines;
            for (const std::string& line : tally.home.first) homeLines += "\n    " + line;
            std::cout << homeLines.substr(homeLines.empty() ? 0 : 1) << (homeLines.empty() ? "" : "\n");
            // The way home holds the balance too: every note of a part of the saved style that the
            // Yamaha style takes plays there or is told.
            EXPECT_EQ(tally.home.untold, 0) << "notes of the style saved for " << what
                                            << " are removed on the way home and not told; parts whose notes do not balance:"
                                            << homeLines;
            EXPECT_EQ(tally.home.messageOff, 0) << "the messages on the way home of the style saved for " << what
                                                << " tell otherwise than the conversion left out:" << homeLines;
            EXPECT_EQ(tally.home.overTold, 0) << "notes of the style saved for " << what
                                              << " are told on the way home beyond what is missing; parts whose notes do not balance:"
                                              << homeLines;
            std::cout << "[ saves    ] " << what << ": other files after another style " << tally.otherAfterAnother
                      << ", other files at a second save " << tally.otherSecondSave << "\n";
            std::string saveLines;
            for (const std::string& line : tally.firstAfterAnother) saveLines += "\n    after another: " + line;
            for (const std::string& line : tally.firstSecondSave) saveLines += "\n    second save: " + line;
            if (kPlayedNotYetWhole.count(destination)) {
                std::cout << "[ not yet  ] what " << what << " plays after the load:" << playedLines << "\n";
            } else {
                EXPECT_EQ(playedDifferences.total(), 0)
                    << "track parts of " << what << " play otherwise after the save and the load:" << playedLines;
            }
            if (kSavesNotYetWhole.count(destination)) {
                std::cout << "[ not yet  ] the saves of " << what << ":" << saveLines << "\n";
            } else {
                EXPECT_EQ(tally.otherAfterAnother + tally.otherSecondSave, 0)
                    << "saves of " << what << " depend on what was converted or saved before:" << saveLines;
            }
            std::cout << "[ families ] " << what << ": source tracks " << families.compared << ", left out for room "
                      << families.leftOut;
            if (families.leftToNextPart > 0) std::cout << ", left to the next part " << families.leftToNextPart;
            std::cout << ", not home " << families.notHome;
            for (const auto& [rule, count] : families.byRule) std::cout << ", in the family of " << rule << ": " << count;
            std::cout << ", home as another family " << families.otherFamily << "\n";
            std::string listed;
            for (const std::string& line : families.first) listed += "\n  " + line;
            EXPECT_EQ(families.otherFamily, 0) << families.otherFamily << " source tracks of " << what
                                               << " come home as another sound family; the first:" << listed;
        }
    }
}

class NotesLeftOut : public ::testing::Test, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }
};

// A note that the import of a source takes out (it strikes its key again 5 ticks after the last
// strike) is told: the import names its track in the error log, and the conversion of that source
// counts it in its message.
// The E-600/500/300 plays each Basic part from its Advanced part's tracks: the message says why
// the notes of the Basic parts' own source parts are left out, and the log names each part with
// the notes of its source part, each once.
TEST_F(NotesLeftOut, AnE600BasicPartTellsWhyItsOwnSourcePartIsLeftOut) {
    constexpr std::uint8_t kE600 = 7;
    RegisterMakerModules();
    InitModelNames();
    const std::vector<SourceFile> styles = YamahaStyles();
    if (styles.empty()) GTEST_SKIP() << "no Yamaha style in " << TestDataFolder();
    StartProgram(kE600, nullptr);
    Fake().dialogs.messages.clear();
    ASSERT_TRUE(LoadSource(styles.front()));
    const std::uintmax_t logSize = LogSize();
    std::uint8_t source = SourceModel;
    std::uint8_t destination = DestinationModel;
    ASSERT_TRUE(ConvertStyle(source, destination)) << MessagesShown();
    const std::string log = LogSince(logSize);
    std::string said;
    for (const MessageBoxView& m : Fake().dialogs.messages) said += m.text + "\r\n";
    EXPECT_NE(said.find(FilledMessageText(147, {TrimBlanks(ModelNames[kE600])})), std::string::npos) << said;
    // The reason comes before the counts that include its notes.
    EXPECT_LT(said.find(FilledMessageText(147, {TrimBlanks(ModelNames[kE600])})), said.find(MessageTexts[204])) << said;
    int named = 0;
    for (int p = 0; p + 1 < DestinationPartCount; p += 2) {
        const std::uint8_t own = PartAssignment[static_cast<std::size_t>(p)];
        if (own == kUnusedPart || own == PartAssignment[static_cast<std::size_t>(p + 1)]) continue;
        const std::size_t fileNotes = Notes(ImpData, own, 0, ImpTrackStride - 1).size();
        if (fileNotes == 0) continue;
        const std::string head = TrimBlanks(GetPartName(kE600, static_cast<std::uint8_t>(p))) + ": ";
        const std::size_t at = log.find(head);
        ASSERT_NE(at, std::string::npos) << head << "\n" << log;
        const long notes = std::atol(log.c_str() + at + head.size());
        SCOPED_TRACE(head);
        EXPECT_GT(notes, 0);
        EXPECT_LE(static_cast<std::size_t>(notes), fileNotes) << "the notes of the source part, each once";
        ++named;
    }
    EXPECT_GT(named, 0) << "no Basic part with a source part of its own";
}

TEST_F(NotesLeftOut, ANoteTheImportOfTheSourceTakesOutIsTold) {
    const fs::path path = TestDataFolder() / "yamaha" / "16BeatUptempo.S607.prs";
    if (!fs::is_regular_file(path)) GTEST_SKIP() << "no " << path;
    constexpr std::uint8_t kRoland = 6;
    StartProgram(kRoland, nullptr);
    AutoVari = kFalse;
    ASSERT_TRUE(LoadSource({path, kYamahaModel}));
    ASSERT_TRUE(ConvertStyle(SourceModel, DestinationModel));
    // Main A's first melodic track that plays a note strikes that note's key again 5 ticks later.
    int slot = -1;
    EventList track;
    for (int t = 2; t < TracksPerChord && slot < 0; ++t) {
        if (!StyleData.HasHeader(2, t)) continue;
        const TrackHeader& h = StyleData.Header(2, t);
        track.assign(StyleData.events.begin() + h.FirstEvent, StyleData.events.begin() + h.FirstEvent + h.EventCount);
        const auto note = std::find_if(track.begin(), track.end(), [](const MidiEvent& e) { return (e.Status & 0xF0) == 0x90 && e.Data2 > 0; });
        if (note == track.end()) continue;
        MidiEvent again = *note;
        again.Time += 5;
        track.insert(note + 1, again);
        slot = t;
    }
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(PutTrack(StyleData, track, static_cast<std::int32_t>(track.size()), 2, static_cast<std::uint8_t>(slot)));
    testing::TempFolder folder;
    ASSERT_EQ(SaveConverted(kRoland, folder.File("S"), "R").result, SaveResult::Saved);
    const std::vector<SourceFile> saved = SavedAsSource(kRoland, CurrentFileName);
    ASSERT_FALSE(saved.empty());

    StartProgram(kYamahaModel, nullptr);
    const std::uintmax_t logSize = LogSize();
    ASSERT_TRUE(LoadSource(saved.front()));
    EXPECT_GE(NotesRemovedOnImport.Count(), 1);
    const std::string log = LogSince(logSize);
    EXPECT_NE(log.find("the import left out"), std::string::npos) << log;
    EXPECT_NE(log.find("[import: source part 2, slot " + std::to_string(slot) + "]"), std::string::npos) << log;
    Fake().dialogs.messages.clear();
    ASSERT_TRUE(ConvertStyle(SourceModel, DestinationModel));
    EXPECT_NE(MessagesShown().find("left out by its import"), std::string::npos) << MessagesShown();
    // Each import counts its own: the file imported again, twice, tells the same.
    const std::int32_t firstCount = NotesRemovedOnImport.Count();
    const std::string firstSaid = MessagesShown();
    for (int again = 2; again <= 3; ++again) {
        SCOPED_TRACE("import " + std::to_string(again));
        ASSERT_TRUE(LoadSource(saved.front()));
        EXPECT_EQ(NotesRemovedOnImport.Count(), firstCount);
        Fake().dialogs.messages.clear();
        ASSERT_TRUE(ConvertStyle(SourceModel, DestinationModel));
        EXPECT_EQ(MessagesShown(), firstSaid);
    }
}

// The balance of the round trip finds a planted fault of each kind in a converted style: a note
// a part lacks untold, a note told that no part lacks, and a message that tells otherwise than
// the conversion's lists hold.
TEST_F(NotesLeftOut, TheBalanceFindsANoteLostUntoldOrToldBeyondWhatIsLost) {
    constexpr std::uint8_t kRoland = 6;
    RegisterMakerModules();
    InitModelNames();
    const std::vector<SourceFile> styles = YamahaStyles();
    if (styles.empty()) GTEST_SKIP() << "no Yamaha style in " << TestDataFolder();
    StartProgram(kRoland, nullptr);
    AutoVari = kFalse;
    Fake().dialogs.messages.clear();
    ASSERT_TRUE(LoadSource(styles.front()));
    const std::uintmax_t logSize = LogSize();
    ASSERT_TRUE(ConvertStyle(SourceModel, DestinationModel)) << MessagesShown();
    TakeConversionLog(logSize);
    const auto balanced = [] {
        NoteBalance b;
        BalanceConvertedNotes(SourceModel, "planted", b);
        BalanceMessage(b, "planted");
        return b;
    };
    const NoteBalance whole = balanced();
    ASSERT_GT(whole.source, 0);
    ASSERT_EQ(whole.untold + whole.overTold + whole.messageOff, 0) << BalanceSummary(whole);
    // The first destination part fed by a source part, and its first track of the major chord
    // group that plays a note.
    int part = -1, slot = -1;
    for (int p = 0; p < DestinationPartCount && slot < 0; ++p) {
        if (PartAssignment[static_cast<std::size_t>(p)] == kUnusedPart) continue;
        for (int t = 0; t < TracksPerChord && slot < 0; ++t)
            if (!Notes(StyleData, p, t, t).empty()) part = p, slot = t;
    }
    ASSERT_GE(slot, 0);
    const std::uint8_t from = PartAssignment[static_cast<std::size_t>(part)];
    MidiEvent lost{};
    {
        SCOPED_TRACE("a note lost untold");
        const EventBuffer kept = StyleData;
        EventList track = testing::EventsOf(StyleData, part, slot);
        const auto note = std::find_if(track.begin(), track.end(), [](const MidiEvent& e) { return (e.Status & 0xF0) == 0x90 && e.Data2 > 0; });
        lost = *note;
        track.erase(note);
        ASSERT_TRUE(testing::PutEvents(StyleData, part, slot, track));
        const NoteBalance b = balanced();
        EXPECT_EQ(b.untold, 1) << BalanceSummary(b);
        EXPECT_EQ(b.overTold, 0) << BalanceSummary(b);
        StyleData = kept;
    }
    {
        SCOPED_TRACE("a note told that the part does not lack");
        const LeftOutNotes kept = NotesFolded;
        lost.Time = 1'000'003;   // a tick no other note left out has
        NotesFolded.Add(from, 0, lost, part);
        NoteBalance b;
        BalanceConvertedNotes(SourceModel, "planted", b);
        EXPECT_EQ(b.overTold, 1) << BalanceSummary(b);
        EXPECT_EQ(b.untold, 0) << BalanceSummary(b);
        // The message (shown before) tells one note fewer than the list now holds.
        BalanceMessage(b, "planted");
        EXPECT_EQ(b.messageOff, 1) << BalanceSummary(b);
        NotesFolded = kept;
    }
    {
        SCOPED_TRACE("a message that tells more than the lists hold");
        std::string text = FilledMessageText(224, {std::to_string(StatedCount(MessageTexts[224]) + 2)});
        for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', bar + 2)) text.replace(bar, 1, "\r\n");
        Fake().dialogs.messages.push_back({});
        Fake().dialogs.messages.back().text = text;
        NoteBalance b;
        BalanceMessage(b, "planted");
        // The two notes more, and the count in all that no longer adds up.
        EXPECT_GE(b.messageOff, 2) << BalanceSummary(b);
    }
}

// A conversion repeated tells the same: every count of the message starts from zero at each
// conversion (the KN5000 folds surplus tracks of many styles into others).
TEST_F(NotesLeftOut, AConversionRepeatedTellsTheSameCounts) {
    constexpr std::uint8_t kKn5000 = 5;
    RegisterMakerModules();
    InitModelNames();
    const std::vector<SourceFile> styles = YamahaStyles();
    if (styles.empty()) GTEST_SKIP() << "no Yamaha style in " << TestDataFolder();
    bool folds = false;
    for (const SourceFile& style : styles) {
        SCOPED_TRACE(style.path.filename().string());
        StartProgram(kKn5000, nullptr);
        AutoVari = kFalse;
        ASSERT_TRUE(LoadSource(style));
        Fake().dialogs.messages.clear();
        ASSERT_TRUE(ConvertStyle(SourceModel, DestinationModel)) << MessagesShown();
        const std::string first = MessagesShown();
        if (StatedCount(MessageTexts[224]) == 0) continue;
        folds = true;
        Fake().dialogs.messages.clear();
        ASSERT_TRUE(ConvertStyle(SourceModel, DestinationModel)) << MessagesShown();
        EXPECT_EQ(MessagesShown(), first);
        break;
    }
    EXPECT_TRUE(folds) << "no style folds a track into another in the KN5000";
}

// Two styles converted one after the other in one program tell what each tells in a program
// started anew: what the first conversion knew of its own tracks (the SFF versions it folded
// into their major versions, whose lost notes are no loss) does not reach the second. The
// sources are Kawai CP files of two real styles, whose parts fold versions in an SFF style of
// four mains.
TEST_F(NotesLeftOut, TwoStylesConvertedOneAfterTheOtherTellWhatEachTellsAlone) {
    constexpr std::uint8_t kCp = 38;
    RegisterMakerModules();
    InitModelNames();
    const fs::path yamaha = TestDataFolder() / "yamaha";
    const std::vector<fs::path> styles = {yamaha / "16BeatUptempo.S607.prs", yamaha / "8Beat.T160.STY"};
    for (const fs::path& style : styles)
        if (!fs::is_regular_file(style)) GTEST_SKIP() << "no " << style;
    testing::TempFolder folder;
    std::vector<SourceFile> sources;
    for (const fs::path& style : styles) {
        StartProgram(kCp, nullptr);
        AutoVari = kFalse;
        ASSERT_TRUE(LoadSource({style, std::uint8_t{33}}));
        ASSERT_TRUE(ConvertStyle(SourceModel, DestinationModel)) << MessagesShown();
        const std::string name = sources.empty() ? "FIRST" : "SECOND";
        ASSERT_EQ(SaveConverted(kCp, folder.File(name), name).result, SaveResult::Saved) << MessagesShown();
        const std::vector<SourceFile> saved = SavedAsSource(kCp, CurrentFileName);
        ASSERT_FALSE(saved.empty()) << CurrentFileName;
        sources.push_back(saved.front());
    }

    struct Told {
        std::string said;
        std::int32_t playedAsOne = 0, cannotSound = 0;
        bool replaced = false;
        bool operator==(const Told& o) const {
            return said == o.said && playedAsOne == o.playedAsOne && cannotSound == o.cannotSound;
        }
    };
    const LayoutSetting* fourMains = &kLayouts[1];
    const auto convert = [](const SourceFile& source) {
        Told told;
        Fake().dialogs.messages.clear();
        EXPECT_TRUE(LoadSource(source)) << source.path;
        EXPECT_TRUE(ConvertStyle(SourceModel, DestinationModel)) << MessagesShown();
        told.said = MessagesShown();
        told.playedAsOne = NotesPlayedAsOne.Count();
        told.cannotSound = NotesThatCannotSound.Count();
        told.replaced = !StyleTracksReplaced.empty();
        return told;
    };
    std::vector<Told> alone;
    for (const SourceFile& source : sources) {
        StartProgram(33, fourMains);
        AutoVari = kFalse;
        alone.push_back(convert(source));
    }
    ASSERT_TRUE(alone[0].replaced) << "the first style folds no version into its major version";
    for (const auto& [first, second] : {std::pair{0, 1}, std::pair{1, 0}}) {
        SCOPED_TRACE(styles[static_cast<std::size_t>(first)].filename().string() + ", then " +
                     styles[static_cast<std::size_t>(second)].filename().string());
        StartProgram(33, fourMains);
        AutoVari = kFalse;
        EXPECT_TRUE(convert(sources[static_cast<std::size_t>(first)]) == alone[static_cast<std::size_t>(first)]);
        const Told then = convert(sources[static_cast<std::size_t>(second)]);
        EXPECT_EQ(then.said, alone[static_cast<std::size_t>(second)].said);
        EXPECT_EQ(then.playedAsOne, alone[static_cast<std::size_t>(second)].playedAsOne);
        EXPECT_EQ(then.cannotSound, alone[static_cast<std::size_t>(second)].cannotSound);
    }
}

// What a conversion says it left out, against the log's lines: per source part and chord group,
// the notes each line names (place `notesPlace` of program text `text`, field 0 or 1, behind the
// conversion's `prefix`, on the lines whose reference begins with `reference`, "[part " or
// "[source part "); and the count the message tells (place 1 of `message`, 0 when no message
// says it).
struct LeftOutSaid {
    long told = 0;
    std::map<int, std::array<long, 3>> lost;
    std::map<int, std::set<int>> tracks;   // the source tracks the lines name (where they do)
};

LeftOutSaid ReadLeftOut(const std::string& log, const std::string& prefix, const std::string& message, int text,
                        int notesPlace, const std::string& reference) {
    LeftOutSaid said;
    for (const MessageBoxView& box : Fake().dialogs.messages)
        if (const std::optional<FilledText> filled = ReadFilledText(box.text, message))
            said.told = std::atol(filled->places.at(1).c_str());
    for (std::size_t at = log.find(reference); at != std::string::npos; at = log.find(reference, at + 1)) {
        const std::size_t lineStart = log.rfind('\n', at) == std::string::npos ? 0 : log.rfind('\n', at) + 1;
        const std::string line = log.substr(lineStart, log.find('\n', at) - lineStart);
        int part = -1, group = -1, track = -1;
        EXPECT_GE(std::sscanf(log.c_str() + at + reference.size(), "%d, chord group %d, track %d", &part, &group, &track), 2)
            << line;
        if (track >= 0) said.tracks[part].insert(track);
        const std::size_t from = line.find(prefix) == std::string::npos ? 0 : line.find(prefix) + prefix.size();
        std::optional<FilledText> filled = ReadFilledText(line, ProgramTextField(text, 0, ""), from);
        if (!filled || !filled->places.count(notesPlace)) filled = ReadFilledText(line, ProgramTextField(text, 1, ""), from);
        if (!filled || !filled->places.count(notesPlace) || group < 0 || group > 2) {
            ADD_FAILURE() << "a line without its notes: " << line;
            continue;
        }
        said.lost[part][static_cast<std::size_t>(group)] += std::atol(filled->places[notesPlace].c_str());
    }
    return said;
}

// The KN5000 keeps fewer tracks than many Yamaha styles play, and lacks the noise keys of the
// MegaVoice guitars and basses: in each chord group the conversion leaves notes out and names
// them in the log, per source part and chord group ("... its N notes are left out [part P,
// chord group G, ...]", "...: N of M notes are left out ... [source part P, chord group G,
// ...]"). A KN style plays its minor and seventh chord groups from its major one: the messages
// tell what the major group of the source parts the destination takes lost, each note once,
// and nothing of what the other groups lost.
TEST_F(NotesLeftOut, AYamahaStyleIntoTheKn5000TellsEachNoteOfTheFileOnce) {
    constexpr std::uint8_t kKn5000 = 5;
    RegisterMakerModules();
    InitModelNames();
    const std::vector<SourceFile> styles = YamahaStyles();
    if (styles.empty()) GTEST_SKIP() << "no Yamaha style in " << TestDataFolder();
    struct Kind {
        const char* what;
        int message, text, notesPlace;
        const char* reference;
        int told = 0;          // styles whose major groups lose notes of the kind
        int otherGroups = 0;   // styles whose minor or seventh groups lose notes too
    };
    Kind kinds[] = {{"notes without a track", 204, 252, 3, "[part "},
                    {"notes without a sound", 199, 251, 2, "[source part "}};
    for (const SourceFile& style : styles) {
        SCOPED_TRACE(style.path.filename().string());
        StartProgram(kKn5000, nullptr);
        Fake().dialogs.messages.clear();
        ASSERT_TRUE(LoadSource(style)) << "the style is not read";
        const std::uintmax_t logSize = LogSize();
        std::uint8_t source = SourceModel;
        std::uint8_t destination = DestinationModel;
        ASSERT_TRUE(ConvertStyle(source, destination)) << MessagesShown();
        const std::string log = LogSince(logSize);
        const std::string prefix = ConversionLogPrefix(StyleName, CurrentFileName, kKn5000);
        const auto fedParts = PartAssignment.begin() + std::min<std::size_t>(DestinationPartCount, kPartAssignmentSize);
        {
            // Where the message tells several kinds of notes left out, it also gives them in all.
            std::array<bool, 256> fed{};
            for (auto p = PartAssignment.begin(); p != fedParts; ++p)
                if (*p != kUnusedPart) fed[*p] = true;
            long total = 0;
            int told = 0;
            for (const LeftOutNotes* list : {&NotesWithoutTrack, &NotesWithoutSound, &NotesFolded, &NotesPlayedAsOne,
                                             &NotesThatCannotSound, &NotesRemovedOnImport})
                if (const std::int32_t n = list->Count(&fed, 1); n > 0) {
                    total += n;
                    ++told;
                }
            std::string said;
            for (const MessageBoxView& m : Fake().dialogs.messages) said += m.text + "\r\n";
            const std::optional<FilledText> inAll = ReadFilledText(said, MessageTexts[146]);
            if (told > 1) {
                ASSERT_TRUE(inAll) << said;
                EXPECT_EQ(std::atol(inAll->places.at(1).c_str()), total) << said;
            } else {
                EXPECT_FALSE(inAll) << said;
            }
        }
        for (Kind& kind : kinds) {
            SCOPED_TRACE(kind.what);
            // The count stands before message 204; message 199 holds it.
            const std::string message = kind.message == 204 ? "%1" + MessageTexts[204] : MessageTexts[199];
            const LeftOutSaid said = ReadLeftOut(log, prefix, message, kind.text, kind.notesPlace, kind.reference);
            long major = 0, everyGroup = 0;
            for (const auto& [part, groups] : said.lost) {
                if (std::find(PartAssignment.begin(), fedParts, static_cast<std::uint8_t>(part)) == fedParts) continue;
                major += groups[0];
                everyGroup += groups[0] + groups[1] + groups[2];
            }
            EXPECT_EQ(said.told, major) << "the major groups' notes, each once";
            if (major > 0) ++kind.told;
            if (everyGroup > major) ++kind.otherGroups;
        }
    }
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        EXPECT_GT(kind.told, 0) << "no style loses notes of the kind in its major group";
        std::cout << "[ KN5000   ] " << kind.what << ": styles that lose such notes " << kind.told
                  << ", whose minor or seventh groups lose such notes too (not told) " << kind.otherGroups << "\n";
    }
}

// The comparison names each kind of difference a save and a load may make, and only that one.
TEST(RoadComparison, NamesEachDifferenceOfTheStyleLoadedBack) {
    StyleView saved;
    saved.name = "Style";
    saved.tempo = 120;
    saved.timeSignature = {4, 3, 4};
    TrackView track;
    track.settings.fill(-1);
    track.settings[kSound] = 5;
    track.settings[kLength] = 768;
    track.items = {{0, kNote, 36, 100, 48}, {384, kNote, 38, 90, 48}};
    TrackView startOnly = track;
    startOnly.items.clear();
    saved.tracks[{0, 1}] = startOnly;
    track.items.emplace_back(700, kRemoved, 49, 90, 12);
    saved.tracks[{0, 0}] = track;
    saved.makerData["table"] = "record 1\nrecord 2\nrecord 3\n";
    struct Case {
        const char* what;
        std::function<void(StyleView&)> change;
        const char* said;
    };
    const Case cases[] = {
        {"name", [](StyleView& v) { v.name = "Other"; }, "name 'Style' comes back as 'Other'"},
        {"tempo", [](StyleView& v) { v.tempo = 121; }, "tempo 120 comes back as 121"},
        {"time signature", [](StyleView& v) { v.timeSignature = {3, 2, 4}; },
         "time signature 4/4 (beat count 3) comes back as 3/4 (beat count 2)"},
        {"header field", [](StyleView& v) { v.tracks[{0, 0}].settings[kModelParam2] = 3; },
         "part 0 major track 0: model parameter 2 -1 comes back as 3"},
        {"setting", [](StyleView& v) { v.tracks[{0, 0}].settings[kSound] = 6; }, "part 0 major track 0: sound 5 comes back as 6"},
        {"event", [](StyleView& v) { std::get<2>(v.tracks[{0, 0}].items[1]) = 40; },
         "part 0 major track 0: 1 of 3 events lost, 1 gained; first lost: tick 384 note 38 90 48; first gained: tick 384 note 40 90 48"},
        {"track lost", [](StyleView& v) { v.tracks.erase({0, 0}); }, "part 0 major track 0 (3 events) comes back empty"},
        {"track of start settings lost", [](StyleView& v) { v.tracks.erase({0, 1}); },
         "part 0 major track 1 (0 events) comes back empty"},
        {"removed event lost", [](StyleView& v) { v.tracks[{0, 0}].items.pop_back(); },
         "part 0 major track 0: 1 of 3 events lost, 0 gained; first lost: tick 700 removed 49 90 12"},
        {"track gained", [](StyleView& v) { v.tracks[{1, 0}] = v.tracks[{0, 0}]; },
         "part 1 major track 0 comes back with 3 events it did not have"},
        {"maker data line", [](StyleView& v) { v.makerData["table"] = "record 1\nrecord 9\nrecord 8\n"; },
         "table: 2 of 3 lines differ; line 2 'record 2' comes back as 'record 9'"},
        {"maker data line lost", [](StyleView& v) { v.makerData["table"] = "record 1\nrecord 2\n"; },
         "table: 1 of 3 lines differ; line 3 'record 3' comes back as '(none)'"},
        {"maker data lost", [](StyleView& v) { v.makerData.clear(); }, "table does not come back"},
    };
    EXPECT_TRUE(Differences(saved, saved).empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StyleView loaded = saved;
        c.change(loaded);
        EXPECT_FALSE(loaded == saved);
        EXPECT_EQ(Differences(saved, loaded), std::vector<std::string>{c.said});
    }
}

// The comparison of what a style plays names a planted difference of each kind it compares,
// as that kind alone: each level a track plays at its first note, the sound it starts with, a
// track that plays notes on one side only, and a track that falls silent. The tracks are read
// from rendered events as the round trip reads them (a value after the first note plays later,
// not at the start).
TEST(RoadComparison, NamesEachPlantedDifferenceOfWhatAStylePlays) {
    using testing::Control;
    using testing::NoteOn;
    using testing::Program;
    const EventList first = {Control(0, 0, 8),   Control(0, 32, 1), Program(0, 24, 8, 1), Control(0, 7, 100),
                             Control(0, 11, 120), Control(0, 10, 64), Control(0, 91, 40),  Control(0, 93, 10),
                             NoteOn(0, 60),       NoteOn(96, 64),    Control(192, 7, 30)};
    const EventList second = {Program(0, 33), Control(0, 7, 90), Control(0, 11, 127), NoteOn(0, 36), NoteOn(192, 43)};
    using Tracks = std::map<std::tuple<int, int, int>, EventList>;
    const Tracks saved = {{{0, 0, 2}, first}, {{1, 1, 3}, second}};
    // As the round trip takes it: the tracks that play a note.
    const auto played = [](const Tracks& tracks) {
        played::PlayedStyle style;
        for (const auto& [key, events] : tracks)
            if (const played::PlayedTrack t = played::TrackPlayed(events); t.notes > 0) style[key] = t;
        return style;
    };
    // The first track's controller `controller` at tick 0 set to `value`.
    const auto level = [](std::uint8_t controller, std::uint8_t value) {
        return [controller, value](Tracks& t) {
            for (MidiEvent& e : t[{0, 0, 2}])
                if (e.Time == 0 && (e.Status & 0xF0) == 0xB0 && e.Data1 == controller) e.Data2 = value;
        };
    };
    struct Case {
        const char* what;
        std::function<void(Tracks&)> plant;
        std::map<std::string, int> found;
    };
    const Case cases[] = {
        {"nothing", [](Tracks&) {}, {}},
        {"a level after the first note", [](Tracks& t) { t[{0, 0, 2}].back().Data2 = 31; }, {}},
        {"volume", level(7, 99), {{"volume", 1}}},
        {"expression", level(11, 119), {{"expression", 1}}},
        {"pan", level(10, 65), {{"pan", 1}}},
        {"reverb", level(91, 41), {{"reverb", 1}}},
        {"chorus", level(93, 11), {{"chorus", 1}}},
        {"a level the track no longer sets", [](Tracks& t) { std::erase_if(t[{0, 0, 2}], [](const MidiEvent& e) {
             return e.Time == 0 && (e.Status & 0xF0) == 0xB0 && e.Data1 == 91; }); }, {{"reverb", 1}}},
        {"program", [](Tracks& t) { t[{0, 0, 2}][2].Data1 = 25; }, {{"sound", 1}}},
        {"bank of the program change", [](Tracks& t) { t[{0, 0, 2}][2].LengthLow = 2; }, {{"sound", 1}}},
        {"bank select", level(0, 9), {{"sound", 1}}},
        {"notes lost", [](Tracks& t) { std::erase_if(t[{1, 1, 3}], [](const MidiEvent& e) { return (e.Status & 0xF0) == 0x90; }); },
         {{"notes", 1}}},
        {"notes gained", [](Tracks& t) { t[{2, 0, 0}] = {NoteOn(0, 40)}; }, {{"notes", 1}}},
        {"silent by its volume", level(7, 0), {{"volume", 1}, {"silent", 1}}},
        {"silent by its expression", level(11, 0), {{"expression", 1}, {"silent", 1}}},
    };
    const played::PlayedStyle before = played(saved);
    ASSERT_EQ(before.size(), 2u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tracks loaded = saved;
        c.plant(loaded);
        played::PlayedDifferences d;
        played::ComparePlayed(before, played(loaded), "planted", d, &before);
        EXPECT_EQ(d.byKind, c.found) << played::PlayedSummary(d);
        EXPECT_EQ(d.compared, c.found.count("notes") && loaded.size() > saved.size() ? 3 : 2);
    }
    // A track silent as converted is no fault of the save.
    played::PlayedStyle silent = before;
    silent.begin()->second.levels[played::kVolume] = 0;
    played::PlayedDifferences d;
    played::ComparePlayed(silent, silent, "planted", d, &silent);
    EXPECT_EQ(d.total(), 0) << played::PlayedSummary(d);
}

// The order of a tick's events counts where a sound changes: a program change or bank select
// behind a note of its own tick carries the mark, one in front of the notes none, and a row
// that moves times onto a grid marks a sound change that now shares the tick of a note before
// it. The sound a track starts with is its last program change of tick 0, marked or not.
// What a track plays at its first note is what a synthesizer hears once every event of that
// note's tick has sounded: a level behind the note on its tick counts, one a tick later not;
// a reset of all controllers puts the expression to 127; the sound is the one the note is
// struck with.
TEST(RoadComparison, ATracksLevelsAreReadThroughItsFirstNotesTick) {
    using testing::Control;
    using testing::NoteOn;
    using testing::Program;
    const played::PlayedTrack heard = played::TrackPlayed(
        {Control(0, 7, 90), Control(0, 11, 100), Program(0, 5), NoteOn(0, 60), Control(0, 7, 35), Control(0, 121, 0),
         Control(0, 10, 20), Program(0, 7), Control(1, 10, 90), Control(1, 91, 40), NoteOn(96, 62)});
    EXPECT_EQ(heard.levels, (std::array<int, played::kLevelCount>{35, 127, 20, -1, -1}));
    EXPECT_EQ(heard.sound[0], 5) << "the program behind the note does not change the sound it is struck with";
    EXPECT_EQ(heard.notes, 2);
}

TEST(RoadComparison, ASoundChangeBehindTheNotesOfItsTickIsMarked) {
    using testing::Control;
    using testing::NoteOn;
    using testing::Program;
    constexpr std::int32_t late = kAfterTheNotesOfItsTick;
    struct Case {
        const char* what;
        EventList events;
        int grid;                  // the row's grid (1: none)
        std::vector<Item> sounds;  // the program changes and bank selects afterwards
        std::optional<std::int32_t> bankLsb;   // the start setting, where tick 0 gives it
    };
    const Case cases[] = {
        {"in front of the notes", {NoteOn(0, 60), Program(96, 25), NoteOn(96, 62)}, 1, {{96, kProgram, 25, 0, 0}}, {}},
        {"behind a note", {NoteOn(0, 60), NoteOn(96, 62), Program(96, 25)}, 1, {{96, kProgram, 25, 0, late}}, {}},
        {"bank selects behind a note, a volume there too",
         {NoteOn(0, 60), NoteOn(96, 62), Control(96, 0, 8), Control(96, 32, 1), Control(96, 7, 90), Program(96, 25)},
         1,
         {{96, kProgram, 25, 0, late}, {96, kController, 0, 8, late}, {96, kController, 32, 1, late}},
         {}},
        {"a note of an earlier tick on the same step", {NoteOn(0, 60), NoteOn(97, 62), Program(98, 25)}, 4,
         {{96, kProgram, 25, 0, late}}, {}},
        {"a note of a later tick on the same step", {NoteOn(0, 60), Program(97, 25), NoteOn(98, 62)}, 4,
         {{96, kProgram, 25, 0, 0}}, {}},
        {"behind a note of tick 0: the sound it starts with", {NoteOn(0, 60), Program(0, 25, 0, 3)}, 1, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetModelState();
        StyleHeaders.Dim(0, 7);
        ClearStyleData();
        DestinationPartCount = 1;
        ChordGroups = 1;
        TracksPerChord = 8;
        DestinationModel = 28;
        ASSERT_TRUE(testing::PutEvents(StyleData, 0, 3, c.events));
        StyleView view = TakeStyle();
        if (c.grid > 1) TimesOnGrid(view, c.grid);
        const TrackView& track = view.tracks.at({0, 3});
        std::vector<Item> sounds;
        for (const Item& item : track.items)
            if (IsSoundChange(item)) sounds.push_back(item);
        EXPECT_EQ(sounds, c.sounds);
        if (c.bankLsb) {
            EXPECT_EQ(track.settings[kBankLsb], *c.bankLsb);
        }
    }
}

// A line of the KN composer records: rows 12 to 95 of a composer column in 4/4 of `bars` bars,
// named `name` from row 64.
std::string KnRecordLine(int column, int bars, const std::string& name) {
    std::vector<int> rows(kKnComposerRows, 0);
    rows[kKnRowTimeSignature] = 7;
    rows[kKnRowBars] = bars - 1;
    for (int i = 0; i < kKnNameWidth; ++i)
        rows[static_cast<std::size_t>(kKnRowName + i)] = i < static_cast<int>(name.size()) ? name[static_cast<std::size_t>(i)] : ' ';
    std::string line = "composer " + std::to_string(column) + ":";
    for (int r = kKnRowTimeSignature; r < kKnComposerRows; ++r) line += " " + std::to_string(rows[static_cast<std::size_t>(r)]);
    return line + "\n";
}

const Normalisation& NormalisationNamed(const std::string& name) {
    const auto row = std::find_if(Normalisations().begin(), Normalisations().end(),
                                  [&name](const Normalisation& n) { return name == n.name; });
    if (row == Normalisations().end()) throw std::runtime_error("no row " + name);
    return *row;
}

// A KN2000 to KN5000 composer record holds its name centred within the model's name length.
TEST(RoadNormalisation, KnComposerNamesAreCentredInTheModelsNameLength) {
    struct Case {
        int width;
        const char* name;
        const char* saved;
    };
    const Case cases[] = {
        {16, "Main A", "     Main A"},
        {13, "Main A", "   Main A"},
        {13, "Intro 1", "   Intro 1"},
        {16, "  Intro  ", "     Intro"},
        {13, "Intro", "    Intro"},
        {13, "", ""},
        {13, "Main Var Adv 2x", "Main Var Adv "},
        {16, "Fill In 12345678", "Fill In 12345678"},
    };
    const std::uint8_t widthBefore = StyleNameLength;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(c.width));
        StyleNameLength = static_cast<std::uint8_t>(c.width);
        StyleView view;
        view.makerData["KN composer records"] = KnRecordLine(3, 2, c.name);
        NormalisationNamed("KN composer names centred").apply(view);
        EXPECT_EQ(view.makerData["KN composer records"], KnRecordLine(3, 2, c.saved));
    }
    StyleNameLength = widthBefore;
}

// The Roland save puts a bend or a modulation back to rest at the track's end when the last
// one before it, in the track's own order, is not at rest: of two on one tick the later counts,
// whatever their values; one after the file's last tick does not count.
TEST(RoadNormalisation, RolandRestAtTheEndFollowsTheTracksOwnOrder) {
    const Normalisation& row = NormalisationNamed("Roland bend and modulation at rest at the track's end");
    const Item up{3000, kPitchBend, 0, 80, 0}, centre{3000, kPitchBend, 0, 64, 0};
    const Item modulation{3000, kController, 1, 40, 0}, modulationOff{3000, kController, 1, 0, 0};
    const Item bendReset{3070, kPitchBend, 0, 64, 0}, modulationReset{3070, kController, 1, 0, 0};
    struct Case {
        const char* what;
        std::vector<Item> inOrder;
        std::vector<Item> added;
    };
    const Case cases[] = {
        {"up, then centre", {up, centre}, {}},
        {"centre, then up", {centre, up}, {bendReset}},
        {"modulation, then off", {modulation, modulationOff}, {}},
        {"off, then modulation", {modulationOff, modulation}, {modulationReset}},
        {"up after the last tick", {{3072, kPitchBend, 0, 80, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StyleView view;
        TrackView track;
        track.settings.fill(-1);
        track.settings[kLength] = 3072;
        track.items = c.inOrder;
        track.items.emplace_back(0, kNote, 60, 100, 96);
        std::sort(track.items.begin(), track.items.end());
        track.bendsAndModulationInOrder = c.inOrder;
        view.tracks[{2, 2}] = track;
        std::vector<Item> expected = track.items;
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        std::sort(expected.begin(), expected.end());
        row.apply(view);
        EXPECT_EQ(view.tracks.at({2, 2}).items, expected);
    }
}

// A KN composer keeps a bend or a modulation only where it differs from the last one the writer
// wrote in the track, in the saved track's own order: of the same values on one tick, the order
// decides which are kept. The bend counts by its step (80 and 81 are one step of range 2), and
// on the composer's 2-tick grid.
TEST(RoadNormalisation, KnRunningValuesFollowTheSavedTracksOwnOrder) {
    const Item centre0{0, kPitchBend, 0, 64, 0}, up{100, kPitchBend, 0, 80, 0}, centre{100, kPitchBend, 0, 64, 0};
    const Item upSameStep{101, kPitchBend, 0, 81, 0};
    const Item upStep{100, kPitchBend, 0, 76, 0};   // the step of 80 and 81 as the load gives it back
    const Item mod0{0, kController, 1, 40, 0}, mod{100, kController, 1, 40, 0}, modOff{100, kController, 1, 0, 0};
    struct Case {
        const char* what;
        const char* row;
        std::vector<Item> inOrder;
        std::vector<Item> kept;
    };
    const Case cases[] = {
        {"bend up, then back to the centre", "KN bend steps", {centre0, up, centre}, {centre0, upStep, centre}},
        {"the centre repeated, then up", "KN bend steps", {centre0, centre, up}, {centre0, upStep}},
        {"one step on the next odd tick", "KN bend steps", {centre0, up, upSameStep}, {centre0, upStep}},
        {"modulation off, then its repeat", "KN modulation repeats", {mod0, modOff, mod}, {mod0, modOff, mod}},
        {"the repeat first, then off", "KN modulation repeats", {mod0, mod, modOff}, {mod0, modOff}},
    };
    KnPitchBendRange = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StyleView view;
        TrackView track;
        track.settings.fill(-1);
        track.items = c.inOrder;
        track.items.emplace_back(0, kNote, 60, 100, 96);
        track.bendsAndModulationInOrder = c.inOrder;
        view.tracks[{2, 2}] = track;
        for (auto& [key, t] : view.tracks) {
            for (Item& item : t.items) std::get<0>(item) -= std::get<0>(item) % 2;   // as the half-tick row leaves it
            std::sort(t.items.begin(), t.items.end());
        }
        std::vector<Item> expected = c.kept;
        expected.emplace_back(0, kNote, 60, 100, 96);
        std::sort(expected.begin(), expected.end());
        NormalisationNamed(c.row).apply(view);
        EXPECT_EQ(view.tracks.at({2, 2}).items, expected);
    }
}

// The KN1000 load numbers the first composers of one 7-character name; a name that another
// composer breaks off, or that only later composers share, stays.
TEST(RoadNormalisation, Kn1000ComposersOfTheFirstOnesNameAreNumbered) {
    struct Case {
        const char* what;
        std::vector<std::string> saved;
        std::vector<std::string> loaded;
    };
    const std::vector<Case> cases = {
        {"two mains, three composers each", {"Main A", "Main A", "Main A", "Main B", "Main B", "Main B"},
         {"Main A1", "Main A2", "Main A3", "Main B", "Main B", "Main B"}},
        {"all names differ", {"Main A", "Main B", "Main A"}, {"Main A", "Main B", "Main A"}},
        {"a seventh character is replaced", {"FillInA", "FillInA"}, {"FillIn1", "FillIn2"}},
        {"only the first seven characters count", {"Main A  x", "Main A  y"}, {"Main A1 x", "Main A2 y"}},
        {"one composer", {"Main A"}, {"Main A"}},
        {"the tenth takes two digits",
         {"Main A", "Main A", "Main A", "Main A", "Main A", "Main A", "Main A", "Main A", "Main A", "Main A", "Main B"},
         {"Main A1", "Main A2", "Main A3", "Main A4", "Main A5", "Main A6", "Main A7", "Main A8", "Main A9", "Main 10",
          "Main B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StyleView view;
        std::string expected;
        for (std::size_t i = 0; i < c.saved.size(); ++i) {
            view.makerData["KN composer records"] += KnRecordLine(static_cast<int>(i), 2, c.saved[i]);
            expected += KnRecordLine(static_cast<int>(i), 2, c.loaded[i]);
        }
        NormalisationNamed("KN1000 composers numbered by the load").apply(view);
        EXPECT_EQ(view.makerData["KN composer records"], expected);
    }
}

// The KN compression row cuts what the compressor's record says: a composer cut to a shorter
// length takes the bars of that length (by its own bar: 4/4 and 3/4), a cut track loses the
// events from its kept length on, and nothing else changes.
TEST(RoadNormalisation, KnCompressionCutsTakeTheRecordedLengthAndItsBars) {
    const Normalisation* row = &NormalisationNamed("KN compression cuts");
    const std::vector<KnCut> cutsBefore = KnCuts;
    const auto tracksBefore = TracksPerChord;
    TracksPerChord = 5;
    StyleView saved;
    const auto put = [&saved](int part, int slot, int bar, int bars) {
        TrackView t;
        t.settings.fill(-1);
        t.settings[kBars] = bars;
        t.settings[kLength] = bars * bar;
        t.items = {{0, kNote, 36, 100, 48}, {bar, kNote, 38, 90, 48}, {2 * bar, kNote, 40, 90, 48}};
        saved.tracks[{part, slot}] = t;
    };
    put(0, 0, 768, 8);
    put(0, 1, 768, 8);
    put(0, 6, 768, 8);
    put(1, 0, 576, 8);
    put(2, 0, 768, 4);
    saved.makerData["KN composer records"] = KnRecordLine(0, 8, "Main A") + KnRecordLine(1, 8, "Main B") + KnRecordLine(2, 4, "Intro");
    KnCuts = {{KnCut::Why::Memory, 0, 1, 8 * 768, 768, 2}, {KnCut::Why::Memory, 0, -1, 8 * 768, 2 * 768, 0},
              {KnCut::Why::Memory, 1, -1, 8 * 576, 4 * 576, 0}, {KnCut::Why::ComposerBars, 2, -1, 4 * 768, 768, 0}};
    StyleView expected = saved;
    row->apply(expected);
    for (const auto& key : {std::pair{0, 0}, std::pair{0, 1}, std::pair{0, 6}}) {
        EXPECT_EQ(expected.tracks[key].settings[kBars], 2) << key.second;
        EXPECT_EQ(expected.tracks[key].settings[kLength], 2 * 768) << key.second;
    }
    const auto in = [](const StyleView& v, int part, int slot) -> const TrackView& { return v.tracks.at({part, slot}); };
    EXPECT_EQ(in(expected, 1, 0).settings[kBars], 4);
    EXPECT_EQ(in(expected, 1, 0).settings[kLength], 4 * 576);
    // Track 1 of every chord group keeps its first bar; the other tracks keep their notes.
    EXPECT_EQ(in(expected, 0, 1).items.size(), 1u);
    EXPECT_EQ(in(expected, 0, 6).items.size(), 1u);
    EXPECT_EQ(in(expected, 0, 0).items, in(saved, 0, 0).items);
    // A cut of the composer's 31 bars is the conversion's, not the save's: the style saved has it.
    EXPECT_EQ(in(expected, 2, 0).settings, in(saved, 2, 0).settings);
    // The composer records count the bars the parts keep.
    EXPECT_EQ(expected.makerData["KN composer records"],
              KnRecordLine(0, 2, "Main A") + KnRecordLine(1, 4, "Main B") + KnRecordLine(2, 4, "Intro"));
    KnCuts = cutsBefore;
    TracksPerChord = tracksBefore;
}

// An Open Art System slot holds its sound as a place in the sound list of the chosen set. A
// track that starts with a program change holds the sound's key (program, bank LSB, bank MSB),
// so the slot takes the place of that key in the list, not the key's bytes; a later program
// change does not count, a sound the set lacks takes the set's first sound, and a track main A
// hardly plays (one event besides its end marker) takes the sound of the last part that plays it.
// A track of nothing but program changes holds nothing in the file.
TEST(RoadNormalisation, AnOasSlotTakesTheListPlaceOfTheSoundItsTrackStartsWith) {
    const std::uint8_t modelBefore = DestinationModel;
    const std::uint8_t modeBefore = OasMode;
    const auto tracksBefore = TracksPerChord;
    const auto groupsBefore = ChordGroups;
    const auto partsBefore = DestinationPartCount;
    DestinationModel = kOasModel;
    TracksPerChord = 8;
    ChordGroups = 3;
    DestinationPartCount = 10;
    const std::vector<std::string> listBefore = SoundList;
    ASSERT_TRUE(LoadWersiRomSoundList(DataFolder() + "/initwers"));
    // The XG set's place of program 51 (bank 0, 0) is not 51.
    std::int32_t synthStrings = -1;
    for (std::size_t i = 0; i < 603 && i < SoundList.size() && synthStrings < 0; ++i)
        if (WersiListColumn(SoundList[i], 1) == 51 && WersiListColumn(SoundList[i], 5) == 0 &&
            WersiListColumn(SoundList[i], 9) == 0)
            synthStrings = static_cast<std::int32_t>(i);
    ASSERT_GT(synthStrings, 127) << "the list keeps program 51 past its first 128 places";
    const Item synth{0, kProgram, 51, 0, 0};
    const struct Case {
        const char* what;
        std::uint8_t mode;
        int events;                     // main A's track 3, its end marker included
        std::vector<Item> programs;     // main A's, in the track's order
        std::vector<Item> partPrograms; // part 6, chord group 1, track 3: 10 events
        std::int32_t place;             // the slot's place in the list
    } cases[] = {
        {"header only", 0, 10, {}, {}, 20 + 128},
        {"a start program change", 0, 10, {synth}, {}, synthStrings},
        {"the last at tick 0", 0, 10, {{0, kProgram, 2, 0, 0}, synth}, {}, synthStrings},
        {"a later one does not count", 0, 10, {synth, {384, kProgram, 2, 0, 0}}, {}, synthStrings},
        {"main A hardly plays", 0, 2, {}, {synth}, synthStrings},
        {"main A plays two events", 0, 3, {{0, kProgram, 2, 0, 0}}, {synth}, 2},
        {"the Wersi set lacks the sound", 1, 10, {{0, kProgram, 51, 0, 99}}, {}, 603},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OasMode = c.mode;
        StyleView saved;
        const auto put = [&saved](int part, int slot, int events, const std::vector<Item>& programs) {
            TrackView t;
            t.settings.fill(-1);
            // The header's place, or as the view takes them the start program change's bytes.
            t.settings[kSound] = 20;
            t.settings[kBankMsb] = 1;
            for (const Item& p : programs)
                if (std::get<0>(p) == 0) t.settings[kSound] = std::get<2>(p), t.settings[kBankMsb] = std::get<3>(p);
            t.programsInOrder = programs;
            for (const Item& p : programs)
                if (std::get<0>(p) != 0) t.items.push_back(p);
            t.items.emplace_back(0, kNote, 60, 100, 48);
            t.events = events;
            saved.tracks[{part, slot}] = t;
        };
        put(0, 3, c.events, c.programs);
        put(6, 8 + 3, 10, c.partPrograms);
        put(4, 3, 10, {});
        put(5, 3, 2, {{0, kProgram, 7, 0, 0}});   // a program change and its end marker
        put(0, 4, 10, {synth});                     // another slot keeps its own sound
        put(8, 3, 2, {});                           // one note: hardly played, gives no sound
        saved.tracks[{8, 3}].settings[kSound] = 30;
        StyleView expected = saved;
        NormalisationNamed("Wersi OAS sound per track slot").apply(expected);
        EXPECT_FALSE(expected.tracks.contains({5, 3})) << "a track of program changes only";
        for (const auto& key : {std::pair{0, 3}, std::pair{6, 11}, std::pair{4, 3}, std::pair{8, 3}}) {
            ASSERT_TRUE(expected.tracks.contains(key)) << "part " << key.first;
            const TrackView& t = expected.tracks.at(key);
            EXPECT_EQ(t.settings[kBankMsb] * 128 + t.settings[kSound], c.place) << "part " << key.first;
            for (const Item& item : t.items) EXPECT_NE(std::get<1>(item), kProgram) << "part " << key.first;
        }
        ASSERT_TRUE(expected.tracks.contains({0, 4}));
        const TrackView& other = expected.tracks.at({0, 4});
        if (c.mode == 0) {
            EXPECT_EQ(other.settings[kBankMsb] * 128 + other.settings[kSound], synthStrings);
        }
    }
    SoundList = listBefore;
    OasMode = modeBefore;
    DestinationModel = modelBefore;
    TracksPerChord = tracksBefore;
    ChordGroups = groupsBefore;
    DestinationPartCount = partsBefore;
}

// What the regrouping drops for room, and what the SFF conversion folds for want of channels,
// exempts only the source tracks the log's line names: a dropped last segment its own track; a
// dropped position (the log names the source part, chord group, position and program) the
// source tracks whose segments of that program the regrouping gathered there; a folded version
// of a destination track (the log names the destination part, the track and the version) the
// source tracks that destination track took. The group's other tracks, the other chord groups,
// the other parts keep their notes.
// Where the regrouping puts the marked tracks of a source part whose seventh group holds one
// pitched track more than the destination: source part 6 of a work buffer of parts 0 to 7 (7
// its scratch part), a drum track, a bass and six more pitched tracks, into a destination of
// two drum tracks, a bass and five more. Tracks 2 and 3 play the same notes with two piano
// sounds, so the fold dissolves track 2 into track 3 and keeps none of track 3's notes; track
// 4 plays one of those notes too, not the other. The work state is restored afterwards.
RegroupedSources RegroupedPartWithTwoTracksInUnison() {
    const EventList events = TmpData.events;
    const HeaderTable headers = TmpData.headers;
    const auto sourceTypes = SourceTrackTypes;
    const auto destinationTypes = TrackTypeDefaults;
    const std::uint8_t tracksPerChord = TracksPerChord, impTracksPerChord = ImpTracksPerChord, groups = ImpChordGroups;
    const std::int16_t stride = ImpTrackStride;
    const LeftOutNotes leftOut = NotesWithoutTrack;

    constexpr int kPart = 6, kScratch = 7, kGroup = 2;
    ImpTrackStride = 10;
    ImpChordGroups = 3;
    TmpHeaders.Dim(kScratch, 3 * 10 - 1);
    ClearTmpData();
    for (int slot = 0; slot <= TmpHeaders.LastSlot(); ++slot) TmpHeaders(kScratch, slot).Sound = -1;
    SourceTrackTypes.fill(4);
    SourceTrackTypes[0] = 0;
    SourceTrackTypes[1] = 3;
    TrackTypeDefaults = {0, 1, 3, 4, 4, 4, 4, 4};
    TracksPerChord = 8;
    ImpTracksPerChord = 8;
    // Each note's velocity marks its track (the track + 1).
    using testing::NoteOn;
    using testing::Program;
    const std::vector<EventList> tracks = {
        {NoteOn(0, 36, 48, 1)},
        {Program(0, 33), NoteOn(0, 40, 96, 2)},
        {Program(0, 0), NoteOn(0, 60, 96, 3), NoteOn(384, 64, 96, 3)},
        {Program(0, 1), NoteOn(0, 60, 96, 4), NoteOn(384, 64, 96, 4)},
        {Program(0, 48), NoteOn(0, 60, 192, 5), NoteOn(384, 67, 96, 5)},
        {Program(0, 56), NoteOn(0, 72, 96, 6)},
        {Program(0, 24), NoteOn(0, 76, 96, 7)},
        {Program(0, 80), NoteOn(0, 79, 96, 8)},
    };
    for (std::size_t t = 0; t < tracks.size(); ++t)
        EXPECT_TRUE(testing::PutEvents(TmpData, kPart, kGroup * 10 + static_cast<int>(t), tracks[t]));
    RegroupedSources sources;
    const MarkedPart before = MarkedNotesOfPart(TmpData, kPart);
    EXPECT_TRUE(RegroupTmpPartTracks(kPart));
    RecordRegroupedPart(TmpData, kPart, kScratch, before, sources);

    TmpData.events = events;
    TmpData.headers = headers;
    SourceTrackTypes = sourceTypes;
    TrackTypeDefaults = destinationTypes;
    TracksPerChord = tracksPerChord;
    ImpTracksPerChord = impTracksPerChord;
    ImpChordGroups = groups;
    ImpTrackStride = stride;
    NotesWithoutTrack = leftOut;
    return sources;
}

TEST(RoadComparison, ATrackDroppedForRoomExemptsOnlyItsOwnNotes) {
    const std::string keptLog = ConversionLog;
    const std::uint8_t keptModel = DestinationModel;
    ConversionLog =
        "12/14/26 Main A (Minor): the track of program 48 finds no free track in the destination, and its 4 notes "
        "are left out [part 3, chord group 1, position 8, program 48]\n"
        "12/14/26 Main A (7th): from program 24 on, 2 notes of a track find no free track in the destination and "
        "are left out [part 3, chord group 2, track 6, program 24]\n"
        "12/14/26 RegroupTmpPartTracks: part 4, chord group 0: no bass position; dropped nothing\n"
        "12/14/26 Main A, BASS: 2 of 40 notes are left out: they play a MegaVoice sound that the PA-80 lacks, and no "
        "other sound plays them [source part 3, chord group 1, track 2: keys from 101 up have no sound]\n"
        "12/14/26 SFF conversion: part 5, track 4: the seventh version (6 events) plays the major version's "
        "notes, since the part needs more than sixteen channels; its chords lose 3 notes, played on MIDI channel 7\n"
        "12/14/26 SFF conversion: part 5, track 2: the minor version (18 events) plays the major version's "
        "notes, since the part needs more than sixteen channels; its chords lose 0 notes, played on MIDI channel 12\n"
        "12/14/26 SFF conversion: part 15, track 3: the seventh version (48 events) plays the major "
        "version's notes, since the part needs more than sixteen channels; the version was made from the major "
        "version's notes, and its chords lose none of the source, played on MIDI channel 14\n"
        "12/14/26 SFF conversion: part 7, track 1: the minor version (30 events) plays the major version's "
        "notes, since the part needs more than sixteen channels; its chords lose 0 notes, played on MIDI channel 11\n"
        "12/14/26 SFF conversion: part 8, track 3: the seventh version (5 events, 4 notes) plays the major "
        "version's notes, since the part needs more than sixteen channels\n"
        "12/14/26 SFF conversion: part 9, track 4: the seventh version (3 events, 2 notes) plays the major "
        "version's notes, since the part needs more than sixteen channels\n";
    EXPECT_TRUE(TracksDroppedForRoom(3, 0).empty());
    EXPECT_TRUE(TracksDroppedForRoom(4, 0).empty());
    EXPECT_TRUE(TracksDroppedForRoom(13, 1).empty());
    const std::vector<DroppedTrack> position = TracksDroppedForRoom(3, 1);
    ASSERT_EQ(position.size(), 1u);
    EXPECT_EQ(position[0].position, 8);
    EXPECT_EQ(position[0].program, 48);
    EXPECT_EQ(position[0].track, -1);
    // Notes left out for want of a sound are no track dropped for room: only their keys go.
    EXPECT_EQ(KeysWithoutSoundFrom(3, 1, 2), 101);
    EXPECT_EQ(KeysWithoutSoundFrom(3, 1, 3), 128);
    EXPECT_EQ(KeysWithoutSoundFrom(3, 0, 2), 128);
    const std::vector<DroppedTrack> segment = TracksDroppedForRoom(3, 2);
    ASSERT_EQ(segment.size(), 1u);
    EXPECT_EQ(segment[0].track, 6);
    EXPECT_EQ(segment[0].program, 24);

    // The folded versions, by destination part and chord group (into an SFF style only).
    DestinationModel = kYamahaModel;
    EXPECT_EQ(VersionsFoldedForRoom(5, 2), std::vector<int>{4});
    EXPECT_EQ(VersionsFoldedForRoom(5, 1), std::vector<int>{2});
    EXPECT_TRUE(VersionsFoldedForRoom(5, 0).empty());
    EXPECT_TRUE(VersionsFoldedForRoom(1, 2).empty());
    EXPECT_EQ(VersionsFoldedForRoom(15, 2), std::vector<int>{3});
    // With the channel that plays for them in the saved part, those whose chords lose notes
    // and those that lose none alike.
    const auto played = [](int part, int group) {
        std::vector<std::pair<int, int>> versions;
        for (const FoldedVersion& v : VersionsFoldedForRoomPlayed(part, group)) versions.push_back({v.track, v.channel});
        return versions;
    };
    using Versions = std::vector<std::pair<int, int>>;
    EXPECT_EQ(played(5, 2), (Versions{{4, 7}}));
    EXPECT_EQ(played(5, 1), (Versions{{2, 12}}));
    EXPECT_EQ(played(15, 2), (Versions{{3, 14}}));
    EXPECT_TRUE(played(8, 2).empty());   // no channel named
    // A folded drum version brings the other drum track of the chord along: the record on
    // another channel that sends to rhythm 1 or 2 and serves the chord.
    const auto keptCasm = CasmTable;
    DimCasmTable(7, 23);
    const auto record = [](int slot, std::uint8_t destChannel, bool major, bool minor) {
        CasmRecord& r = *CasmRecordAt(7, slot);
        r.DestChannel = destChannel;
        r.PlaysMajor = major ? -1 : 0;
        r.PlaysMinor = minor ? -1 : 0;
    };
    record(8, 9, true, false);    // rhythm 2's major version alone
    record(9, 9, false, true);    // rhythm 2 for the minor chords
    record(10, 8, true, true);    // rhythm 1, playing for its folded minor version
    record(11, 10, true, true);   // the bass
    EXPECT_EQ(played(7, 1), (Versions{{1, 11}, {0, 10}}));
    CasmTable = keptCasm;

    // Where the regrouping put the source tracks of part 3 (and of part 4), as the conversion
    // would have it: program 48 of tracks 5 and 8 gathered on position 8 of the minor group,
    // and left there.
    RegroupedSources sources;
    sources.placed[{3, 2, 4}] = {5, 7};
    sources.placed[{3, 2, 2}] = {4};
    sources.placed[{3, 1, 2}] = {6};
    sources.placed[{3, 1, 4}] = {3};
    sources.placed[{4, 1, 2}] = {9};
    sources.placed[{3, 0, 4}] = {2};
    sources.left[{3, 1, 8}] = {5, 8};
    sources.left[{3, 2, 8}] = {9};
    sources.left[{4, 1, 8}] = {2};
    // Source part 6 as the regrouping leaves it: track 2 folded into track 3, on position 3.
    const RegroupedSources unison = RegroupedPartWithTwoTracksInUnison();
    EXPECT_EQ(unison.placed.at({6, 2, 3}), (std::set<int>{2, 3}));
    EXPECT_EQ(unison.placed.at({6, 2, 4}), std::set<int>{4});
    EXPECT_EQ(unison.left.at({6, 2, 3}), (std::set<int>{2, 3}));
    EXPECT_TRUE(unison.left.at({6, 2, 2}).empty());
    sources.placed.insert(unison.placed.begin(), unison.placed.end());
    sources.left.insert(unison.left.begin(), unison.left.end());
    ConversionSources = sources;
    struct Case {
        const char* what;
        int part;            // destination part
        std::uint8_t from;   // source part
        int group, sourceGroup;
        std::set<int> dropped, folded;
    };
    const Case cases[] = {
        {"a dropped position: the tracks gathered there; a folded minor: its track's", 5, 3, 1, 1, {5, 8}, {6}},
        {"a dropped last segment: its own track; a folded seventh: its track's", 5, 3, 2, 2, {6}, {5, 7}},
        {"the major group: nothing", 5, 3, 0, 0, {}, {}},
        {"another source part: neither its position nor its segment", 5, 4, 1, 1, {}, {9}},
        {"another destination part: no version folded", 1, 3, 2, 2, {6}, {}},
        {"a seventh built from the source's major group: that group's tracks on the position", 5, 3, 2, 0, {}, {2}},
        {"a folded version of a track that took another's notes as its own: both tracks", 8, 6, 2, 2, {}, {2, 3}},
        {"a folded version of a track that plays some of those notes too: its own track alone", 9, 6, 2, 2, {}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TracksLeftOut out = SourceTracksLeftOutForRoom(c.part, c.from, c.group, c.sourceGroup);
        EXPECT_EQ(out.dropped, c.dropped);
        EXPECT_EQ(out.folded, c.folded);
    }
    ConversionSources.reset();
    DestinationModel = keptModel;
    ConversionLog = keptLog;
}

// Where two tracks come together, the one whose program change shares a tick with the other's
// moves up to 4 ticks later: its note of a key the other track repeats 8 ticks after its
// source start stands 6 ticks before the repeat in the track, which the note clean-up drops.
TEST(RoadComparison, ARepeatCountsFromWhereTheEarlierNoteStartsInTheTrack) {
    // The track as played: A (69) of the second sound moved from 1440 to 1442 with its program
    // change, E (64) at 1440, C (60) at 1436.
    const HeardTrack track{15, {{1440, 64, 600, 0x90}, {1442, 69, 6, 0x90}, {1436, 60, 600, 0x90}}, {1442, 1444, 1448}};
    struct Case {
        const char* what;
        KeyedNote heard;
        bool dropped;
    };
    const Case cases[] = {
        {"6 ticks after the moved note of its key", {1448, 69, 1152, 0x90}, true},
        {"as soon as the moved note of its key", {1442, 69, 1152, 0x90}, true},
        {"7 ticks after it: the clean-up keeps that repeat", {1449, 69, 1152, 0x90}, false},
        {"before it", {1441, 69, 1152, 0x90}, false},
        {"an octave above it", {1448, 81, 1152, 0x90}, false},
        {"6 ticks after another key", {1446, 65, 1152, 0x90}, false},
        {"at the edge of the window of an unmoved note", {1446, 64, 600, 0x90}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(RepeatsANoteOfTheTrack(c.heard, track), c.dropped) << c.what;
}

// Three sounds of one tick put into one track: the second sound's notes move 4 ticks later,
// the third's 4 ticks behind the second's. A note sounds where its key comes back at the end
// of such a chain of program changes, each at most 4 ticks after the one before.
TEST(RoadComparison, ANoteMovesWithEachProgramChangeOfItsTick) {
    const HeardTrack stacked{14, {{1728, 60, 37, 0x90}, {1732, 38, 46, 0x90}, {1736, 55, 34, 0x90}}, {1728, 1732, 1736}};
    const HeardTrack gap{14, {{1728, 60, 37, 0x90}, {1736, 55, 34, 0x90}}, {1728, 1736}};
    struct Case {
        const char* what;
        const HeardTrack& track;
        KeyedNote source;
        bool sounds;
    };
    const Case cases[] = {
        {"the first sound stays", stacked, {1728, 60, 37, 0x90}, true},
        {"the second moves 4 ticks", stacked, {1728, 38, 46, 0x90}, true},
        {"the third moves 8 ticks, 4 behind the second", stacked, {1728, 55, 34, 0x90}, true},
        {"8 ticks with no program change between", gap, {1728, 55, 34, 0x90}, false},
        {"another key", stacked, {1728, 56, 34, 0x90}, false},
        {"after the moved note ends", stacked, {1770, 55, 34, 0x90}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Sounds(c.source, c.track, false), c.sounds) << c.what;
}

// Which home track brings a source track's notes back, on small parts that show each thing the
// roads do to tracks: the comparison of families judges by it.
TEST(RoadFamilies, EachSourceTrackComesBackThroughTheTrackThatPlaysIt) {
    const auto notes = [](std::initializer_list<std::pair<std::int32_t, int>> list, int program) {
        std::vector<SoundedNote> v;
        for (const auto& [time, key] : list) v.push_back({time, key, {program, 0, 0}});
        return v;
    };
    const std::vector<SoundedNote> chord = notes({{0, 60}, {0, 64}, {0, 67}, {384, 60}, {384, 64}, {384, 67}}, 0);
    const std::vector<SoundedNote> line = notes({{0, 72}, {96, 74}, {192, 76}, {288, 77}, {384, 79}, {480, 77}}, 73);
    const std::vector<SoundedNote> bass = notes({{0, 36}, {192, 43}, {384, 36}, {576, 43}}, 33);
    struct Case {
        const char* what;
        std::vector<std::vector<SoundedNote>> sources;
        std::vector<std::pair<std::vector<SoundedNote>, std::int32_t>> home;   // notes, length
        std::vector<int> expected;   // per source track, the home track of its first note, -1: none
    };
    const auto moved = [](std::vector<SoundedNote> v, int keys, std::int32_t ticks) {
        for (SoundedNote& n : v) n.key += keys, n.time += ticks;
        return v;
    };
    const auto joined = [](std::vector<SoundedNote> a, const std::vector<SoundedNote>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto twice = [](std::vector<SoundedNote> v, std::int32_t length) {
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < n; ++i) v.push_back({v[i].time + length, v[i].key, v[i].sound});
        return v;
    };
    const Case cases[] = {
        {"each track its own, whatever their order", {chord, line, bass}, {{bass, 768}, {line, 768}, {chord, 768}}, {2, 1, 0}},
        {"an octave up and 2 ticks late", {line}, {{chord, 768}, {moved(line, 12, 2), 768}}, {1}},
        {"two tracks folded into one", {chord, line}, {{joined(chord, line), 768}}, {0, 0}},
        {"a part repeated to twice its length", {line}, {{twice(chord, 768), 1536}, {twice(line, 768), 1536}}, {1}},
        {"a lost track takes no note another track plays near it", {chord, line}, {{line, 768}}, {-1, 0}},
        {"a track that holds a few of the notes by chance plays none of them", {line}, {{notes({{0, 72}}, 0), 768}}, {-1}},
        // A guitar doubling a piano's chords lost in a fold the notes the piano plays too: they
        // stand in the piano's track, which brings back the piano's own.
        {"notes lost in unison with another track take none of its notes",
         {chord, joined(notes({{0, 60}, {384, 64}}, 27), notes({{96, 62}}, 27))},
         {{chord, 768}, {notes({{96, 62}}, 27), 768}},
         {0, -1}},
        // An ending's last chord: a format's grid moved the organ's chord from tick 2 onto the
        // beat, where a piano plays the same keys; that piano came home folded into the other
        // piano's track, which plays its keys too.
        {"a chord moved onto the beat beside a track folded elsewhere",
         {notes({{0, 55}, {0, 60}, {0, 64}}, 0), notes({{0, 67}, {0, 72}, {0, 76}}, 0), notes({{2, 55}, {2, 60}, {2, 64}}, 18)},
         {{notes({{0, 55}, {0, 60}, {0, 64}}, 18), 768}, {notes({{0, 67}, {0, 72}, {0, 76}, {0, 55}, {0, 60}, {0, 64}}, 0), 768}},
         {1, 1, 0}},
        // A piano whose notes mostly did not reach the style in unison with a pad two ticks
        // later, folded into one note per key: the pad's notes stand nearer to the piano's.
        {"a track off the beat takes no free note another track lies nearer to",
         {joined(notes({{0, 60}, {0, 64}, {0, 67}}, 0), notes({{96, 62}, {192, 65}, {288, 69}, {384, 71}, {480, 74}}, 0)),
          notes({{2, 60}, {2, 64}, {2, 67}}, 49)},
         {{notes({{0, 60}, {0, 64}, {0, 67}}, 4), 768}},
         {-1, -1}},
        // A lost piano comping with a guitar that the grid moved two ticks onto the beat: the
        // piano's first chord tone stands nearer to the guitar's first note than the guitar's own
        // (which therefore has no note of its own either), but the guitar plays much that the
        // piano does not.
        {"a lost track takes no note of a busier track it shares a few keys with",
         {notes({{0, 62}, {0, 55}, {380, 62}}, 4), notes({{2, 62}, {98, 67}, {194, 64}, {290, 71}, {386, 62}, {482, 67}}, 27)},
         {{notes({{0, 62}, {96, 67}, {192, 64}, {288, 71}, {384, 62}, {480, 67}}, 27), 768}},
         {-1, -1}},
        // A MegaVoice guitar's noise keys go to a track of their own, which the conversion home
        // shares with a piano in unison with the guitar.
        {"a track of two sounds comes back as a track per sound",
         {joined(chord, notes({{48, 50}, {432, 51}, {600, 50}}, 120)), chord},
         {{chord, 768}, {joined(chord, notes({{48, 50}, {432, 51}, {600, 50}}, 120)), 768}},
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<NotesToMatch> sources, home;
        for (const auto& t : c.sources) sources.push_back({&t, 768});
        for (const auto& [t, length] : c.home) home.push_back({&t, length});
        const std::vector<std::vector<NoteMatch>> matches = MatchPart(sources, home);
        ASSERT_EQ(matches.size(), c.expected.size());
        for (std::size_t s = 0; s < matches.size(); ++s) EXPECT_EQ(matches[s].front().track, c.expected[s]) << "source track " << s;
    }
    // Tracks in unison: the one that keeps the note's family brings it back, in either order.
    const std::vector<SoundedNote> tuba = notes({{0, 36}, {192, 43}, {384, 36}, {576, 43}}, 58);
    const auto sameFamily = [](const SoundedNote& a, const SoundedNote& b) { return GsFamily(a.sound) == GsFamily(b.sound); };
    for (const bool tubaFirst : {true, false}) {
        const std::vector<NotesToMatch> sources = {{&bass, 768}};
        const std::vector<NotesToMatch> home =
            tubaFirst ? std::vector<NotesToMatch>{{&tuba, 768}, {&bass, 768}} : std::vector<NotesToMatch>{{&bass, 768}, {&tuba, 768}};
        EXPECT_EQ(MatchPart(sources, home, sameFamily)[0][0].track, tubaFirst ? 1 : 0);
    }
    // Three chords of one key in unison, one of them two ticks late, home as three tracks on the
    // beat: each comes back through the track of its own sound, though the two on the beat lie
    // nearer to all three.
    {
        const std::vector<SoundedNote> late = notes({{2, 55}, {2, 60}, {2, 64}}, 27), piano = notes({{0, 55}, {0, 60}, {0, 64}}, 0),
                                       pad = notes({{0, 55}, {0, 60}, {0, 64}}, 49), guitar = notes({{0, 55}, {0, 60}, {0, 64}}, 27);
        const std::vector<NotesToMatch> chords = {{&late, 768}, {&piano, 768}, {&pad, 768}};
        const std::vector<NotesToMatch> beat = {{&piano, 768}, {&pad, 768}, {&guitar, 768}};
        const std::vector<std::vector<NoteMatch>> found = MatchPart(chords, beat, sameFamily);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(found[0][i].track, 2) << "late guitar, note " << i;
            EXPECT_EQ(found[1][i].track, 0) << "piano, note " << i;
            EXPECT_EQ(found[2][i].track, 1) << "pad, note " << i;
        }
    }
    // Three tracks in unison, home as three tracks, one of them with another track's notes
    // folded in: each comes back through the track of its own sound, though the two plain
    // tracks lie closer to each of them.
    const std::vector<SoundedNote> strings = notes({{2, 55}, {2, 60}, {2, 64}}, 48), guitar = notes({{2, 55}, {2, 60}, {2, 64}}, 27),
                                   organ = notes({{2, 55}, {2, 60}, {2, 64}}, 16);
    const std::vector<SoundedNote> folded = [&] {
        std::vector<SoundedNote> v = notes({{0, 65}, {4, 67}, {8, 69}, {12, 72}}, 25);
        v.insert(v.end(), guitar.begin(), guitar.end());
        return v;
    }();
    const std::vector<NotesToMatch> unison = {{&strings, 768}, {&guitar, 768}, {&organ, 768}};
    const std::vector<NotesToMatch> home = {{&organ, 768}, {&folded, 768}, {&strings, 768}};
    const std::vector<std::vector<NoteMatch>> matches = MatchPart(unison, home, sameFamily);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(matches[0][i].track, 2) << "strings, note " << i;
        EXPECT_EQ(matches[1][i].track, 1) << "guitar, note " << i;
        EXPECT_EQ(matches[2][i].track, 0) << "organ, note " << i;
    }
    // A track layering another (an electric piano doubled by a second one, every key at the same
    // time), home folded into one track where each key is one note: the layer comes back through
    // its twin's notes where the folded track keeps its family, and is lost where it does not
    // (a guitar layering the piano, folded into the piano's track).
    {
        const std::vector<SoundedNote> piano = notes({{0, 60}, {0, 64}, {96, 67}, {192, 72}, {288, 67}}, 4);
        const std::vector<SoundedNote> layer = notes({{0, 60}, {0, 64}, {96, 67}, {192, 72}, {288, 67}}, 5);
        const std::vector<SoundedNote> guitarLayer = notes({{0, 60}, {0, 64}, {96, 67}, {192, 72}, {288, 67}}, 27);
        const std::vector<SoundedNote> pad = notes({{0, 48}, {0, 52}, {0, 55}}, 49);
        for (const bool samePiano : {true, false}) {
            SCOPED_TRACE(samePiano ? "two electric pianos" : "a guitar layering a piano");
            const std::vector<NotesToMatch> layered = {{&piano, 768}, {samePiano ? &layer : &guitarLayer, 768}, {&pad, 768}};
            const std::vector<NotesToMatch> folded = {{&pad, 768}, {&piano, 768}};
            const std::vector<std::vector<NoteMatch>> found = MatchPart(layered, folded, sameFamily);
            for (std::size_t i = 0; i < piano.size(); ++i) {
                EXPECT_EQ(found[0][i].track, 1) << "piano, note " << i;
                EXPECT_EQ(found[1][i].track, samePiano ? 1 : -1) << "layer, note " << i;
            }
        }
    }
    // A guitar, a piano and strings in unison, saved into a Korg i-series style of fewer tracks:
    // the fold for room made the piano's keys the guitar's notes (one note per key), which the
    // track keeps in the guitar's Korg sound (a GS variation the Korg numbers on its own). Each
    // of the two comes back through the track of its own sound; the piano through none.
    for (const std::uint8_t model : {std::uint8_t{11}, std::uint8_t{12}}) {
        SCOPED_TRACE("Korg model " + std::to_string(model));
        const auto voiced = [](const HeldSound& sound) {
            std::vector<SoundedNote> v;
            for (const std::int32_t time : {0, 384})
                for (const int key : {55, 60, 64}) v.push_back({time, key, sound});
            return v;
        };
        const HeldSound gsGuitar{27, 8, 0};
        const std::int32_t korg = model == 11 ? MapGsSoundToI3(GsSound(gsGuitar)) : MapGsSoundToI30(GsSound(gsGuitar));
        ASSERT_NE(korg, 27);
        const std::vector<SoundedNote> guitar = voiced(gsGuitar), piano = voiced({0, 0, 0}), strings = voiced({48, 0, 0});
        const std::vector<SoundedNote> savedStrings = voiced({48, 0, 0}), savedGuitar = voiced({korg % 128, 0, korg / 128});
        const std::vector<NotesToMatch> unisonOut = {{&guitar, 768}, {&piano, 768}, {&strings, 768}};
        const std::vector<NotesToMatch> saved = {{&savedStrings, 768}, {&savedGuitar, 768}};
        const std::vector<std::vector<NoteMatch>> found = MatchPart(unisonOut, saved, OwnKorgISound(model));
        for (std::size_t i = 0; i < guitar.size(); ++i) {
            EXPECT_EQ(found[0][i].track, 1) << "guitar, note " << i;
            EXPECT_EQ(found[1][i].track, -1) << "piano, note " << i;
            EXPECT_EQ(found[2][i].track, 0) << "strings, note " << i;
        }
    }
    EXPECT_FALSE(OwnKorgISound(13));
}

// A note a converter moved is found where it went and where it was: a note played ahead of the
// beat (where the conversion put its track together with another one, it stays at its tick) and
// a note put an octave up for the keyboard's sound (the way home may take the octave back).
TEST(RoadFamilies, AMovedNoteComesBackAtEitherPlace) {
    const HeldSound flute{73, 0, 0};
    const std::vector<SoundedNote> line = {{0, 72, flute}, {96, 74, flute}, {192, 76, flute}, {288, 77, flute}};
    const std::vector<SoundedNote> other = {{0, 62, {0, 0, 0}}, {96, 65, {0, 0, 0}}, {192, 69, {0, 0, 0}}, {288, 71, {0, 0, 0}}};
    // Played 20 ticks ahead (the first note cannot start before tick 0), and an octave up.
    const std::vector<SoundedNote> ahead = {{0, 72, flute}, {76, 74, flute, -1, 96}, {172, 76, flute, -1, 192}, {268, 77, flute, -1, 288}};
    const std::vector<SoundedNote> aheadHome = {{0, 72, flute}, {76, 74, flute}, {172, 76, flute}, {268, 77, flute}};
    const std::vector<SoundedNote> up = {{0, 84, flute, 72}, {96, 86, flute, 74}, {192, 88, flute, 76}, {288, 89, flute, 77}};
    const std::vector<SoundedNote> upHome = {{0, 84, flute}, {96, 86, flute}, {192, 88, flute}, {288, 89, flute}};
    // A third track plays the line's keys two octaves up: as far from the line put an octave up
    // as the line itself is.
    const std::vector<SoundedNote> twoUp = {{0, 96, {0, 0, 0}}, {96, 98, {0, 0, 0}}, {192, 100, {0, 0, 0}}, {288, 101, {0, 0, 0}}};
    struct Case {
        const char* what;
        const std::vector<SoundedNote>* source;
        const std::vector<SoundedNote>* home;
    };
    const Case cases[] = {
        {"played ahead, home ahead", &ahead, &aheadHome},
        {"played ahead, home at its tick", &ahead, &line},
        {"an octave up, home an octave up", &up, &upHome},
        {"an octave up, home where it was", &up, &line},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<NotesToMatch> sources = {{c.source, 768}};
        const std::vector<NotesToMatch> home = {{&other, 768}, {&twoUp, 768}, {c.home, 768}};
        const std::vector<std::vector<NoteMatch>> matches = MatchPart(sources, home);
        for (const NoteMatch& m : matches[0]) EXPECT_EQ(m.track, 2);
    }
    // Without the other tick, a note played 20 ticks ahead is not found at its tick.
    const std::vector<SoundedNote> aheadOnly = {{0, 72, flute}, {76, 74, flute}, {172, 76, flute}, {268, 77, flute}};
    const std::vector<NotesToMatch> sources = {{&aheadOnly, 768}};
    const std::vector<NotesToMatch> home = {{&line, 768}};
    EXPECT_EQ(MatchPart(sources, home)[0][1].track, -1);
}

// Where the way of a note is known (the track of the saved style it reached and the home track
// that carries that track), the known track brings it back before a nearer one that plays it
// too, with its own nearest note, even where another source track lies nearer to that note (the
// way home put the brass an octave down, onto the keys of a piano); where the known track does
// not play the note, the usual choice stands.
TEST(RoadFamilies, AKnownWayHomeComesBeforeTheNearestTrack) {
    const HeldSound brass{61, 0, 0}, piano{0, 0, 0};
    const std::vector<SoundedNote> line = {{0, 72, brass}, {96, 74, brass}, {192, 76, brass}};
    const std::vector<SoundedNote> chords = {{0, 60, piano}, {96, 62, piano}, {192, 64, piano}};
    const std::vector<SoundedNote> brassDown = {{2, 60, brass}, {98, 62, brass}, {194, 64, brass}};
    const std::vector<NotesToMatch> sources = {{&line, 768}, {&chords, 768}};
    const std::vector<NotesToMatch> home = {{&line, 768}, {&brassDown, 768}, {&chords, 768}};
    EXPECT_EQ(MatchPart(sources, home)[0][0].track, 0);
    const auto brassHome = [](std::size_t s, std::size_t, std::size_t j, std::size_t) { return s == 0 && j == 1; };
    const std::vector<std::vector<NoteMatch>> known = MatchPart(sources, home, {}, brassHome);
    for (std::size_t i = 0; i < known[0].size(); ++i) {
        EXPECT_EQ(known[0][i].track, 1);
        EXPECT_EQ(known[0][i].note, static_cast<int>(i));
        EXPECT_EQ(known[1][i].track, 2);
    }
    const std::vector<SoundedNote> elsewhere = {{400, 60, brass}};
    const std::vector<NotesToMatch> homeElsewhere = {{&line, 768}, {&elsewhere, 768}, {&chords, 768}};
    const std::vector<std::vector<NoteMatch>> usual = MatchPart(sources, homeElsewhere, {}, brassHome);
    for (const NoteMatch& m : usual[0]) EXPECT_EQ(m.track, 0);
}

// The family of a sound a KN track holds (a sound of the model's list, bank x 16 in the low
// field) as the KN list gives it back in GS; -1 for a sound of the sound memory.
int KnHeldFamily(const HeldSound& held, std::uint8_t model) {
    if (held.low >= 127) return -1;
    std::int32_t sound = (held.low / 16) * 256 + (held.program & 127);
    std::int16_t shift = 0;
    return (TranslateTechnicsSound(sound, model, kKnGsForm, shift) & 127) / 8;
}

// The family of a sound a Solton MS 40/50 track holds as the MS 40/50 list gives it back in GS.
int SoltonHeldFamily(const HeldSound& held) {
    std::int16_t shift = 0;
    return (MapMs50SoundToGm(held.data2 * 128 + (held.program & 127), shift) & 127) / 8;
}

// The family rule of the sound row of that name.
std::function<int(const NoteSounds&)> SoundRow(const char* name) {
    for (const SoundNormalisation& r : SoundNormalisations())
        if (std::strcmp(r.name, name) == 0) return r.family;
    ADD_FAILURE() << "no row " << name;
    return [](const NoteSounds&) { return -1; };
}

// A row gives a note a family only where its format's rule holds for the note: an SFF effect
// voice only where the saved sound is the effect voice of bank MSB 64 the table gives the note's
// GS sound; a Roland bass replacement only from track 2 on; a KN composer track's or a Solton
// step's other sound (one whose notes reach the same saved track) in that source sound's own
// family, not in the family the saved sound reads back as.
TEST(RoadFamilies, ASoundRowExplainsANoteOnlyWhereItsRuleHolds) {
    const HeldSound bass{33, 0, 0}, guitar{27, 0, 0}, piano{0, 0, 0};
    const HeldSound effect{36, 64, 0}, otherEffect{37, 64, 0}, stringsAt64{48, 64, 0}, presetStrings{48, 0, 112};
    const HeldSound bassReplaced{GetRolandBassReplacement(33), 0, 0};
    // A KN sound that the KN list gives back in GS in another family than a piano's, and a Solton
    // sound of the strings.
    HeldSound knOther;
    for (int program = 0; program < 128 && knOther.program < 0; ++program)
        if (KnHeldFamily(HeldSound{program, 0, 0}, kKn5000) > 0) knOther = {program, 0, 0};
    ASSERT_GE(knOther.program, 0);
    std::int16_t shift = 0, fixedNote = -1;
    const std::int32_t soltonStrings = MapGsSoundToSolton(48, 3, false, shift, fixedNote);
    const HeldSound soltonStringsHeld{soltonStrings & 127, soltonStrings / 128, 0};
    // A GS sound the MS 40/50 list gives back in GS in another family: a step of it comes home in
    // the family of the list's sound, and a row that takes that family excuses the list's gap.
    HeldSound strayed;
    for (int program = 0; program < 128 && strayed.program < 0; ++program)
        if (SoltonRoundTripFamily(HeldSound{program, 0, 0}, 3) != program / 8) strayed = {program, 0, 0};
    ASSERT_GE(strayed.program, 0) << "the MS 40/50 list gives every GS sound back in its family";
    // What the way out found beside the saved sound: the sound the SFF table gives the note's own,
    // and another source sound whose notes reach the saved track (of the KN track, of the Solton step).
    struct Found {
        std::optional<HeldSound> table = std::nullopt, trackHead = std::nullopt, stepSound = std::nullopt;
    };
    const auto note = [](HeldSound source, HeldSound saved, int track, const Found& found) {
        return NoteSounds{source,          saved, track, std::nullopt, found.trackHead, 0, found.stepSound, std::nullopt,
                          found.table, {}};
    };
    struct Case {
        const char* what;
        const char* row;
        NoteSounds sounds;
        int family;
    };
    const char* const sff = "SFF effect voice read as a GS program";
    const char* const roland = "Roland bass sound of a high register";
    const char* const kn = "KN composer track of one sound";
    const char* const solton = "Solton pattern step of one program";
    const Case cases[] = {
        {"the table's effect voice", sff, note(guitar, effect, 3, {.table = effect}), 4},
        {"a sound of MSB 64 the table does not give", sff, note(bass, stringsAt64, 3, {.table = HeldSound{33, 0, 112}}), -1},
        {"another effect voice than the table's", sff, note(guitar, otherEffect, 3, {.table = effect}), -1},
        {"the table's sound outside MSB 64", sff, note(piano, presetStrings, 3, {.table = presetStrings}), -1},
        {"a bass replaced on track 2", roland, note(bass, bassReplaced, 2, {}), 3},
        {"a bass replaced on track 1", roland, note(bass, bassReplaced, 1, {}), -1},
        {"a bass kept on track 2", roland, note(bass, bass, 2, {}), -1},
        {"a guitar on track 2", roland, note(guitar, bassReplaced, 2, {}), -1},
        // The other sound is a piano, the saved sound reads back in another family: the piano's.
        {"a KN track of another source sound", kn, note(bass, knOther, 1, {.trackHead = piano}), 0},
        {"a KN track of the note's own sound", kn, note(bass, knOther, 1, {}), -1},
        {"a Solton step of another source sound", solton, note(bass, soltonStringsHeld, 3, {.stepSound = piano}), 0},
        {"a Solton step of a sound the list gives back in another family", solton,
         note(bass, soltonStringsHeld, 3, {.stepSound = strayed}), GsFamily(strayed)},
        {"a Solton step of the note's own sound", solton, note(bass, soltonStringsHeld, 3, {}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SoundRow(c.row)(c.sounds), c.family);
    }
}

// The two Open Art System rows give a note the family of its slot's sound only where the slot
// keeps another sound than the one the conversion gives the note, that of what a source track
// starts with whose notes reach the slot's governing track, or an effect voice the home device
// plays as its program's GM sound: a note on a slot of its own sound comes home in its own family
// or stands as a difference, and so does one on a slot whose sound no such track starts with; a
// drum slot gives no melodic sound.
TEST(RoadFamilies, AnOasRowExplainsANoteOnlyByTheSoundItsSlotKeeps) {
    const std::string namesBefore = OasSoundNames;
    const std::uint8_t modeBefore = OasMode;
    const std::vector<std::string> listBefore = SoundList;
    const std::uint8_t modelBefore = DestinationModel;
    DestinationModel = kOasModel;
    OasMode = 0;
    LoadOasSoundNames(DataFolder() + "/system/wersioas.snd");
    ASSERT_FALSE(OasSoundNames.empty());
    ASSERT_TRUE(LoadWersiRomSoundList(DataFolder() + "/initwers"));
    const auto effectRow = SoundRow("Wersi OAS effect voice read as a GS program");
    const auto slotRow = SoundRow("Wersi OAS sound per track slot");
    // The slot that keeps a GS sound as converted: its Open Art System sound's place in the list.
    const auto slotOf = [](std::int32_t gs) {
        const OasListSound s = OasSoundOfGs(gs);
        std::int32_t key = s.program + 256 * s.lsb + 65536 * s.msb;
        const std::int32_t place = FindOasSoundIndex(key, OasMode);
        return HeldSound{place & 127, place / 128, 0};
    };
    // The first GS sound the conversion plays as an effect voice of bank MSB 64.
    std::int32_t effect = -1;
    for (std::int32_t gs = 128; gs < 128 * 128 && effect < 0; ++gs)
        if (OasSoundOfGs(gs).msb == 64) effect = gs;
    ASSERT_GE(effect, 0);
    const int effectFamily = OasSoundOfGs(effect).program / 8;
    const HeldSound piano{0, 0, 0}, strings{48, 0, 0}, effectSound{effect & 127, effect / 128, 0};
    for (const std::int32_t gs : {0, 48, effect})
        ASSERT_TRUE(OasImportedSound(slotOf(gs), 3) == OasSoundOfGs(gs)) << "GS sound " << gs << " reads back as itself";
    const struct Case {
        const char* what;
        HeldSound source;
        HeldSound slot;
        // What the source tracks start with whose notes reach the slot's governing track.
        std::vector<HeldSound> starts;
        int track;
        int effectFamily, slotFamily;
    } cases[] = {
        {"a piano on a piano slot", piano, slotOf(0), {piano}, 3, -1, -1},
        {"a piano on a strings slot", piano, slotOf(48), {piano, strings}, 3, -1, 6},
        {"a piano on a strings slot no track starts with", piano, slotOf(48), {piano}, 3, -1, -1},
        {"a piano on a strings slot of a drum track", piano, slotOf(48), {strings}, 1, -1, -1},
        {"an effect variation on its own slot", effectSound, slotOf(effect), {effectSound}, 4, effectFamily, -1},
        {"a piano on an effect voice's slot", piano, slotOf(effect), {effectSound}, 4, -1, effectFamily},
        {"an effect variation on a piano slot", effectSound, slotOf(0), {piano}, 4, -1, 0},
        {"an effect variation on a piano slot no track starts with", effectSound, slotOf(0), {effectSound}, 4, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NoteSounds note{c.source, c.source, c.track, c.slot, std::nullopt, 22, std::nullopt, std::nullopt, std::nullopt,
                              c.starts};
        EXPECT_EQ(effectRow(note), c.effectFamily);
        EXPECT_EQ(slotRow(note), c.slotFamily);
    }
    SoundList = listBefore;
    OasSoundNames = namesBefore;
    OasMode = modeBefore;
    DestinationModel = modelBefore;
}

// The KN row of a sound the model lacks explains a note only where the saved sound is the one
// the sound table moves the KN3000's sound to: a kalimba the KN1000 plays as one of its
// mallets, not a kalimba saved as a guitar, nor a sound the model has.
TEST(RoadFamilies, AKnSoundTheModelLacksExplainsOnlyTheTablesMove) {
    const std::vector<std::uint8_t> tableBefore = GsToKn3000Prgs;
    LoadWs2SoundTables(DataFolder() + "/system/ws2sound.snd");
    std::function<int(const NoteSounds&)> row;
    for (const SoundNormalisation& r : SoundNormalisations())
        if (std::strcmp(r.name, "KN sound the model lacks, of its kind") == 0) row = r.family;
    ASSERT_TRUE(row);
    constexpr std::int32_t kKalimba = 108, kGuitar = 24;
    const std::int32_t mallet = KnSoundOfGs(kKalimba, kKn1000);
    ASSERT_NE(mallet, KnSoundOfGs(kKalimba, kKn3000)) << "the KN1000 lacks the KN3000's kalimba";
    const auto savedAs = [](std::int32_t kn) { return HeldSound{kn & 255, 0, (kn / 256) * 16}; };
    std::int16_t shift = 0;
    std::int32_t sound = mallet;
    const int malletFamily = (TranslateTechnicsSound(sound, kKn1000, kKnGsForm, shift) & 127) / 8;
    ASSERT_NE(malletFamily, kKalimba / 8);
    const struct Case {
        const char* what;
        std::int32_t gs;
        std::int32_t saved;
        std::uint8_t model;
        int family;
    } cases[] = {
        {"a kalimba the KN1000 plays as its mallet", kKalimba, mallet, kKn1000, malletFamily},
        {"a kalimba saved as a guitar", kKalimba, KnSoundOfGs(kGuitar, kKn1000), kKn1000, -1},
        {"a kalimba on the KN3000, which has it", kKalimba, KnSoundOfGs(kKalimba, kKn3000), kKn3000, -1},
        {"a guitar the KN1000 has", kGuitar, KnSoundOfGs(kGuitar, kKn1000), kKn1000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HeldSound source{c.gs & 127, c.gs / 128, 0};
        const NoteSounds note{source, savedAs(c.saved), 2, std::nullopt, std::nullopt, c.model, std::nullopt, std::nullopt, std::nullopt, {}};
        EXPECT_EQ(row(note), c.family);
    }
    GsToKn3000Prgs = tableBefore;
}

// A source note reaches the track the match gives it, and with unisons counted, a track that
// plays its key at its tick (the match gives that note to another source track); a note of
// another key or another tick does not.
TEST(RoadFamilies, ANoteReachesItsTrackAndOneThatPlaysItInUnison) {
    const HeldSound piano{0, 0, 0};
    const std::vector<std::vector<SoundedNote>> tracks = {{{0, 55, piano}, {8, 60, piano}}, {{4, 55, piano}}};
    // Source track 0 plays the first track's first note; track 1 plays it too, then its key 2
    // ticks later (the second track's), then another key at its tick.
    const std::vector<std::vector<SoundedNote>> sources = {{{0, 55, piano}}, {{0, 55, piano}, {4, 55, piano}, {0, 57, piano}}};
    const std::vector<std::vector<NoteMatch>> matches = {{{0, 0}}, {{-1, -1}, {1, 0}, {-1, -1}}};
    using Reaching = std::vector<std::vector<std::pair<std::size_t, std::size_t>>>;
    EXPECT_EQ(NotesReaching(sources, matches, tracks, false), (Reaching{{{0, 0}}, {{1, 1}}}));
    EXPECT_EQ(NotesReaching(sources, matches, tracks, true), (Reaching{{{0, 0}, {1, 0}}, {{1, 1}}}));
    // Counted in steps of 4 ticks (an MS 40/50 fold puts a note anywhere in its step): the
    // second track's note of tick 4 stands in the step of ticks 4 to 7; a note of ticks 0 to 3
    // of the first track's key plays in unison with the note of tick 0.
    const std::vector<std::vector<SoundedNote>> stepped = {{{2, 55, piano}}, {{4, 55, piano}}};
    EXPECT_EQ(NotesReaching(sources, matches, stepped, true, 4), (Reaching{{{0, 0}, {1, 0}}, {{1, 1}}}));
    EXPECT_EQ(NotesReaching(sources, matches, stepped, true), (Reaching{{{0, 0}}, {{1, 1}}}));
}

// A track starts with the sound of its last program change at tick 0, else with its header's,
// whatever sound it plays its first note with.
TEST(RoadFamilies, ATrackStartsWithItsLastProgramChangeOfTickZero) {
    using testing_model::Event;
    struct Case {
        const char* what;
        std::int16_t header;
        EventList events;
        HeldSound start;
    };
    const Case cases[] = {
        {"the header's sound", 5, {Event(0, 0x90, 60, 100)}, {5, 0, 0}},
        {"a program change of tick 0 over the header's", 5, {Event(0, 0xC0, 48, 0), Event(0, 0x90, 60, 100)}, {48, 0, 0}},
        {"the last of two of tick 0", -1, {Event(0, 0xC0, 48, 0), Event(0, 0xC0, 25, 8), Event(0, 0x90, 60, 100)}, {25, 8, 0}},
        {"not the one before the first note", -1,
         {Event(0, 0xC0, 48, 0), Event(48, 0xC0, 0, 0), Event(96, 0x90, 60, 100)}, {48, 0, 0}},
        {"none", -1, {Event(0, 0x90, 60, 100)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventBuffer buffer(BufferKind::Tmp);
        buffer.headers.Dim(0, 0);
        buffer.events = c.events;
        SetEndMarker(buffer.events, static_cast<std::int32_t>(buffer.events.size()), 0);
        TrackHeader& h = buffer.Header(0, 0);
        h.FirstEvent = 0;
        h.EventCount = static_cast<std::int32_t>(buffer.events.size());
        h.Sound = c.header;
        EXPECT_EQ(TrackStartSound(buffer, 0, 0), c.start);
    }
}

// An Open Art System slot keeps the sound its governing track starts with (main A's where it
// plays, else the last part's that plays it): what the source tracks start with whose notes
// reach that track, each with the sound of its first note there (a MegaVoice's noise notes start
// a track of their own with their sound); the tracks of the other parts and the source tracks
// that reach another track give nothing, nor does a governing track of another chord group than
// the major one the way out follows.
TEST(RoadFamilies, AnOasSlotStartsWithWhatTheTracksReachingItsGoverningTrackStartWith) {
    const std::uint8_t modelBefore = DestinationModel, tracksBefore = TracksPerChord, groupsBefore = ChordGroups,
                       partsBefore = DestinationPartCount;
    DestinationModel = kOasModel;
    TracksPerChord = 8;
    ChordGroups = 3;
    DestinationPartCount = 3;
    const HeldSound piano{0, 0, 0}, guitar{27, 0, 0}, noise{120, 1, 0}, strings{48, 0, 0}, organ{18, 0, 0}, brass{61, 0, 0};
    // The style as saved: the tracks that play (with the events their headers count).
    StyleView saved;
    const auto plays = [&saved](int part, int slot, int events) { saved.tracks[{part, slot}].events = events; };
    plays(0, 3, 9);                        // main A plays track 3
    plays(1, 3, 9);
    plays(0, 4, 9);                        // and track 4
    plays(0, 5, 2);                        // main A hardly plays track 5: the last part that does governs it
    plays(1, 5, 9);
    plays(2, 5, 9);
    plays(0, TracksPerChord + 6, 9);       // track 6 plays in main A's minor chord group only
    // The way out: source tracks with their start sounds, and where each note reached.
    OutboundSounds out;
    const auto source = [&out](const HeldSound& start) {
        out.tracks.push_back({0, static_cast<int>(out.tracks.size()) + 2, 768, {}, start, {}});
        return out.tracks.size() - 1;
    };
    const auto reaches = [&out](int part, std::size_t track, std::vector<std::pair<std::int32_t, HeldSound>> notes, int savedTrack) {
        OutboundSounds::Notes& n = out.notes[{part, track}];
        for (const auto& [time, sound] : notes) {
            n.placed.push_back({time, 60, sound});
            n.savedTrack.push_back(savedTrack);
        }
    };
    const std::size_t pianoTrack = source(piano), guitarTrack = source(guitar), stringsTrack = source(strings),
                      organTrack = source(organ), brassTrack = source(brass);
    reaches(0, pianoTrack, {{0, piano}, {96, piano}}, 3);
    reaches(0, guitarTrack, {{0, guitar}}, 4);
    reaches(0, guitarTrack, {{48, noise}, {24, noise}}, 3);   // its noise notes, on track 3
    reaches(1, stringsTrack, {{0, strings}}, 3);                // another part's track 3
    reaches(0, organTrack, {{0, organ}}, 5);                    // main A's track 5, which governs nothing
    reaches(2, brassTrack, {{0, brass}}, 5);
    reaches(0, brassTrack, {{0, brass}}, 6);
    const std::vector<std::vector<HeldSound>> starts = SlotStartSounds(out, saved);
    const std::vector<std::vector<HeldSound>> wanted = {{}, {}, {}, {piano, guitar, noise}, {guitar}, {brass}, {}, {}};
    EXPECT_EQ(starts, wanted);
    DestinationModel = 0;
    EXPECT_TRUE(SlotStartSounds(out, saved).empty());
    DestinationModel = modelBefore;
    TracksPerChord = tracksBefore;
    ChordGroups = groupsBefore;
    DestinationPartCount = partsBefore;
}

// The comparison of families finds a track that comes home with a sound of another family: a
// real style into the Yamaha destination and home, where every track keeps its family, then the
// home style with one melodic track's sound planted in another family.
class RoadFamiliesOnAStyle : public ::testing::Test, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }
};

TEST_F(RoadFamiliesOnAStyle, APlantedSoundOfAnotherFamilyIsFound) {
    RegisterMakerModules();
    InitModelNames();
    const fs::path path = TestDataFolder() / "yamaha" / "16BeatUptempo.S607.prs";
    if (!fs::is_regular_file(path)) GTEST_SKIP() << "no " << path;
    const LayoutSetting& layout = kLayouts[0];
    StartProgram(kYamahaModel, &layout);
    AutoVari = kFalse;
    ASSERT_TRUE(LoadSource({path, kYamahaModel}));
    std::uintmax_t logSize = LogSize();
    std::uint8_t from = SourceModel, to = DestinationModel;
    ASSERT_TRUE(ConvertStyle(from, to));
    TakeConversionLog(logSize);
    const OutboundSounds out = TakeOutboundSounds(path.filename().string());
    testing::TempFolder folder;
    ASSERT_EQ(SaveConverted(kYamahaModel, folder.File("S"), "C").result, SaveResult::Saved);
    const std::vector<SourceFile> saved = SavedAsSource(kYamahaModel, CurrentFileName);
    ASSERT_FALSE(saved.empty());
    StartProgram(kYamahaModel, &layout);
    ASSERT_TRUE(LoadSource(saved.front()));
    logSize = LogSize();
    from = SourceModel, to = DestinationModel;
    ASSERT_TRUE(ConvertStyle(from, to));
    TakeConversionLog(logSize);
    FamilyTally clean;
    CompareFamiliesOnTheWayBack(out, clean);
    EXPECT_GT(clean.compared, 0);
    EXPECT_EQ(clean.otherFamily, 0) << (clean.first.empty() ? std::string() : clean.first.front());

    // The first main's first melodic track that plays a bass now plays a string sound.
    const int part = MainParts[1];
    const PartTracks home = MelodicTracksOfMajor(part);
    int planted = -1;
    for (std::size_t j = 0; j < home.notes.size() && planted < 0; ++j)
        if (HomeFamily(home.notes[j].front().sound) == 4) planted = home.slots[j];
    ASSERT_GE(planted, 0) << "no bass track in the first main";
    TrackHeader& h = StyleHeaders(part, planted);
    h.Sound = 48;
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) == 0xC0) e.Data1 = 48;
    }
    FamilyTally planting;
    CompareFamiliesOnTheWayBack(out, planting);
    EXPECT_GE(planting.otherFamily, 1);
    ASSERT_FALSE(planting.first.empty());
    EXPECT_NE(planting.first.front().find("bass (GS 0/0/3"), std::string::npos) << planting.first.front();
    EXPECT_NE(planting.first.front().find("comes home as ensemble (0/"), std::string::npos) << planting.first.front();
    EXPECT_NE(planting.first.front().find("slot " + std::to_string(planted)), std::string::npos) << planting.first.front();
}

// 16BeatUptempo, a style without a string sound, converted into `model`, saved and converted
// home, once as converted and once with another sound planted (by `plant`, on a track of a part
// and its slot) on every melodic track of the first part that has one whose first sound
// `isBass`: as converted, no track comes home as another family; the planted bass is reported,
// home in the family named `home`, and no row explains it. Where `row` names one, it explains
// some tracks both times.
void ExpectAPlantedBassFound(std::uint8_t model, const std::function<bool(const HeldSound&)>& isBass,
                             const std::function<void(int, int)>& plant, const std::string& row,
                             const std::string& home = "ensemble") {
    RegisterMakerModules();
    InitModelNames();
    const fs::path path = TestDataFolder() / "yamaha" / "16BeatUptempo.S607.prs";
    if (!fs::is_regular_file(path)) GTEST_SKIP() << "no " << path;
    for (const bool planting : {false, true}) {
        SCOPED_TRACE(planting ? "planted" : "as converted");
        StartProgram(model, nullptr);
        AutoVari = kFalse;
        ASSERT_TRUE(LoadSource({path, kYamahaModel}));
        const std::uintmax_t logSize = LogSize();
        ASSERT_TRUE(ConvertStyle(SourceModel, DestinationModel));
        TakeConversionLog(logSize);
        int planted = 0;
        for (int part = 0; planting && part < DestinationPartCount && planted == 0; ++part) {
            const PartTracks tracks = MelodicTracksOfMajor(part);
            for (std::size_t j = 0; j < tracks.notes.size(); ++j) {
                if (!isBass(tracks.notes[j].front().sound)) continue;
                const int failuresBefore = FailuresSoFar();
                plant(part, tracks.slots[j]);
                ASSERT_EQ(FailuresSoFar(), failuresBefore) << "the sound was not planted";
                ++planted;
            }
        }
        if (planting) {
            ASSERT_GT(planted, 0) << "no bass track in the converted style";
        }
        OutboundSounds out = TakeOutboundSounds(path.filename().string());
        const StyleView converted = TakeStyle();
        out.trackSounds = SoundsKeptPerTrack(converted);
        out.slotStarts = SlotStartSounds(out, converted);
        testing::TempFolder folder;
        ASSERT_EQ(SaveConverted(model, folder.File("S"), "C").result, SaveResult::Saved);
        const std::vector<SourceFile> saved = SavedAsSource(model, CurrentFileName);
        ASSERT_FALSE(saved.empty());
        FamilyTally families;
        NoteBalance balance;
        ConvertHome(saved.front(), out, families, balance);
        if (!row.empty()) {
            EXPECT_GT(families.byRule[row], 0);
        }
        if (!planting) {
            EXPECT_EQ(families.otherFamily, 0) << (families.first.empty() ? std::string() : families.first.front());
            continue;
        }
        EXPECT_GE(families.otherFamily, 1);
        ASSERT_FALSE(families.first.empty());
        EXPECT_NE(families.first.front().find(": bass (GS"), std::string::npos) << families.first.front();
        EXPECT_NE(families.first.front().find("comes home as " + home + " (0/"), std::string::npos) << families.first.front();
    }
}

// Gives every program change of a style track, and its header, the sound (data1, data2, low).
void PlantSound(int part, int slot, const HeldSound& sound) {
    TrackHeader& h = StyleHeaders(part, slot);
    h.Sound = static_cast<std::int16_t>(sound.program);
    h.BankSelectMsb = static_cast<std::int16_t>(sound.data2);
    h.BankSelectLsb = static_cast<std::int16_t>(sound.low);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) != 0xC0) continue;
        e.Data1 = static_cast<std::uint8_t>(sound.program);
        e.Data2 = static_cast<std::uint8_t>(sound.data2);
        e.LengthLow = static_cast<std::int16_t>(sound.low);
    }
}

// Into a KN model a track that the conversion gives a sound none of its part's source tracks
// plays is no composer track of one sound.
TEST_F(RoadFamiliesOnAStyle, AKnTrackOfASoundItsPartDoesNotPlayIsFound) {
    ExpectAPlantedBassFound(
        kKn5000,
        [](const HeldSound& held) {
            std::int32_t sound = (held.low / 16) * 256 + (held.program & 127);
            std::int16_t shift = 0;
            return held.low < 127 && (TranslateTechnicsSound(sound, kKn5000, kKnGsForm, shift) & 127) / 8 == 4;
        },
        [](int part, int slot) {
            std::int16_t transpose = 0;
            const std::int32_t strings = MapGmSoundToKn(48, transpose) & 0xFFFF;
            const int bank16 = strings >> 8;
            PlantSound(part, slot, {strings & 255, bank16, bank16});
            // The composer record keeps the track's one sound, as the save writes it.
            const int place = slot % TracksPerChord;
            ASSERT_TRUE(ComposerParaTable.Contains(part, 25 + 8 * place));
            ComposerParaTable.At(part, 24 + 8 * place) = static_cast<std::uint8_t>(strings & 255);
            ComposerParaTable.At(part, 25 + 8 * place) = static_cast<std::uint8_t>(bank16 / 16);
        },
        "KN composer track of one sound");
}

// Into a Solton model a track the conversion gives a sound none of the sounds of its steps
// plays is no step of one program.
TEST_F(RoadFamiliesOnAStyle, ASoltonTrackOfASoundItsStepsDoNotPlayIsFound) {
    constexpr std::uint8_t kSolton = 24;
    ExpectAPlantedBassFound(
        kSolton,
        [](const HeldSound& held) {
            std::int16_t shift = 0;
            return (MapMs50SoundToGm(held.data2 * 128 + (held.program & 127), shift) & 127) / 8 == 4;
        },
        [](int part, int slot) {
            std::int16_t shift = 0, fixedNote = -1;
            const int place = slot % std::max<int>(TracksPerChord, 1);
            const std::int32_t strings = MapGsSoundToSolton(48, static_cast<std::uint8_t>(place), false, shift, fixedNote);
            PlantSound(part, slot, {strings & 127, strings / 128, 0});
        },
        "");
}

// The slot of the first melodic track of a part's major chord group whose first sound is of
// `family` (by `familyOf`), or -1.
int FirstTrackOfFamily(int part, int family, const std::function<int(const HeldSound&)>& familyOf) {
    const PartTracks tracks = MelodicTracksOfMajor(part);
    for (std::size_t j = 0; j < tracks.notes.size(); ++j)
        if (familyOf(tracks.notes[j].front().sound) == family) return tracks.slots[j];
    return -1;
}

// A sound the format does not force is no row's: a bass track given a sound of another family
// in the ways a row's rule describes, but where the rule does not hold, is reported: the KN
// sound of the part's own guitar on its bass track (no note of the guitar reaches the bass
// track), the Solton sound of the part's own guitar on its bass track (no guitar note of a step
// reaches it), a string sound as main A's start sound on the bass slot of an Open Art System
// style (no source track reaching the slot starts with it), a string sound saved as a bank MSB 64
// sound in an SFF style (no effect voice the table gives the bass), the bass's replacement on the
// Roland bass track (the finishing replaces bass sounds from track 2 on only).
TEST_F(RoadFamiliesOnAStyle, ASoundOfARowsKindWhereItsRuleDoesNotHoldIsFound) {
    constexpr std::uint8_t kSolton = 24;
    constexpr int kGuitar = 3, kBass = 4;
    const auto knFamily = [](const HeldSound& held) { return KnHeldFamily(held, kKn5000); };
    const auto gsFamily = [](const HeldSound& held) { return held.program < 0 ? -1 : (held.program & 127) / 8; };
    struct Case {
        const char* what;
        std::uint8_t model;
        std::function<bool(const HeldSound&)> isBass;
        std::function<void(int, int)> plant;
        const char* home;
    };
    const Case cases[] = {
        {"KN5000: the part's guitar on the bass track", kKn5000, [&](const HeldSound& h) { return knFamily(h) == kBass; },
         [&](int part, int slot) {
             const int guitar = FirstTrackOfFamily(part, kGuitar, knFamily);
             ASSERT_GE(guitar, 0) << "no guitar in part " << part;
             PlantSound(part, slot, SoundedNotes(StyleData, part, guitar).front().sound);
             // The composer record keeps the track's one sound, as the save writes it.
             const int place = slot % TracksPerChord, guitarPlace = guitar % TracksPerChord;
             ComposerParaTable.At(part, 24 + 8 * place) = ComposerParaTable.At(part, 24 + 8 * guitarPlace);
             ComposerParaTable.At(part, 25 + 8 * place) = ComposerParaTable.At(part, 25 + 8 * guitarPlace);
         },
         "guitar"},
        {"Solton MS 50: the part's guitar on the bass track", kSolton,
         [](const HeldSound& h) { return SoltonHeldFamily(h) == kBass; },
         [](int part, int slot) {
             const int guitar = FirstTrackOfFamily(part, kGuitar, SoltonHeldFamily);
             ASSERT_GE(guitar, 0) << "no guitar in part " << part;
             PlantSound(part, slot, SoundedNotes(StyleData, part, guitar).front().sound);
         },
         "guitar"},
        {"OAS: main A's bass track starts with a string sound", kOasModel,
         [](const HeldSound& h) {
             // A track keeps its sound as a place in the set's list (program column 1, bank MSB column 9).
             const std::size_t place = static_cast<std::size_t>(h.data2 * 128 + (h.program & 127));
             return place < SoundList.size() && WersiListColumn(SoundList[place], 9) < 126 &&
                    WersiListColumn(SoundList[place], 1) / 8 == kBass;
         },
         [](int part, int slot) {
             ASSERT_EQ(part, 0) << "the first part with a bass is no main A";
             // A program change holds the sound's key, the header its place in the set's list.
             const OasListSound strings = OasSoundOfGs(48);
             PlantSound(part, slot, {strings.program, strings.lsb, strings.msb});
             std::int32_t key = strings.program + 256 * strings.lsb + 65536 * strings.msb;
             const std::int32_t place = FindOasSoundIndex(key, OasMode);
             ASSERT_GE(place, 0);
             StyleHeaders(part, slot).Sound = static_cast<std::int16_t>(place & 127);
             StyleHeaders(part, slot).BankSelectMsb = static_cast<std::int16_t>(place / 128);
         },
         "ensemble"},
        {"SFF: a string sound saved at bank MSB 64", kYamahaModel, [](const HeldSound& h) { return HomeFamily(h) == kBass; },
         [](int part, int slot) { PlantSound(part, slot, {48, 64, 0}); }, "ensemble"},
        {"Roland E-86: the bass's replacement on the bass track", kRolandE86Model,
         [&](const HeldSound& h) { return gsFamily(h) == kBass; },
         [](int part, int slot) {
             ASSERT_EQ(slot % TracksPerChord, 1) << "a bass sound on an accompaniment track";
             HeldSound sound = SoundedNotes(StyleData, part, slot).front().sound;
             sound.program = GetRolandBassReplacement(static_cast<std::uint8_t>(sound.program));
             PlantSound(part, slot, sound);
         },
         "guitar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectAPlantedBassFound(c.model, c.isBass, c.plant, "", c.home);
    }
}

// The round trip trusts a refusal only where its message states a positive excess as numbers:
// the excess, or the amount needed and the limit, and where it says all three, the amount less
// the limit is the excess. The messages are the makers' texts in the user's language, filled
// as the saves fill them.
class RoadRefusals : public ::testing::Test, public RoadFixture {
protected:
    void SetUp() override {
        EnterRoads();
        StartProgram(kYamahaModel, nullptr);
    }
    void TearDown() override { LeaveRoads(); }
};

TEST_F(RoadRefusals, ARefusalCountsOnlyWithAPositiveExcessFromItsNumbers) {
    const std::string kn = MessageTexts[57] + "|";
    const std::string patternParts = MessageWith(240, {"21"});
    const auto line = [](std::initializer_list<std::string> values) { return "|" + MessageWith(241, values); };
    struct Case {
        const char* what;
        MakerId maker;
        std::string message;
        std::optional<RefusalKind> kind;   // none: no refusal of the maker
        bool trusted;
    };
    const Case cases[] = {
        {"KN blocks over the memory", MakerId::Technics, kn + MessageWith(kKnTextTooBig, {"190", "181", "9", "Main (20)"}),
         RefusalKind::TooBig, true},
        {"KN blocks at the memory's limit", MakerId::Technics, kn + MessageWith(kKnTextTooBig, {"181", "181", "0", "Main (20)"}),
         RefusalKind::TooBig, false},
        {"KN excess other than blocks less limit", MakerId::Technics,
         kn + MessageWith(kKnTextTooBig, {"190", "181", "4", "Main (20)"}), RefusalKind::TooBig, false},
        {"Roland file over its bytes", MakerId::Roland,
         MessageWith(kRolandTooBigText, {"131200", "127", "131073", "Main A", "Maj", "Bass"}), RefusalKind::TooBig, true},
        {"Roland file with a negative excess", MakerId::Roland,
         MessageWith(kRolandTooBigText, {"131000", "-73", "131073", "Main A", "Maj", "Bass"}), RefusalKind::TooBig, false},
        {"Roland file without numbers", MakerId::Roland,
         MessageWith(kRolandTooBigText, {"many", "some", "the file's", "Main A", "Maj", "Bass"}), RefusalKind::TooBig, false},
        {"Korg record over its bytes", MakerId::Korg, "Error in Create Pattern Structure|" + MessageWith(230, {"70000", "4465", "65535"}),
         RefusalKind::TooBig, true},
        {"Korg group over the bank's limit", MakerId::Korg, MessageWith(231, {"1", "4", "65600", "100", "65500"}),
         RefusalKind::TooBig, true},
        {"Korg group at the bank's limit", MakerId::Korg, MessageWith(231, {"1", "4", "65500", "0", "65500"}),
         RefusalKind::TooBig, false},
        {"Korg bar over the step count", MakerId::Korg, "Error in Create Pattern Structure|" + MessageWith(238, {"9/4", "1152", "132", "1020"}),
         RefusalKind::BarTooLongForSteps, true},
        {"WK2/3 file over its bytes", MakerId::Gem, MessageWith(kWk2RefusedText, {"WK2/3", "66000", "65000", "1000"}),
         RefusalKind::TooBig, true},
        {"WK2/3 file of no length", MakerId::Gem, MessageWith(kWk2RefusedText, {"WK2/3", "0", "65000", "-65000"}),
         RefusalKind::TooBig, false},
        {"Pegasus file over its bytes once cut", MakerId::Wersi,
         MessageWith(kWersiRefusedText, {"Pegasus", "50000", "32767", "one chord type", "33000", "233"}), RefusalKind::TooBig, true},
        {"Pegasus file whose cut image is not counted", MakerId::Wersi,
         MessageWith(kWersiRefusedText, {"Pegasus", "50000", "32767", "one chord type", "0", "-32767"}), RefusalKind::TooBig, false},
        {"pattern parts too long", MakerId::Solton,
         patternParts + line({"Arrangement A", "22", "1"}) + line({"Ending 1", "32", "11"}), RefusalKind::TooBig, true},
        {"pattern part within the bars of a file", MakerId::Solton,
         patternParts + line({"Arrangement A", "22", "1"}) + line({"Ending 1", "21", "0"}), RefusalKind::TooBig, false},
        {"pattern part without its bars", MakerId::Solton, patternParts + line({"Arrangement A", "", "1"}),
         RefusalKind::TooBig, false},
        {"pattern section over its bytes", MakerId::Solton, MessageWith(242, {"Arrangement A - Arrangement D", "79874", "65535"}),
         RefusalKind::TooBig, true},
        {"pattern section of no bytes", MakerId::Solton, MessageWith(242, {"Arrangement A", "0", "65535"}),
         RefusalKind::TooBig, false},
        {"another maker's refusal", MakerId::Gem, MessageWith(230, {"70000", "4465", "65535"}), std::nullopt, false},
        {"a build that failed without a size", MakerId::Solton, MessageWith(kFileNotBuiltText, {"Ketron X1/X4"}),
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.message);
        // The message box shows a "|" as a line break.
        std::string shown = c.message;
        for (std::size_t bar = shown.find('|'); bar != std::string::npos; bar = shown.find('|', bar)) shown.replace(bar, 1, "\r\n");
        const std::optional<Refusal> refusal = ReadRefusal(c.maker, shown);
        ASSERT_EQ(refusal.has_value(), c.kind.has_value());
        if (!refusal) continue;
        EXPECT_EQ(refusal->kind, *c.kind);
        EXPECT_EQ(RefusalFault(*refusal).empty(), c.trusted) << RefusalFault(*refusal);
    }
}

// Every model number: a model that is no destination skips; a maker that registers later
// joins with its models.
std::vector<int> EveryModel() {
    std::vector<int> models;
    for (int m = 0; m < 40; ++m) models.push_back(m);
    return models;
}

std::string ModelName(const ::testing::TestParamInfo<int>& info) { return "Model" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(Destinations, StyleRoads, ::testing::ValuesIn(EveryModel()), ModelName);

}  // namespace
}  // namespace qv
