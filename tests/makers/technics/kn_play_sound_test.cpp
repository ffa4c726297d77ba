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

using technicstest::ListLine;
using technicstest::MelodicLines;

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
    static void SetTrackSound(std::int32_t program, std::int32_t bank) {
        ComposerParaTable.At(kPart, KnSoundRow(kTrack)) = static_cast<std::uint8_t>(program);
        ComposerParaTable.At(kPart, KnSoundRow(kTrack) + 1) = static_cast<std::uint8_t>(bank);
        StyleHeaders(kPart, kTrack).Sound = static_cast<std::int16_t>(program);
        StyleHeaders(kPart, kTrack).BankSelectMsb = static_cast<std::int16_t>(bank * 16);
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
        for (const ListLine& line : MelodicLines(model)) {
            const std::int32_t program = line.sound % 256, bank = line.sound / 256;
            SCOPED_TRACE("model " + std::to_string(model) + ": " + line.name + " (" + std::to_string(program) + "/" + std::to_string(bank) + ")");
            // A program change of the track's own, as a conversion writes it (bank x 16 in the
            // low word), is named as the list names the sound.
            EXPECT_EQ(GetSoundName(model, static_cast<std::uint8_t>(program), 0, static_cast<std::uint8_t>(bank * 16),
                                  false, false),
                      line.name);
            // A composer record keeps a program above 127 as a memory sound: the drawbar sounds
            // 128 and 129 of bank 7 are no track sound of a composer.
            if (program > 127) continue;
            SetTrackSound(program, bank);
            std::int32_t sound = bank * 256 + program;
            std::int16_t shift = 0;
            const std::int32_t gs = TranslateTechnicsSound(sound, model, kKnGsForm, shift);
            banked += bank > 0;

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
            EXPECT_EQ(n->Data1, program & 127);
            EXPECT_EQ(n->Data2, bank);
            EXPECT_EQ(GetSoundName(model, n->Data1, n->Data2, static_cast<std::uint8_t>(n->LengthLow), false, false), line.name);
            const std::int32_t editorLine = FindEditorSound(model, kPart, kTrack);
            ASSERT_GE(editorLine, 0);
            EXPECT_EQ(SoundList[static_cast<std::size_t>(editorLine)].substr(8), line.name);
        }
    }
    EXPECT_GT(banked, 400) << "the lists' sounds with a bank";
}

// A composer track on a memory sound (program 128 and up) plays the memory sound's GS form,
// not the sound of the list that its program's low seven bits name in bank 0.
TEST_F(KnPlayedSounds, AMemorySoundPlaysAsAMemorySound) {
    DestinationModel = kKn5000;
    SourceModel = kKn5000;
    DeviceMap = 0;
    std::int16_t shift = 0;
    std::int32_t memorySound = 32768 + 130;
    const std::int32_t memory = TranslateTechnicsSound(memorySound, kKn5000, kKnGsForm, shift);
    std::int32_t lowBits = 130 & 127;
    const std::int32_t listSound = TranslateTechnicsSound(lowBits, kKn5000, kKnGsForm, shift);
    ASSERT_NE(memory & 127, listSound & 127) << "the case tells the two apart";
    SetTrackSound(130, 0);
    const std::optional<MidiEvent> p = FirstProgram(Render({.part = kPart, .track = kTrack, .kind = 2}));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Data1, memory & 127);
}

// A drum track plays the kit of the model it is rendered for, whatever model the last
// conversion read: the power kit (KN kit 7) that the KN1000 and a Yamaha source lack plays as
// the GS power kit, not as the kit a KN1000 falls back to.
TEST_F(KnPlayedSounds, ADrumTrackPlaysItsModelsKitWhateverTheLastConversionReadFrom) {
    constexpr int kPowerKit = 7;
    PutStyleTrackBars(kPart, 0, {NoteOn(0, 0x90, 36, 100)}, 1);
    DeviceMap = 0;
    for (const std::uint8_t model : {kKn2000, kKn3000, kKn5000}) {
        DestinationModel = model;
        ComposerParaTable.At(kPart, KnSoundRow(0)) = kPowerKit;
        StyleHeaders(kPart, 0).Sound = 240 + kPowerKit;
        std::int32_t kit = kPowerKit;
        const std::int32_t gs = MapTechnicsKit(kit, model, kKnGsForm);
        ASSERT_EQ(gs, 16);
        for (const std::uint8_t lastSource : {std::uint8_t{33}, kKn1000, model}) {
            SCOPED_TRACE("model " + std::to_string(model) + ", last source model " + std::to_string(lastSource));
            SourceModel = lastSource;
            const std::optional<MidiEvent> p = FirstProgram(Render({.part = kPart, .track = 0, .kind = 2}));
            ASSERT_TRUE(p);
            EXPECT_EQ(p->Data1, gs);
            EXPECT_EQ(SourceModel, lastSource) << "the render leaves the source model as it was";
        }
    }
}

}  // namespace
}  // namespace qv
