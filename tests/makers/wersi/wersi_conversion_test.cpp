// A Yamaha style taken the whole way through a Wersi keyboard and back: converted into each
// Wersi model, saved, imported from the saved file as a conversion source and converted into
// a Yamaha style again. The notes and sounds of every part come back where they stood.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "../yamaha/sff_test_support.h"
#include "common/fake_platform.h"
#include "common/file_io.h"
#include "common/status_line.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "convert/part_assignment.h"
#include "common/part_names.h"
#include "common/strings.h"
#include "convert/pipeline.h"
#include "converter/converter.h"
#include "converter/converter_rules.h"
#include "converter/converter_window_state.h"
#include "frame/commands.h"
#include "frame/frame_hooks.h"
#include "frame/frame_state.h"
#include "frame/language_files.h"
#include "frame/language_select.h"
#include "frame/model_names.h"
#include "frame/refmap_autoload.h"
#include "frame/sound_lists.h"
#include "frame/startup.h"
#include "makers/korg/korg.h"
#include "makers/makers.h"
#include "makers/wersi/wersi.h"
#include "makers/yamaha/yamaha.h"
#include "midifile/smf_reader.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "support/temp_folder.h"
#include "support/program_data.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using sfftest::Bytes;

using qv::testing::DataFolder;

void StartProgram(std::uint8_t destination) {
    ResetFrameState();
    ResetFakePlatform();
    ResetFrameHooks();
    ResetModelState();
    ResetSoundListState();
    ResetLanguageFilesState();
    ResetLanguageSelectState();
    ResetRefmapAutoloadState();
    ResetMakerRegistry();
    ResetConvertState();
    ResetConverterState();
    ResetStyleConverterWindowState();
    ResetKorgState();
    ResetYamahaState();
    ResetSmfReaderState();
    ResetStatusLineState();
    ResetFileIoState();
    ResetWersiModuleState();
    RegisterMakerModules();
    InstallFrameCommands();
    InstallStartup();
    InitModelNames();
    Fake().settings.Save("Quintaverde 2000", "Common", "VersionId", ModelNames[destination]);
    Fake().settings.Save("Quintaverde 2000", "Common", "Language", "English");
    Fake().settings.Save("Quintaverde 2000", "Common", "SFFDeviceName", "PSR-7000");
    InitProgram();
}

// The converter's Load: the source's parts, the automatic assignment, the maker's import.
bool Import(std::uint8_t model, const std::string& path) {
    CurrentPage = 2;
    SourceModel = model;
    InitSourceParas(SourceModel);
    AssignParts();
    if (!MakerFor(model).ImportStyle(model, path)) return false;
    InitSourceParas(SourceModel);
    AssignParts();
    StyleConverterWindow.CtlSrcTempo = std::to_string(SourceTempo > 0 ? SourceTempo : 120);
    return true;
}

// The converter's Save into a file of this name.
std::string Save(std::uint8_t model, const std::string& path) {
    Fake().dialogs.fileAnswers.push_back({true, path, 1});
    if (!MakerFor(model).SaveStyle(model, "")) return {};
    return CurrentFileName;
}

// The sections of the style and what each plays, by channel (SFF channels 9 to 16, here 8
// to 15): drums on 8 and 9, bass on 10, chords on 11 and 12, a pad on 13.
struct Section {
    const char* marker;
    int bars;
};
constexpr Section kSections[] = {{"Intro A", 1}, {"Main A", 2}, {"Main B", 2}, {"Fill In AA", 1}, {"Fill In BB", 1}, {"Ending A", 1}};
constexpr int kBar = 768;

// GM sounds of the channels 10 to 13 of the source (bank MSB 0, LSB 0).
constexpr int kPrograms[] = {33, 0, 24, 48};

Bytes BuildSourceStyle() {
    sfftest::SffTrack track;
    track.Head("WersiWay");
    for (int c = 10; c <= 13; ++c) track.Program(0, c, kPrograms[c - 10], 0, 0);
    track.Program(0, 9, 0, 127, 0);
    int at = 0;
    int section = 0;
    for (const Section& s : kSections) {
        track.Marker(at, s.marker);
        for (int bar = 0; bar < s.bars; ++bar) {
            const int t = at + bar * kBar;
            for (int beat = 0; beat < 4; ++beat) {
                track.Note(t + beat * 192, 9, 42, 80, 24);
                if (beat % 2 == 0) track.Note(t + beat * 192, 9, 36, 110, 24);
                else track.Note(t + beat * 192, 9, 38, 100, 24);
            }
            track.Note(t + 96 * section, 10, 36 + section, 100, 180);
            track.Note(t + 384, 10, 43, 90, 180);
            for (int n : {60, 64, 67}) track.Note(t, 11, n + (section % 2 ? 12 : 0), 90, 360);
            track.Note(t + 192, 12, 55 + 2 * section, 70, 96);
            track.Note(t + 576, 12, 59, 70, 96);
            if (section < 3) track.Note(t, 13, 72, 60, 700);
        }
        at += s.bars * kBar;
        ++section;
    }
    return sfftest::SffFile(track, at);
}

struct Note {
    int time, note, length;
    bool operator<(const Note& o) const { return std::tie(time, note, length) < std::tie(o.time, o.note, o.length); }
    bool operator==(const Note& o) const { return std::tie(time, note, length) == std::tie(o.time, o.note, o.length); }
};

// What one part plays: its notes by GM sound (the drums under -1), each note once (a
// Yamaha style may play one track's notes on two channels).
struct PartContent {
    std::map<int, std::vector<Note>> notes;
};

PartContent ContentOf(const EventBuffer& buffer, int part, int lastSlot, bool drumsBySlot) {
    PartContent content;
    for (int slot = 0; slot <= lastSlot; ++slot) {
        if (!buffer.HasHeader(part, slot)) continue;
        const TrackHeader& h = buffer.Header(part, slot);
        const bool drums = drumsBySlot ? slot < 2 : h.TrackType == 0 || h.BankSelectMsb >= 126;
        int sound = drums ? -1 : h.Sound;
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
            const MidiEvent& e = buffer.events[static_cast<std::size_t>(h.FirstEvent + i)];
            if ((e.Status & 0xF0) == 0xC0 && !drums) sound = e.Data1;
            if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) content.notes[sound].push_back({e.Time, e.Data1, NoteLength(e)});
        }
    }
    for (auto& [sound, list] : content.notes) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return content;
}

constexpr const char* kCompared[] = {"Intro A", "Main A", "Main B", "Fill In AA", "Fill In BB", "Ending A"};

// The part of a Yamaha style of this name; -1 when there is none.
int PartNamed(const std::string& name, int parts) {
    for (int p = 0; p < parts; ++p)
        if (TrimBlanks(GetPartName(33, static_cast<std::uint8_t>(p))) == name) return p;
    return -1;
}

class WersiWholeConversion : public ::testing::TestWithParam<std::uint8_t> {
protected:
    void SetUp() override {
        if (const char* old = getenv("QV_DATA_DIR")) oldDataDir_ = old;
        setenv("QV_DATA_DIR", DataFolder().c_str(), 1);
    }
    void TearDown() override {
        ResetFrameHooks();
        ResetMakerRegistry();
        if (oldDataDir_) setenv("QV_DATA_DIR", oldDataDir_->c_str(), 1);
        else unsetenv("QV_DATA_DIR");
    }
    std::optional<std::string> oldDataDir_;
};

TEST_P(WersiWholeConversion, NotesAndSoundsComeBackWhereTheyStood) {
    const std::uint8_t wersi = GetParam();
    testing::TempFolder folder;
    const std::string sourcePath = folder.File("WAY.STY");
    {
        const Bytes image = BuildSourceStyle();
        std::ofstream(sourcePath, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }

    // Yamaha -> Wersi, saved.
    StartProgram(wersi);
    ASSERT_EQ(DestinationModel, wersi);
    ASSERT_TRUE(Import(33, sourcePath));
    std::vector<PartContent> before;
    for (const char* name : kCompared) {
        const int p = PartNamed(name, SourcePartCount);
        ASSERT_GE(p, 0) << name;
        before.push_back(ContentOf(ImpData, p, ImpTrackStride - 1, true));
    }
    ASSERT_FALSE(before[1].notes.empty());
    std::uint8_t from = 33;
    std::uint8_t into = wersi;
    ASSERT_TRUE(ConvertStyle(from, into));
    const std::string target = folder.File(wersi == kOasModel ? "Way.sto" : (wersi == kPegasusModel ? "WAY.STY" : "WAY.STE"));
    // The Pegasus file takes the source's name: the replace question is answered Yes.
    if (std::filesystem::exists(target)) Fake().dialogs.messageAnswers.push_back({0, false});
    const std::string saved = Save(wersi, target);
    ASSERT_FALSE(saved.empty()) << (Fake().dialogs.messages.empty() ? "" : Fake().dialogs.messages.back().text);

    // The saved file as the source of a Yamaha style.
    StartProgram(33);
    ASSERT_TRUE(Import(wersi, saved));
    from = wersi;
    into = 33;
    ASSERT_TRUE(ConvertStyle(from, into));
    for (std::size_t r = 0; r < std::size(kCompared); ++r) {
        SCOPED_TRACE(kCompared[r]);
        const int part = PartNamed(kCompared[r], DestinationPartCount);
        ASSERT_GE(part, 0);
        const PartContent after = ContentOf(StyleData, part, StyleHeaders.SlotCount() - 1, false);
        std::map<int, std::vector<Note>> wanted;
        for (const auto& [sound, list] : before[r].notes) {
            int back = sound;
            if (sound >= 0 && wersi != kOasModel) {
                // A GM sound comes back as the GM sound of its Wersi sound.
                std::int16_t shift = 0;
                std::int32_t w = MapGmSoundToWersi(sound, shift);
                back = MapWersiSoundToGm(w, shift) & 127;
            }
            for (Note n : list) {
                // Strings sound late on the Pegasus keyboards: their notes start the
                // tempo / 15 ticks early and last as much longer (120 beats a minute here).
                if (sound == 48 && wersi != kOasModel) {
                    n.length += 8;
                    n.time = std::max(0, n.time - 8);
                }
                wanted[back].push_back(n);
            }
        }
        for (auto& [sound, list] : wanted) {
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }
        // The same sounds play, and every note of the source comes back at its time and pitch.
        // A note may end a little later or earlier (the Wersi writer's length forms), and the
        // Wersi chord-type patterns come back as channels of their own that play the chord
        // tones of other chords at the times of the source's notes.
        std::vector<int> wantedSounds, soundsAfter;
        for (const auto& [sound, list] : wanted) wantedSounds.push_back(sound);
        for (const auto& [sound, list] : after.notes) soundsAfter.push_back(sound);
        EXPECT_EQ(soundsAfter, wantedSounds);
        for (const auto& [sound, list] : wanted) {
            SCOPED_TRACE("sound " + std::to_string(sound));
            const auto found = after.notes.find(sound);
            if (found == after.notes.end()) continue;
            const std::vector<Note>& back = found->second;
            const int reach = sound < 0 ? 0 : 5;
            for (const Note& n : list) {
                const bool there = std::any_of(back.begin(), back.end(), [&](const Note& b) {
                    return b.time == n.time && b.note == n.note && std::abs(b.length - n.length) <= 12;
                });
                EXPECT_TRUE(there) << "note " << n.note << " at " << n.time << " (" << n.length << " ticks) is lost";
            }
            for (const Note& b : back) {
                const bool near = std::any_of(list.begin(), list.end(), [&](const Note& n) {
                    return b.time == n.time && std::abs(b.note - n.note) <= reach;
                });
                EXPECT_TRUE(near) << "note " << b.note << " at " << b.time << " is new";
            }
        }
    }
}

// The Pegasus keyboards sound strings late, so a conversion starts their notes the tempo / 15
// ticks early (and lets them last as much longer): at the tempo the converted style gets (the
// one of the converter's tempo box), whatever tempo the style the destination held before had.
TEST_F(WersiWholeConversion, StringsStartAheadByTheTempoOfTheStyleConverted) {
    testing::TempFolder folder;
    const std::string sourcePath = folder.File("WAY.STY");
    {
        const Bytes image = BuildSourceStyle();
        std::ofstream(sourcePath, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    StartProgram(kPegasusModel);
    ASSERT_EQ(DestinationModel, kPegasusModel);
    ASSERT_TRUE(Import(33, sourcePath));
    std::int16_t shift = 0;
    const std::int32_t strings = MapGmSoundToWersi(48, shift);
    for (const int tempo : {240, 60, 150}) {
        SCOPED_TRACE("tempo " + std::to_string(tempo));
        StyleConverterWindow.CtlSrcTempo = std::to_string(tempo);
        std::uint8_t from = 33;
        std::uint8_t into = kPegasusModel;
        ASSERT_TRUE(ConvertStyle(from, into));
        EXPECT_EQ(DestinationTempo, tempo);
        // Main A plays the strings at the start of each of its two bars, 700 ticks long.
        std::vector<std::pair<std::int32_t, std::int32_t>> played;
        for (int slot = 2; slot < TracksPerChord; ++slot) {
            const TrackHeader& h = StyleHeaders(0, slot);
            if (h.BankSelectMsb * 128 + (h.Sound & 127) != strings) continue;
            for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) played.emplace_back(e.Time, NoteLength(e));
            }
        }
        const std::int32_t ahead = tempo / 15;
        const std::vector<std::pair<std::int32_t, std::int32_t>> wanted = {{0, 700 + ahead}, {kBar - ahead, 700 + ahead}};
        EXPECT_EQ(played, wanted);
    }
}

// A Pegasus main A with a bass on track 2 and a line on track 7 (the keyboard's second
// channel), read as a source and converted into a Roland style, whose track 1 is the bass and
// whose mains come two from each Pegasus main. Track 7 plays only in the second of the two
// parts that main A feeds, and the import marks its notes so; the bass plays in both.
TEST_F(WersiWholeConversion, APegasusMainFeedingTwoPartsKeepsItsBassInBoth) {
    testing::TempFolder folder;
    const std::string path = folder.File("TWO.STY");
    constexpr std::int32_t kBass[] = {0, 384, 768, 1152};
    constexpr std::int32_t kSecond[] = {96, 480, 864, 1248};
    {
        StartProgram(kPegasusModel);
        ASSERT_EQ(DestinationModel, kPegasusModel);
        const auto put = [](std::uint8_t track, std::uint8_t program, const std::int32_t* times, std::uint8_t note) {
            EventList list;
            std::int32_t n = 0;
            SetEvent(list, n++, 0, 0xC0, program, 0);
            for (int i = 0; i < 4; ++i) SetEvent(list, n++, times[i], 0x90, note, 100, 0, 90);
            SetEndMarker(list, n, track);
            ASSERT_TRUE(PutStyleTrack(list, n + 1, 0, 0, track));
        };
        constexpr std::int32_t kDrums[] = {48, 240, 432, 624};
        put(0, 0, kDrums, 36);
        put(2, 37, kBass, 40);   // a Pegasus bass sound
        put(7, 1, kSecond, 72);
        for (int slot = 0; slot < 8 * ChordGroups; ++slot) {
            StyleHeaders(0, slot).LengthBars = 2;
            StyleHeaders(0, slot).LengthTicks = 2 * BarTicks;
        }
        std::string why;
        const std::int32_t size = BuildWersiImage(why);
        ASSERT_GT(size, 0) << why;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(SaveBuffer.data()), size);
    }

    constexpr std::uint8_t kRoland = 6;
    StartProgram(kRoland);
    ASSERT_EQ(DestinationModel, kRoland);
    ASSERT_TRUE(Import(kPegasusModel, path));
    const auto statuses = [](std::uint8_t slot) {
        std::vector<int> found;
        const TrackHeader& h = ImpData.Header(0, slot);
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
            const MidiEvent& e = ImpData.events[static_cast<std::size_t>(h.FirstEvent + i)];
            if ((e.Status & 0xF0) == 0x90) found.push_back(e.Status);
        }
        return found;
    };
    EXPECT_EQ(statuses(7), std::vector<int>(4, 0x91));
    EXPECT_EQ(statuses(2), std::vector<int>(4, 0x90));

    std::uint8_t from = kPegasusModel;
    std::uint8_t into = kRoland;
    ASSERT_TRUE(ConvertStyle(from, into));
    const auto startsAt = [](int part, std::int32_t time) {
        for (int slot = 0; slot < StyleHeaders.SlotCount(); ++slot) {
            const TrackHeader& h = StyleHeaders(part, slot);
            for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0 && e.Time == time) return true;
            }
        }
        return false;
    };
    int pairs = 0;
    for (int p = 0; p + 1 < DestinationPartCount; ++p) {
        if (PartAssignment[static_cast<std::size_t>(p)] != 0 || PartAssignment[static_cast<std::size_t>(p + 1)] != 0) continue;
        SCOPED_TRACE("destination parts " + std::to_string(p) + " and " + std::to_string(p + 1));
        ++pairs;
        for (const std::int32_t t : kBass) {
            EXPECT_TRUE(startsAt(p, t)) << "a bass note at " << t << " is lost in the first part";
            EXPECT_TRUE(startsAt(p + 1, t)) << "a bass note at " << t << " is lost in the second part";
        }
        for (const std::int32_t t : kSecond) {
            EXPECT_FALSE(startsAt(p, t)) << "the first part plays the second channel at " << t;
            EXPECT_TRUE(startsAt(p + 1, t)) << "the second part lacks the second channel at " << t;
        }
        ++p;
    }
    EXPECT_EQ(pairs, 1) << "main A feeds two destination parts once";
}

INSTANTIATE_TEST_SUITE_P(Models, WersiWholeConversion, ::testing::Values(kPegasusModel, kPegasus2Model, kOasModel),
                         [](const ::testing::TestParamInfo<std::uint8_t>& info) {
                             return info.param == kPegasusModel ? std::string("Pegasus")
                                    : info.param == kPegasus2Model ? std::string("Pegasus2") : std::string("OpenArtSystem");
                         });

}  // namespace
}  // namespace qv
