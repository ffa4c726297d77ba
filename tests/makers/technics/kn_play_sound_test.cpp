// The sound a KN style track is played and exported with: every sound of every KN list, as
// the composer of a style track holds it, rendered for playback through General MIDI and for
// an export as GM/GS, sounds with its own GS counterpart, bank included (not with the bank-0
// sound of its program); and the native export names it in its text as the list does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/track_lookup.h"
#include "editor/track_parameters.h"
#include "makers/makers.h"
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics_test_support.h"
#include "midifile/track_render_test_support.h"
#include "state/import_export_state.h"
#include "state/technics_state.h"

namespace qv {
namespace {

using namespace testing_render;

constexpr std::uint8_t kPart = 0;
constexpr std::uint8_t kTrack = 2;   // an accompaniment track of the composer

struct Line {
    std::int32_t program, bank;
    std::string text;   // the list's name of the sound
};

// The melodic lines of the model's list, which the load leaves in SoundList.
std::vector<Line> ListLines(std::uint8_t model) {
    ParseTechnicsRomSoundList(technicstest::ReadFile(technicstest::DataFolder() + "/inittech/" +
                                                     TechnicsRomSoundListName(model)),
                              model);
    std::vector<Line> lines;
    for (std::size_t g = 0; g < SoundGroupNames.size() && g + 1 < SoundGroupStarts.size(); ++g) {
        if (SoundGroupNames[g] == "Drumkits" || SoundGroupNames[g].starts_with("Memory")) continue;
        for (int i = SoundGroupStarts[g]; i < SoundGroupStarts[g + 1]; ++i) {
            const std::string& line = SoundList[static_cast<std::size_t>(i)];
            lines.push_back({std::stoi(line.substr(0, 3)), std::stoi(line.substr(4, 3)), line.substr(8)});
        }
    }
    return lines;
}

class KnPlayedSounds : public ::testing::Test {
protected:
    void SetUp() override {
        ResetRender();
        RegisterMakerModules();
        TracksPerChord = 5;
        TrackTypeDefaults = {0, 3, 4, 4, 4};
        CurrentStyleSlot = 0;
        ComposerParaTable.Resize(30, 100);
        PutStyleTrackBars(kPart, kTrack, {NoteOn(0, 0x90, 60, 100)}, 1);
    }
    void TearDown() override { ResetMakerRegistry(); }

    // The composer record gives the track the sound, as a load or a conversion leaves it.
    static void SetTrackSound(const Line& l) {
        ComposerParaTable.At(kPart, KnSoundRow(kTrack)) = static_cast<std::uint8_t>(l.program);
        ComposerParaTable.At(kPart, KnSoundRow(kTrack) + 1) = static_cast<std::uint8_t>(l.bank);
        StyleHeaders(kPart, kTrack).Sound = static_cast<std::int16_t>(l.program);
        StyleHeaders(kPart, kTrack).BankSelectMsb = static_cast<std::int16_t>(l.bank * 16);
    }

    // The first program change of the rendered track.
    static std::optional<MidiEvent> FirstProgram(const Rendered& r) {
        for (const MidiEvent& e : r.events)
            if ((e.Status & 0xF0) == 0xC0) return e;
        return std::nullopt;
    }
};

TEST_F(KnPlayedSounds, EveryListSoundPlaysAndExportsAsItsOwnGsCounterpart) {
    int banked = 0;
    for (const std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        DestinationModel = model;
        SourceModel = model;   // as the play and export files set it for the style in memory
        for (const Line& l : ListLines(model)) {
            SCOPED_TRACE("model " + std::to_string(model) + ": " + l.text + " (" + std::to_string(l.program) + "/" + std::to_string(l.bank) + ")");
            // A program change of the track's own, as a conversion writes it (bank x 16 in the
            // low word), is named as the list names the sound.
            EXPECT_EQ(GetSoundName(model, static_cast<std::uint8_t>(l.program), 0, static_cast<std::uint8_t>(l.bank * 16),
                                  false, false),
                      l.text);
            // A composer record keeps a program above 127 as a memory sound: the drawbar sounds
            // 128 and 129 of bank 7 are no track sound of a composer.
            if (l.program > 127) continue;
            SetTrackSound(l);
            std::int32_t sound = l.bank * 256 + l.program;
            std::int16_t shift = 0;
            const std::int32_t gs = TranslateTechnicsSound(sound, model, kKnGsForm, shift);
            banked += l.bank > 0;

            // Played through the General MIDI synthesizer (the bank bytes then follow the MIDI
            // settings: the program is the sound).
            DeviceMap = 0;
            const Rendered played = Render({.part = kPart, .track = kTrack, .kind = 2});
            const std::optional<MidiEvent> p = FirstProgram(played);
            ASSERT_TRUE(p);
            EXPECT_EQ(p->Data1, gs & 127) << "played as GS " << int(p->Data1) << ", not " << gs % 256;
            // ... with the octave the GS form gives it.
            const std::vector<Ev4> notes = Notes(played.events);
            ASSERT_FALSE(notes.empty());
            EXPECT_EQ(std::get<2>(notes.front()), 60 + shift);

            // Exported as GM/GS: program and GS bank.
            ImportExportWindow.SaveAsGmEnabled = true;
            ExpSaveAsGm = -1;
            const Rendered exported = Render({.part = kPart, .track = kTrack, .kind = 1});
            const std::optional<MidiEvent> x = FirstProgram(exported);
            ASSERT_TRUE(x);
            EXPECT_EQ(x->Data1, gs & 127);
            EXPECT_EQ(x->Data2, gs / 256);

            // Exported natively: the KN program with its bank, named as the list and the style
            // editor name it.
            ExpSaveAsGm = 0;
            const Rendered native = Render({.part = kPart, .track = kTrack, .kind = 1});
            const std::optional<MidiEvent> n = FirstProgram(native);
            ASSERT_TRUE(n);
            EXPECT_EQ(n->Data1, l.program & 127);
            EXPECT_EQ(n->Data2, l.bank);
            EXPECT_EQ(GetSoundName(model, n->Data1, n->Data2, static_cast<std::uint8_t>(n->LengthLow), false, false), l.text);
            const std::int32_t editorLine = FindEditorSound(model, kPart, kTrack);
            ASSERT_GE(editorLine, 0);
            EXPECT_EQ(SoundList[static_cast<std::size_t>(editorLine)].substr(8), l.text);
        }
    }
    EXPECT_GT(banked, 400) << "the lists' sounds with a bank";
}

}  // namespace
}  // namespace qv
