// Load -> save -> load -> save on the styles of the shared test data: the reloaded style is
// the one first loaded, and the two saves are the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "convert/finishing.h"
#include "convert/format_detection.h"
#include "convert/maker_module.h"
#include "frame/model_names.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "common/error_log.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "common/text_helpers.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/note_reshape.h"
#include "sff_test_style.h"
#include "sff_test_support.h"

namespace qv {
namespace {

using sfftest::Bytes;
using sfftest::ReadAll;
using sfftest::YamahaFolder;

// One event of a loaded track as the comparison sees it: tick, kind and values. The track
// header's sound and controller values count as events at tick 0.
using Item = std::tuple<std::int32_t, int, int, int, int>;
enum Kind { kNote = 0, kProgram = 1, kController = 2, kOther = 3 };

struct Channel {
    std::int32_t partLength = 0;   // the longest track of the part: the section's length
    std::vector<Item> items;
    std::string rules;   // the channel's CASM record, written out
};
// (part, channel) -> what it holds, for channels that hold events.
using Snapshot = std::map<std::pair<int, int>, Channel>;

// The header values a track starts with, as (controller number, field); -1 is unset.
struct HeaderController {
    int number;
    std::int16_t TrackHeader::*field;
};
constexpr HeaderController kHeaderControllers[] = {
    {7, &TrackHeader::Volume},    {11, &TrackHeader::Expression}, {10, &TrackHeader::Pan},
    {71, &TrackHeader::Resonance}, {74, &TrackHeader::Brightness}, {91, &TrackHeader::Reverb},
    {93, &TrackHeader::Chorus},   {94, &TrackHeader::ModelParam1},
};

std::string RulesText(const CasmRecord& r) {
    std::ostringstream out;
    out << "name '" << r.ChannelName << "' dest " << int(r.DestChannel) << " b18 " << int(r.CtabByte18) << " key "
        << r.KeyMute << " chord " << r.ChordMuteHigh << "/" << r.ChordMuteLow << " root " << int(r.SourceRoot)
        << " chord type " << int(r.SourceChord) << " NTR " << int(r.NTR) << " NTT " << int(r.NTT) << " high key "
        << int(r.HighKey) << " limits " << int(r.NoteLowLimit) << "-" << int(r.NoteHighLimit) << " RTR "
        << int(r.RTR) << " b34 " << int(r.CtabByte34);
    return out.str();
}

Snapshot TakeSnapshot() {
    Snapshot snapshot;
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (int c = 0; c < 16; ++c) {
            if (!StyleHeaders.Contains(part, c)) continue;
            const TrackHeader& h = StyleHeaders(part, c);
            if (h.EventCount <= 1) continue;
            Channel& channel = snapshot[{part, c}];
            for (int t = 0; t < 16; ++t)
                channel.partLength = std::max(channel.partLength, StyleHeaders(part, t).LengthTicks);
            if (h.Sound != -1) channel.items.emplace_back(0, kProgram, h.Sound, h.BankSelectMsb, h.BankSelectLsb);
            for (const HeaderController& hc : kHeaderControllers)
                if (h.*hc.field != -1) channel.items.emplace_back(0, kController, hc.number, h.*hc.field, 0);
            for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                // Notes the overlap repair switched off are no part of the style.
                if (e.Status == kDisabledNoteStatus) continue;
                switch (e.Status >> 4) {
                    case 0x9: channel.items.emplace_back(e.Time, kNote, e.Data1, e.Data2, NoteLength(e)); break;
                    case 0xC: channel.items.emplace_back(e.Time, kProgram, e.Data1, e.Data2, e.LengthLow); break;
                    case 0xB: channel.items.emplace_back(e.Time, kController, e.Data1, e.Data2, 0); break;
                    default: channel.items.emplace_back(e.Time, kOther, e.Status, e.Data1, e.Data2); break;
                }
            }
            // The header and a program change or controller at tick 0 say the same thing:
            // the track starts with the last of them.
            std::vector<Item> items;
            for (auto it = channel.items.rbegin(); it != channel.items.rend(); ++it) {
                const bool setting = std::get<0>(*it) == 0 && (std::get<1>(*it) == kProgram || std::get<1>(*it) == kController);
                const bool later = setting && std::any_of(items.begin(), items.end(), [&](const Item& o) {
                    return std::get<0>(o) == 0 && std::get<1>(o) == std::get<1>(*it) &&
                           (std::get<1>(o) == kProgram || std::get<2>(o) == std::get<2>(*it));
                });
                if (!later) items.push_back(*it);
            }
            std::sort(items.begin(), items.end());
            channel.items = std::move(items);
            if (const CasmRecord* r = CasmRecordAt(part, c)) channel.rules = RulesText(*r);
        }
    }
    return snapshot;
}

std::string ItemText(const Item& item) {
    const char* kinds[] = {"note", "program", "controller", "other"};
    std::ostringstream out;
    out << "tick " << std::get<0>(item) << " " << kinds[std::get<1>(item)] << " " << std::get<2>(item) << " "
        << std::get<3>(item) << " " << std::get<4>(item);
    return out.str();
}

// Loads the image as the destination style with the device's sound list.
bool Load(const Bytes& image, const std::string& name, const std::string& device) {
    sfftest::ResetSffReaderWorld();
    InitModelNames();
    SffDeviceModel = device;
    const Bytes list = ReadAll(std::filesystem::path(QV_TEST_SOURCE_DIR).parent_path() / "data" / "init_ya" /
                               RomSoundListFileName(device));
    if (list.empty() || !ParseYamahaRomSoundList(list)) return false;
    SourceModel = DestinationModel = kSffModel;
    sfftest::LoadImage(image);
    CurrentFileName = name;
    return LoadSffFromFileBuffer(name) == kTrue;
}

Bytes Save() {
    const std::int32_t n = WriteSffFile();
    return Bytes(SaveBuffer.begin(), SaveBuffer.begin() + n);
}

// The reload of a first save holds the style of the first load: the same channels, notes,
// track settings (a value that was not set stays unset), events and channel rules. What the
// file format forces is listed here by name, and nothing else may differ:
//  - ProperCaseName: the style name is written as the file's sequence name in proper case
//    ("_" a blank, an all-capital name in small letters after each word's first), so a name
//    taken from a file name comes back in that case.
void ExpectSameStyle(const Snapshot& first, const Snapshot& again) {
    EXPECT_EQ(first.size(), again.size());
    for (const auto& [key, channel] : first) {
        SCOPED_TRACE("part " + std::to_string(key.first) + " channel " + std::to_string(key.second));
        const auto found = again.find(key);
        if (found == again.end()) {
            ADD_FAILURE() << "the channel is gone";
            continue;
        }
        EXPECT_EQ(channel.rules, found->second.rules);
        std::vector<Item> kept = found->second.items;
        std::vector<Item> extra;
        std::set_difference(kept.begin(), kept.end(), channel.items.begin(), channel.items.end(),
                            std::back_inserter(extra));
        for (const Item& item : extra) ADD_FAILURE() << "gained: " << ItemText(item);
        std::vector<Item> lost;
        std::set_difference(channel.items.begin(), channel.items.end(), kept.begin(), kept.end(),
                            std::back_inserter(lost));
        for (const Item& item : lost) ADD_FAILURE() << "lost: " << ItemText(item);
    }
}

// The bytes behind the CASM chunk (behind the last track when there is none): the chunks
// of a style file that the program does not read.
Bytes BehindCasm(const Bytes& file) {
    auto u32 = [&](std::size_t at) {
        return at + 4 <= file.size() ? (std::size_t{file[at]} << 24) | (std::size_t{file[at + 1]} << 16) |
                                           (std::size_t{file[at + 2]} << 8) | file[at + 3]
                                     : file.size();
    };
    std::size_t at = 8 + u32(4);
    while (at + 8 <= file.size() && std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at) + 4) == "MTrk")
        at += 8 + u32(at + 4);
    if (at + 8 <= file.size() && std::string(file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at) + 4) == "CASM")
        at += 8 + u32(at + 4);
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(std::min(at, file.size())), file.end());
}

class SffRoundTrip : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(YamahaFolder())) GTEST_SKIP() << "no test data at " << YamahaFolder();
    }
};

TEST_P(SffRoundTrip, EveryStyleSavesTwiceToTheSameBytesAndKeepsWhatItHeld) {
    const std::string device = GetParam();
    int styles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(YamahaFolder())) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const Bytes original = ReadAll(entry.path());
        sfftest::ResetSffReaderWorld();
        InitModelNames();
        SourceModel = DestinationModel = kSffModel;
        Bytes head(1024, 0);
        std::copy_n(original.begin(), std::min<std::size_t>(original.size(), 1024), head.begin());
        if (DetectFileFormat(head) != kSffModel) continue;
        ++styles;
        ASSERT_TRUE(Load(original, path, device));
        const Snapshot first = TakeSnapshot();
        const std::string name = StyleName;
        const std::int16_t tempo = DestinationTempo;
        const Bytes saved = Save();
        // One-touch settings, music database and whatever else follows the CASM chunk.
        EXPECT_TRUE(BehindCasm(saved) == BehindCasm(original)) << "the chunks behind the CASM chunk are not kept";
        ASSERT_TRUE(Load(saved, path, device));
        // The file's sequence name is the style name in proper case (the writer's name rule).
        EXPECT_EQ(TrimBlanks(StyleName), TrimBlanks(ProperCaseName(name)));
        EXPECT_EQ(DestinationTempo, tempo);
        ExpectSameStyle(first, TakeSnapshot());
        const Bytes savedAgain = Save();
        const auto differs = std::mismatch(saved.begin(), saved.end(), savedAgain.begin(), savedAgain.end());
        EXPECT_TRUE(saved == savedAgain) << "the second save differs at byte " << (differs.first - saved.begin())
                                         << " of " << saved.size() << " / " << savedAgain.size();
    }
    EXPECT_GT(styles, 0);
}

// The notes (time in the section, key) that the file plays on each channel of each part's
// section, as the MIDI reader gave them. The channels that play a MegaVoice (bank 8) go to
// megaVoiceChannels.
std::map<std::pair<int, int>, std::vector<std::pair<std::int32_t, int>>> FileNotes(
    std::set<std::pair<int, int>>& megaVoiceChannels) {
    std::map<std::pair<int, int>, std::vector<std::pair<std::int32_t, int>>> notes;
    auto isMarker = [](const MidiMetaEvent& m) {
        return m.Text.size() >= 2 && std::uint8_t(m.Text[0]) == 0xFF && std::uint8_t(m.Text[1]) == 0x06;
    };
    for (int part = 0; part < DestinationPartCount; ++part) {
        const std::string name = SffPartSearchName(static_cast<std::uint8_t>(part), DestHas4Variations);
        std::int32_t start = -1, end = 0;
        for (std::size_t i = 0; i + 1 < MidiMetaEvents.size(); ++i) {
            std::string upper = MidiMetaEvents[i].Text;
            for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (!isMarker(MidiMetaEvents[i]) || upper.find(name) == std::string::npos) continue;
            start = MidiMetaEvents[i].Time;
            end = kEndMarkerTime;
            for (std::size_t j = i + 1; j < MidiMetaEvents.size(); ++j) {
                const MidiMetaEvent& m = MidiMetaEvents[j];
                if (isMarker(m) || (m.Text.size() >= 2 && std::uint8_t(m.Text[1]) == 0x2F)) {
                    end = m.Time;
                    break;
                }
            }
        }
        if (start < 0) continue;
        std::array<bool, 16> megaVoice{};
        for (const MidiEvent& e : ParsedTrackEvents) {
            if (e.Status == kEndMarkerStatus || e.Time >= end) break;
            if ((e.Status >> 4) == 0xC && e.Data2 == 8) megaVoice[e.Status & 15] = true;
        }
        for (const MidiEvent& e : ParsedTrackEvents) {
            if (e.Status == kEndMarkerStatus || e.Time >= end) break;
            if (e.Time >= start && (e.Status >> 4) == 0x9) {
                notes[{part, e.Status & 15}].emplace_back(e.Time - start, e.Data1);
                if (megaVoice[e.Status & 15]) megaVoiceChannels.insert({part, e.Status & 15});
            }
        }
    }
    return notes;
}

TEST_P(SffRoundTrip, TheLoadKeepsEveryNoteTheFilePlaysOrSaysWhyNot) {
    const std::string device = GetParam();
    const sfftest::PrivateErrorLog errors;
    for (const auto& entry : std::filesystem::directory_iterator(YamahaFolder())) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const Bytes original = ReadAll(entry.path());
        sfftest::ResetSffReaderWorld();
        InitModelNames();
        SourceModel = DestinationModel = kSffModel;
        Bytes head(1024, 0);
        std::copy_n(original.begin(), std::min<std::size_t>(original.size(), 1024), head.begin());
        if (DetectFileFormat(head) != kSffModel) continue;
        errors.Clear();
        ASSERT_TRUE(Load(original, path, device));
        const std::string log = errors.Read();
        std::set<std::pair<int, int>> megaVoiceChannels;
        for (const auto& [key, notes] : FileNotes(megaVoiceChannels)) {
            const auto [part, channel] = key;
            SCOPED_TRACE("part " + std::to_string(part) + " channel " + std::to_string(channel + 1));
            std::vector<std::pair<std::int32_t, int>> loaded;
            const TrackHeader& h = StyleHeaders(part, channel);
            for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                // A note the overlap repair switched off is a repeated key; one switched off
                // for starting behind the track's end is lost.
                if ((e.Status >> 4) == 0x9 || (e.Status == kDisabledNoteStatus && e.Time < h.LengthTicks))
                    loaded.emplace_back(e.Time, e.Data1);
            }
            // Notes the load leaves out on purpose are named in the log with their part and
            // channel.
            const std::string named = ": " + TrimBlanks(GetPartName(33, static_cast<std::uint8_t>(part))) + ", channel " +
                                      std::to_string(channel + 1) + " (";
            if (log.find(named) != std::string::npos) continue;
            EXPECT_FALSE(loaded.empty()) << "the channel is gone without a word in the log";
            if (device != "TYROS" && megaVoiceChannels.count(key) != 0) {
                // A device without MegaVoices plays such a channel with other sounds on other
                // keys: what is compared is that no note is gone unnamed (a key repeated
                // within 6 ticks counts once).
                int played = 0;
                for (std::size_t i = 0; i < notes.size(); ++i)
                    played += std::none_of(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(i), [&](const auto& o) {
                        return o.second == notes[i].second && o.first > notes[i].first - 7;
                    });
                EXPECT_GE(static_cast<int>(loaded.size()), played) << "MegaVoice notes are gone without a word in the log";
                continue;
            }
            int missing = 0;
            std::string first;
            for (const auto& [time, note] : notes) {
                // A key repeated within 6 ticks is joined with the one before it.
                const bool kept = std::any_of(loaded.begin(), loaded.end(), [t = time, k = note](const auto& l) {
                    return l.second == k && l.first <= t && l.first > t - 7;
                });
                if (!kept && missing++ == 0) first = std::to_string(time) + " key " + std::to_string(note);
            }
            EXPECT_EQ(missing, 0) << "first missing note at " << first << " of " << notes.size();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, SffRoundTrip, ::testing::Values("PSR-9000", "TYROS"),
                         [](const auto& info) { return std::string(info.param) == "TYROS" ? "Tyros" : "Psr9000"; });

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using sfftest::CtabFields;
using sfftest::SffTrack;

constexpr int kBar = 768;

CtabFields Rules(int channel, const std::string& name = "Chan") {
    CtabFields f;
    f.sourceChannel = channel;
    f.destChannel = channel;
    f.name = name;
    return f;
}

// The events of a loaded track but its end marker: (time, status, data1, data2).
std::vector<std::array<int, 4>> TrackEvents(int part, int slot) {
    std::vector<std::array<int, 4>> events;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        events.push_back({e.Time, e.Status, e.Data1, e.Data2});
    }
    return events;
}

// Loads, saves, loads the save and saves again: the two saves must be the same bytes.
Bytes SaveTwice(const Bytes& file, const std::string& device) {
    EXPECT_TRUE(Load(file, "FIXTURE.STY", device));
    const Bytes saved = Save();
    EXPECT_TRUE(Load(saved, "FIXTURE.STY", device));
    EXPECT_TRUE(Save() == saved) << "the second save differs";
    return saved;
}

TEST(SffKeepsEvents, SettingsLaterInASectionStayWhereTheyStand) {
    SffTrack t;
    t.Head("Keep");
    t.Program(0, 5, 48, 0, 0);
    t.Controller(0, 5, 10, 100);
    t.Marker(kBar, "Main A");
    t.Note(kBar, 5, 60, 90, 48);
    t.Controller(kBar + 94, 5, 10, 30);
    t.Program(kBar + 200, 5, 50, 0, 0);
    t.Note(kBar + 384, 5, 62, 90, 48);
    t.Marker(2 * kBar, "Main B");
    t.Controller(2 * kBar, 5, 10, 64);   // at the section start: the part's starting pan
    t.Note(2 * kBar, 5, 64, 90, 48);
    const Bytes file = sfftest::SffFile(t, 3 * kBar, sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Rules(5))})}));
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(Load(cycle == 0 ? file : Save(), "KEEP.STY", "TYROS"));
        EXPECT_EQ(StyleHeaders(0, 5).Pan, 100) << "Main A starts at the set-up pan";
        EXPECT_EQ(StyleHeaders(0, 5).Sound, 48);
        EXPECT_EQ(StyleHeaders(1, 5).Pan, 64);
        EXPECT_EQ(TrackEvents(0, 5), (std::vector<std::array<int, 4>>{
                                         {0, 0x95, 60, 90}, {94, 0xB5, 10, 30}, {200, 0xC5, 50, 0}, {384, 0x95, 62, 90}}));
    }
    SaveTwice(file, "TYROS");
}

TEST(SffKeepsEvents, AFirstSaveKeepsValuesThatWereNotSetUnset) {
    // Main A sets an expression and a pan of its own at its start, Main B neither.
    SffTrack t;
    t.Head("Unset");
    t.Program(0, 10, 33, 0, 0);
    t.Marker(kBar, "Main A");
    t.Controller(kBar, 10, 11, 96);
    t.Controller(kBar, 10, 10, 20);
    t.Note(kBar, 10, 40, 90, 48);
    t.Marker(2 * kBar, "Main B");
    t.Note(2 * kBar, 10, 41, 90, 48);
    const Bytes file = sfftest::SffFile(t, 3 * kBar, sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Rules(10))})}));
    ASSERT_TRUE(Load(file, "UNSET.STY", "TYROS"));
    const Bytes saved = Save();
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        if (load == 1) {
            ASSERT_TRUE(Load(saved, "UNSET.STY", "TYROS"));
        }
        EXPECT_EQ(StyleHeaders(0, 10).Expression, 96);
        EXPECT_EQ(StyleHeaders(0, 10).Pan, 20);
        EXPECT_EQ(StyleHeaders(1, 10).Expression, -1) << "no expression of its own";
        EXPECT_EQ(StyleHeaders(1, 10).Pan, -1);
        EXPECT_EQ(sfftest::StyleTrackNotes(1, 10).size(), 1u);
    }
}

TEST(SffKeepsEvents, BankSelectsDoNotPileUp) {
    SffTrack t;
    t.Head("Banks");
    t.Program(0, 10, 33, 0, 112);
    t.Marker(kBar, "Main A");
    t.Note(kBar, 10, 40, 90, 48);
    t.Program(kBar + 96, 10, 34, 0, 113);
    t.Controller(kBar + 300, 10, 0, 8);   // a bank select no program change follows
    t.Note(kBar + 384, 10, 41, 90, 48);
    const Bytes file = sfftest::SffFile(t, 2 * kBar, sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Rules(10))})}));
    const Bytes saved = SaveTwice(file, "TYROS");
    EXPECT_EQ(TrackEvents(0, 10), (std::vector<std::array<int, 4>>{
                                      {0, 0x9A, 40, 90}, {96, 0xCA, 34, 0}, {300, 0xBA, 0, 8}, {384, 0x9A, 41, 90}}));
    // One bank select pair per program change: the set-up's and the one at tick 96.
    const Bytes msb = {0xBA, 0x00, 0x00};
    int count = 0;
    for (auto it = std::search(saved.begin(), saved.end(), msb.begin(), msb.end()); it != saved.end();
         it = std::search(it + 1, saved.end(), msb.begin(), msb.end()))
        ++count;
    EXPECT_EQ(count, 2);
}

TEST(SffKeepsEvents, ABankSelectWithoutAProgramChangeSelectsNoSound) {
    // Main B starts with a bank select of its own; only where a program change follows does
    // the sound change. The set-up selects a drum kit (rhythm channel 10) and a bank-112
    // strings sound (channel 13).
    struct Case {
        const char* what;
        int channel;
        bool programFollows;
        int sound, msb, lsb;   // Main B's sound after the load
    };
    const Case cases[] = {
        {"rhythm, bank 0 alone", 9, false, 0, 127, 0},
        {"rhythm, bank 0 and a kit", 9, true, 25, 127, 0},
        {"strings, bank 8 alone", 12, false, 48, 0, 112},
        {"strings, bank 8 and a program", 12, true, 50, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SffTrack t;
        t.Head("Bank");
        t.Program(0, c.channel, c.channel == 9 ? 0 : 48, c.channel == 9 ? 127 : 0, c.channel == 9 ? 0 : 112);
        t.Marker(kBar, "Main A");
        t.Note(kBar, c.channel, 60, 90, 48);
        t.Marker(2 * kBar, "Main B");
        const int bank = c.channel == 9 ? 0 : 8;
        if (c.programFollows) {
            t.Program(2 * kBar, c.channel, c.channel == 9 ? 25 : 50, bank, 0);
        } else {
            t.Controller(2 * kBar, c.channel, 0, bank);
            t.Controller(2 * kBar, c.channel, 32, 0);
        }
        t.Note(2 * kBar, c.channel, 62, 90, 48);
        CtabFields rules = Rules(c.channel);
        rules.destChannel = c.channel == 9 ? 9 : 13;
        const Bytes file = sfftest::SffFile(t, 3 * kBar, sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(rules)})}));
        for (int load = 0; load < 2; ++load) {
            SCOPED_TRACE(load == 0 ? "first load" : "after a save");
            if (load == 0) ASSERT_TRUE(Load(file, "BANK.STY", "TYROS"));
            else SaveTwice(file, "TYROS");
            const TrackHeader& h = StyleHeaders(1, c.channel);
            EXPECT_EQ(h.Sound, c.sound);
            EXPECT_EQ(h.BankSelectMsb, c.msb);
            EXPECT_EQ(h.BankSelectLsb, c.lsb);
        }
    }
}

TEST(SffKeepsEvents, ARhythmChannelKeepsTheVoiceOfANormalBank) {
    // Some styles play a piano or a harp on a rhythm channel: bank MSB 0 with a bank LSB of
    // a keyboard voice. Only a bank of 0 and 0 reads as the channel's drum kit.
    struct Case {
        const char* what;
        int channel, program, msb, lsb;
        int sound, soundMsb, soundLsb;   // the sound after the load and after two saves
    };
    const Case cases[] = {
        {"piano on rhythm 1", 8, 0, 0, 113, 0, 0, 113},
        {"harp on rhythm 2", 9, 46, 0, 112, 46, 0, 112},
        {"bank 0 and 0 is a kit", 9, 25, 0, 0, 25, 127, 0},
        {"a kit", 8, 0, 127, 0, 0, 127, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SffTrack t;
        t.Head("Voice");
        t.Program(0, c.channel, c.program, c.msb, c.lsb);
        t.Marker(kBar, "Main A");
        t.Note(kBar, c.channel, 72, 90, 48);
        t.Note(kBar + 192, c.channel, 76, 90, 48);
        const Bytes file = sfftest::SffFile(t, 2 * kBar, sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Rules(c.channel))})}));
        for (int load = 0; load < 2; ++load) {
            SCOPED_TRACE(load == 0 ? "first load" : "after two saves");
            if (load == 0) ASSERT_TRUE(Load(file, "VOICE.STY", "TYROS"));
            else SaveTwice(file, "TYROS");
            const TrackHeader& h = StyleHeaders(0, c.channel);
            EXPECT_EQ(h.Sound, c.sound);
            EXPECT_EQ(h.BankSelectMsb, c.soundMsb);
            EXPECT_EQ(h.BankSelectLsb, c.soundLsb);
            EXPECT_EQ(sfftest::StyleTrackNotes(0, c.channel).size(), 2u);
        }
    }
}

TEST(SffKeepsEvents, NewerChannelRulesAreWrittenInRangeAndKeptInCnttOrCtb2) {
    SffTrack t;
    t.Head("Rules");
    t.Program(0, 11, 24, 0, 0);
    t.Program(0, 12, 0, 0, 0);
    t.Program(0, 13, 0, 0, 0);
    t.Marker(kBar, "Main A");
    t.Note(kBar, 11, 60, 90, 48);
    t.Note(kBar, 12, 64, 90, 48);
    t.Note(kBar, 13, 67, 90, 48);
    CtabFields bassOn = Rules(11, "Guitar");
    bassOn.ntt = 129;   // melody with the bass flag
    bassOn.ntr = 2;     // the guitar rule
    CtabFields dorian = Rules(12, "Pad");
    dorian.ntt = 10;
    CtabFields fixed = Rules(13, "Fixed");
    fixed.ntr = 1;
    fixed.ntt = 2;
    const Bytes file = sfftest::SffFile(
        t, 2 * kBar,
        sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctb2(bassOn), sfftest::Ctb2(dorian), sfftest::Ctb2(fixed)})}));
    const Bytes saved = SaveTwice(file, "PSR-9000");
    EXPECT_EQ(CasmRecordAt(0, 11)->NTT, 129);
    EXPECT_EQ(CasmRecordAt(0, 11)->NTR, 2) << "the guitar rule comes back";
    EXPECT_EQ(CasmRecordAt(0, 12)->NTT, 10);
    EXPECT_EQ(CasmRecordAt(0, 13)->NTR, 1);
    EXPECT_EQ(CasmRecordAt(0, 13)->NTT, 2);
    // The rules the Ctab chunk holds go there, bytes 28 (NTR) and 29 (NTT) in its ranges
    // and the newer tables in Cntt; the guitar rule goes to a Ctb2 chunk.
    const std::string text(saved.begin(), saved.end());
    for (const auto& [name, tag, ntr, ntt] : {std::tuple<std::string, std::string, int, int>{"Guitar  ", "Ctb2", 2, 129},
                                              {"Pad     ", "Ctab", 0, 4},
                                              {"Fixed   ", "Ctab", 1, 2}}) {
        SCOPED_TRACE(name);
        const std::size_t at = text.find(name);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(text.substr(at - 9, 4), tag);
        const std::size_t rules = tag == "Ctb2" ? 36 : 28;
        EXPECT_EQ(saved[at - 9 + rules], ntr);
        EXPECT_EQ(saved[at - 9 + rules + 1], ntt);
    }
    EXPECT_NE(text.find(std::string("Cntt\0\0\0\x02\x0B\x81", 10)), std::string::npos);
    EXPECT_NE(text.find(std::string("Cntt\0\0\0\x02\x0C\x0A", 10)), std::string::npos);
}

TEST(SffConvertedStyle, CarriesNothingKeptFromTheFileReadBefore) {
    // A style with a set-up system-exclusive message and a one-touch-setting block behind
    // its CASM chunk: a save of the loaded style keeps both.
    SffTrack t;
    t.Head("Kept");
    const Bytes sysex = {0xF0, 0x06, 0x43, 0x10, 0x4C, 0x00, 0x7E, 0xF7};
    t.Raw(96, sysex);
    t.Program(0, 10, 33, 0, 0);
    t.Marker(kBar, "Main A");
    t.Note(kBar, 10, 40, 90, 48);
    const std::string ots = "OTSc";
    Bytes trailer(ots.begin(), ots.end());
    for (const std::uint8_t b : {0, 0, 0, 4, 1, 2, 3, 4}) trailer.push_back(b);
    const Bytes file = sfftest::SffFile(t, 2 * kBar, sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Rules(10))})}),
                                        trailer);
    auto holds = [](const Bytes& image, const Bytes& bytes) {
        return std::search(image.begin(), image.end(), bytes.begin(), bytes.end()) != image.end();
    };
    ASSERT_TRUE(Load(file, "KEPT.STY", "TYROS"));
    Bytes saved = Save();
    EXPECT_TRUE(holds(saved, trailer));
    EXPECT_TRUE(holds(saved, Bytes(sysex.begin() + 2, sysex.end())));

    // The same style in memory as the result of a conversion: neither comes with it.
    RegisterYamahaModule();
    FinishContext context;
    context.destinationModel = kSffModel;
    context.sourceModel = 6;
    std::string why;
    ASSERT_TRUE(RunFinishingSteps(context, why)) << why;
    ResetMakerRegistry();
    saved = Save();
    EXPECT_FALSE(holds(saved, Bytes(ots.begin(), ots.end())));
    EXPECT_FALSE(holds(saved, Bytes(sysex.begin() + 2, sysex.end())));
}

TEST(SffKeepsEvents, ANoteJustBeforeAMarkerStaysInItsSection) {
    // 1920 ticks a quarter: the note at 15352 and the Main B marker at 15360 both scale to
    // tick 1536.
    SffTrack t;
    const int bar = 7680;
    t.Head("Scale");
    t.Program(0, 10, 33, 0, 0);
    t.Marker(bar, "Main A");
    t.Note(bar, 10, 40, 90, 480);
    t.Note(2 * bar - 8, 10, 41, 90, 6);
    t.Marker(2 * bar, "Main B");
    t.Note(2 * bar, 10, 42, 90, 480);
    Bytes file = sfftest::MidiHead(1, 1920);
    sfftest::Append(file, t.Chunk(3 * bar));
    sfftest::Append(file, sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Rules(10))})}));
    ASSERT_TRUE(Load(file, "SCALE.STY", "TYROS"));
    const auto mainA = sfftest::StyleTrackNotes(0, 10);
    ASSERT_EQ(mainA.size(), 2u);
    EXPECT_EQ(mainA[1][0], kBar - 1);
    EXPECT_EQ(mainA[1][1], 41);
    ASSERT_EQ(sfftest::StyleTrackNotes(1, 10).size(), 1u);
}

TEST(SffKeepsEvents, ANoteJustBeforeTheEndOfTrackStaysInTheLastSection) {
    // 1920 ticks a quarter; the track ends 4 ticks before Main B's bar is full, and the
    // last note starts 4 ticks before that: both scale to tick 2304, Main B's end.
    SffTrack t;
    const int bar = 7680;
    t.Head("End");
    t.Program(0, 10, 33, 0, 0);
    t.Marker(bar, "Main A");
    t.Note(bar, 10, 40, 90, 480);
    t.Marker(2 * bar, "Main B");
    t.Note(2 * bar, 10, 42, 90, 480);
    t.Note(3 * bar - 8, 10, 43, 90, 4);
    Bytes file = sfftest::MidiHead(1, 1920);
    sfftest::Append(file, t.Chunk(3 * bar - 4));
    sfftest::Append(file, sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Rules(10))})}));
    const Bytes saved = SaveTwice(file, "TYROS");
    ASSERT_TRUE(Load(file, "END.STY", "TYROS"));
    const auto mainB = sfftest::StyleTrackNotes(1, 10);
    ASSERT_EQ(mainB.size(), 2u);
    EXPECT_EQ(mainB[1][0], kBar - 1);
    EXPECT_EQ(mainB[1][1], 43);
    EXPECT_EQ(StyleHeaders(1, 10).LengthTicks, kBar);
}

TEST(SffKeepsEvents, SettingsOnTheTickOfTheEndOfTrackStayInTheLastSection) {
    // The last section resets its pitch bend and expression on the End of Track's own tick
    // (in the file, before the End of Track): at 192 ticks a quarter and at 1920.
    for (const int division : {192, 1920}) {
        SCOPED_TRACE(division);
        const int bar = 4 * division;
        SffTrack t;
        t.Head("Reset");
        t.Program(0, 12, 48, 0, 0);
        t.Marker(bar, "Main A");
        t.Note(bar, 12, 60, 90, division);
        t.Marker(2 * bar, "Fill In BA");
        t.Note(2 * bar, 12, 62, 90, division);
        t.Raw(2 * bar + division, {0xEC, 0x00, 0x50});
        t.Raw(3 * bar, {0xEC, 0x00, 0x40});
        t.Controller(3 * bar, 12, 11, 127);
        t.Controller(3 * bar, 12, 1, 0);
        Bytes file = sfftest::MidiHead(1, division);
        sfftest::Append(file, t.Chunk(3 * bar));
        sfftest::Append(file, sfftest::Casm({sfftest::Cseg("Main A,Fill In BA", {sfftest::Ctab(Rules(12))})}));
        for (const char* device : {"TYROS", "PSR-9000"}) {
            SCOPED_TRACE(device);
            ASSERT_TRUE(Load(file, "RESET.STY", device));
            const int fill = DestHas4Variations ? 11 : 6;
            ASSERT_EQ(StyleHeaders(fill, 12).LengthTicks, kBar);
            const std::vector<std::array<int, 4>> expected = {
                {0, 0x9C, 62, 90}, {192, 0xEC, 0, 0x50}, {kBar - 1, 0xEC, 0, 0x40}, {kBar - 1, 0xBC, 11, 127}, {kBar - 1, 0xBC, 1, 0}};
            EXPECT_EQ(TrackEvents(fill, 12), expected);
            SaveTwice(file, device);
            EXPECT_EQ(TrackEvents(fill, 12), expected);
        }
    }
}

TEST(SffKeepsEvents, ANoteOnTheFirstTickOfAStyleWithoutSetUpBarBelongsToItsPartOnly) {
    // Main A starts at tick 0, so its first note lies in the set-up area as well: it is
    // Main A's, not a note of every part.
    for (const bool noteFirst : {false, true}) {
        SCOPED_TRACE(noteFirst ? "the note ahead of every marker" : "the note behind the Main A marker");
        SffTrack t;
        if (noteFirst) t.Note(0, 10, 40, 90, 96);
        t.Head("NoSetUp");
        t.Program(0, 10, 33, 0, 0);
        t.Marker(0, "Main A");
        if (!noteFirst) t.Note(0, 10, 40, 90, 96);
        t.Note(384, 10, 41, 90, 96);
        t.Marker(kBar, "Main B");
        t.Note(kBar + 192, 10, 45, 90, 96);
        const Bytes file = sfftest::SffFile(t, 2 * kBar, sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Rules(10))})}));
        ASSERT_TRUE(Load(file, "NOSETUP.STY", "TYROS"));
        // (Times and keys: the MIDI reader ends a note still open at a marker, so the note
        // ahead of every marker keeps no length of its own.)
        auto starts = [](int part) {
            std::vector<std::pair<int, int>> notes;
            for (const auto& n : sfftest::StyleTrackNotes(part, 10)) notes.emplace_back(n[0], n[1]);
            return notes;
        };
        EXPECT_EQ(starts(0), (std::vector<std::pair<int, int>>{{0, 40}, {384, 41}}));
        EXPECT_EQ(starts(1), (std::vector<std::pair<int, int>>{{192, 45}}));
        EXPECT_EQ(StyleHeaders(1, 10).Sound, 33) << "the set-up's sound still serves every part";
    }
}

TEST(SffKeepsEvents, AMegaVoiceTrackWithoutAFreeChannelKeepsItsNotes) {
    SffTrack t;
    t.Head("Mega");
    std::vector<Bytes> rules;
    for (int c = 8; c <= 15; ++c) {
        t.Program(0, c, c == 11 ? 1 : 33 + c, c == 11 ? 8 : 0, 0);   // channel 11: a MegaVoice guitar
        rules.push_back(sfftest::Ctab(Rules(c)));
    }
    t.Marker(kBar, "Main A");
    for (int c = 8; c <= 15; ++c) t.Note(kBar, c, 60, 90, 48);
    t.Note(kBar + 96, 11, 100, 64, 48);   // guitar noise: an effect sound no other track plays
    const Bytes file = sfftest::SffFile(t, 2 * kBar, sfftest::Casm({sfftest::Cseg("Main A", rules)}));
    ASSERT_TRUE(Load(file, "MEGA.STY", "PSR-9000"));
    EXPECT_EQ(sfftest::StyleTrackNotes(0, 11).size(), 2u);
    EXPECT_NE(StyleHeaders(0, 11).BankSelectMsb, 8) << "a replacement sound";
    EXPECT_EQ(CasmRecordAt(0, 11)->DestChannel, 11) << "every other channel is taken";
}

TEST(SffKeepsEvents, AMegaVoiceTrackThatKeepsNoNoteIsNoTrack) {
    // Main B plays only the bass's fret noises (keys above 95), which a device without
    // MegaVoices has no sound for, and a modulation at its start; Main A plays bass notes.
    SffTrack t;
    t.Head("Noise");
    t.Program(0, 10, 16, 8, 0);   // a MegaVoice bass
    t.Controller(0, 10, 1, 40);
    t.Marker(kBar, "Main A");
    t.Note(kBar, 10, 40, 70, 48);
    t.Note(kBar + 192, 10, 108, 70, 48);   // a noise among Main A's bass notes
    t.Marker(2 * kBar, "Main B");
    t.Note(2 * kBar, 10, 100, 70, 48);
    t.Note(2 * kBar + 96, 10, 101, 70, 48);
    const Bytes file = sfftest::SffFile(t, 3 * kBar, sfftest::Casm({sfftest::Cseg("Main A,Main B", {sfftest::Ctab(Rules(10))})}));
    const sfftest::PrivateErrorLog errors;
    ASSERT_TRUE(Load(file, "NOISE.STY", "PSR-9000"));
    EXPECT_EQ(sfftest::StyleTrackNotes(0, 10).size(), 1u);
    // Main A's bass stays a bass on its channel: the noise alone is left out, and named.
    EXPECT_NE(StyleHeaders(0, 10).Sound, 120);
    EXPECT_EQ(CasmRecordAt(0, 10)->DestChannel, 10);
    const auto channel11 = [](std::uint8_t part) { return TrimBlanks(GetPartName(33, part)) + ", channel 11 (BASS): "; };
    EXPECT_NE(errors.Read().find(channel11(0) + "1 of 2 notes are left out: they play a MegaVoice sound that the PSR-9000 lacks"),
              std::string::npos) << errors.Read();
    EXPECT_EQ(StyleHeaders(1, 10).EventCount, 1) << "nothing of the track is left";
    EXPECT_EQ(StyleHeaders(1, 10).Sound, -1);
    EXPECT_NE(errors.Read().find(channel11(1) + "2 of 2 notes are left out: they play a MegaVoice sound that the PSR-9000 "
                                 "lacks, and no other sound plays them; the channel is left out too"),
              std::string::npos) << errors.Read();
    const Bytes saved = SaveTwice(file, "PSR-9000");
    EXPECT_EQ(StyleHeaders(1, 10).EventCount, 1);
    // On a device with MegaVoices the noises stay.
    ASSERT_TRUE(Load(file, "NOISE.STY", "TYROS"));
    EXPECT_EQ(sfftest::StyleTrackNotes(1, 10).size(), 2u);
}

TEST(SffKeepsEvents, NotesTheLoadLeavesOutAreNamedWithTheirRule) {
    // Channel 11 strikes key 60 again 3 ticks after itself; channel 12 plays a MegaVoice
    // guitar whose soft key 60 and louder key 72 become one key 60 on a device without
    // MegaVoices.
    SffTrack t;
    t.Head("Joined");
    t.Program(0, 10, 0, 0, 0);
    t.Program(0, 11, 1, 8, 0);
    t.Marker(kBar, "Main A");
    t.Note(kBar, 10, 60, 90, 48);
    t.Note(kBar + 3, 10, 60, 90, 48);
    t.Note(kBar + 192, 10, 64, 90, 48);
    t.Note(kBar, 11, 60, 10, 48);
    t.Note(kBar, 11, 72, 70, 48);
    const Bytes file = sfftest::SffFile(t, 2 * kBar, sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Rules(10)), sfftest::Ctab(Rules(11))})}));
    struct Case {
        const char* device;
        int channel11, channel12;   // notes kept
    };
    const sfftest::PrivateErrorLog errors;
    for (const Case& c : {Case{"TYROS", 2, 2}, Case{"PSR-9000", 2, 1}}) {
        SCOPED_TRACE(c.device);
        errors.Clear();
        ASSERT_TRUE(Load(file, "JOINED.STY", c.device));
        EXPECT_EQ(sfftest::StyleTrackNotes(0, 10).size(), static_cast<std::size_t>(c.channel11));
        EXPECT_EQ(sfftest::StyleTrackNotes(0, 11).size(), static_cast<std::size_t>(c.channel12));
        const std::string log = errors.Read();
        const std::string mainA = TrimBlanks(GetPartName(33, 0));
        const std::string repeats = "notes are left out: each strikes its key again at most 6 ticks after the last strike, "
                                    "or lies behind the part's end";
        EXPECT_NE(log.find(mainA + ", channel 11 (BASS): 1 of 3 " + repeats), std::string::npos) << log;
        EXPECT_EQ(log.find(mainA + ", channel 12 (CHD1):") != std::string::npos, c.channel12 < 2) << log;
        // The joined keys are named with the MegaVoice replacement that brings them together.
        EXPECT_EQ(log.find(mainA + ", channel 12 (CHD1): 1 of 2 " + repeats +
                           "; the sounds that replace the MegaVoice put several keys of the file onto one") != std::string::npos,
                  c.channel12 < 2) << log;
        EXPECT_EQ(log.find("channel 11 (BASS): 1 of 3 " + repeats + "; the sounds"), std::string::npos)
            << "channel 11 plays no MegaVoice";
    }
}

TEST(SffKeepsEvents, ATrackLengthThatRunsIntoTheCasmKeepsTheCasm) {
    SffTrack t;
    t.Head("Long");
    t.Program(0, 10, 33, 0, 0);
    t.Marker(kBar, "Main A");
    t.Note(kBar, 10, 40, 90, 48);
    CtabFields f = Rules(10, "Bass");
    f.keyMute = 0x0123;
    Bytes file = sfftest::SffFile(t, 2 * kBar, sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(f)})}));
    file[21] = static_cast<std::uint8_t>(file[21] + 12);   // the track length reaches 12 bytes into CASM
    ASSERT_TRUE(Load(file, "LONG.STY", "TYROS"));
    EXPECT_EQ(CasmBlockCount, 1);
    EXPECT_EQ(CasmRecordAt(0, 10)->KeyMute, 0x0123);
    EXPECT_EQ(CasmRecordAt(0, 10)->ChannelName, "Bass    ");
}

TEST(SffKeepsEvents, TheStyleNameLosesOnlyAFileExtension) {
    struct Case {
        const char* stored;
        const char* name;
    };
    const Case cases[] = {{"LoveSong.S474", "LoveSong.S474"}, {"LoveSong.S474.STY", "LoveSong.S474"},
                          {"Mr. Big", "Mr. Big"}, {"Ballad.prs", "Ballad"}, {"Plain", "Plain"},
                          {"Take.5", "Take.5"},       {"Song.Demo", "Song.Demo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        SffTrack t;
        t.Head(c.stored);
        t.Program(0, 10, 33, 0, 0);
        t.Marker(kBar, "Main A");
        t.Note(kBar, 10, 40, 90, 48);
        const Bytes file = sfftest::SffFile(t, 2 * kBar, sfftest::Casm({sfftest::Cseg("Main A", {sfftest::Ctab(Rules(10))})}));
        SaveTwice(file, "TYROS");
        EXPECT_EQ(StyleName, c.name);
    }
}

}  // namespace
}  // namespace qv

