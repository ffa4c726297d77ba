// The sounds of a style on its way through each Technics KN model, as a user takes the road in
// the assembled program: a real Yamaha style with a bass, a guitar and a pad converted into
// the KN model, exported as one MIDI file of all its parts from the import/export window,
// played with all parts from Play Style, saved as a KN set with the converter's Save button,
// and converted home into a Yamaha style from that set. On every step the bass is a bass, the
// guitar a guitar and the pad a pad; the drums name their kit.
#include "support/ui/assembled_program.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QGroupBox>

#include <filesystem>
#include <iostream>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/fake_platform.h"
#include "common/platform.h"
#include "convert/track_lookup.h"
#include "converter/converter_window_state.h"
#include "converter/ui/f_styleconverter.h"
#include "frame/commands.h"
#include "frame/frame_state.h"
#include "frame/ui/module_bar.h"
#include "importexport/ui/f_importexport.h"
#include "makers/technics/technics.h"
#include "model/buffers.h"
#include "playback/mci_control.h"
#include "playback/playback_state.h"
#include "playback/ui/f_playstyle.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv::testing {
namespace {

// The General MIDI families the test follows (GM program div 8).
constexpr int kGuitar = 3, kBass = 4, kPad = 11;

// What a Standard MIDI File says about the sounds of its tracks: each track's program
// changes (bank select MSB x 128 + program, in order) and its texts.
struct SmfTrack {
    std::vector<int> programs;
    std::vector<std::string> texts;
    int notes = 0;
};

std::vector<SmfTrack> ReadSmfTracks(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<SmfTrack> tracks;
    std::size_t p = 14;
    while (p + 8 <= d.size() && std::string(d.begin() + static_cast<std::ptrdiff_t>(p), d.begin() + static_cast<std::ptrdiff_t>(p + 4)) == "MTrk") {
        const std::size_t length = (std::size_t{d[p + 4]} << 24) | (std::size_t{d[p + 5]} << 16) | (std::size_t{d[p + 6]} << 8) | d[p + 7];
        const std::size_t end = std::min(d.size(), p + 8 + length);
        p += 8;
        SmfTrack track;
        std::map<int, int> msb;
        int running = 0;
        const auto number = [&] {
            std::size_t v = 0;
            while (p < end && (d[p] & 0x80) != 0) v = (v << 7) | (d[p++] & 0x7F);
            return p < end ? (v << 7) | d[p++] : v;
        };
        while (p < end) {
            number();   // the delta time
            if (p >= end) break;
            int status = d[p];
            if (status == 0xFF) {
                const int type = d[p + 1];
                p += 2;
                const std::size_t n = number();
                if (type >= 1 && type <= 7) track.texts.emplace_back(d.begin() + static_cast<std::ptrdiff_t>(p), d.begin() + static_cast<std::ptrdiff_t>(std::min(end, p + n)));
                p += n;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                ++p;
                p += number();
                continue;
            }
            if ((status & 0x80) != 0) {
                running = status;
                ++p;
            }
            status = running;
            const int kind = status & 0xF0, channel = status & 15;
            if (kind == 0xC0 || kind == 0xD0) {
                if (kind == 0xC0) track.programs.push_back(msb[channel] * 128 + d[p]);
                p += 1;
            } else {
                if (kind == 0xB0 && d[p] == 0) msb[channel] = d[p + 1];
                if (kind == 0x90 && d[p + 1] > 0) ++track.notes;
                p += 2;
            }
        }
        p = end;
        tracks.push_back(track);
    }
    return tracks;
}

// The families of the first program change of every track that plays notes in a file.
std::set<int> FamiliesPlayed(const std::vector<SmfTrack>& tracks) {
    std::set<int> families;
    for (const SmfTrack& t : tracks)
        if (t.notes > 0 && !t.programs.empty()) families.insert(t.programs.front() % 128 / 8);
    return families;
}

// The families of the sounds of the Yamaha style in memory, by track slot: the sound each
// track that plays notes states in its header (the style model keeps a Yamaha track's sound
// there), for every part.
std::map<int, std::set<int>> YamahaFamiliesBySlot() {
    std::map<int, std::set<int>> families;
    for (int p = 0; p < DestinationPartCount; ++p) {
        for (int slot = 0; slot < 16; ++slot) {
            if (!StyleHeaders.Contains(p, slot)) continue;
            const TrackHeader& h = StyleHeaders(p, slot);
            bool notes = false;
            for (std::int32_t i = 0; h.FirstEvent >= 0 && i < h.EventCount; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) notes = true;
            }
            // Drum kits (bank 127) are no melodic sound.
            if (notes && h.BankSelectMsb != 127) families[slot].insert(h.Sound % 128 / 8);
        }
    }
    return families;
}

class KnSoundKindsRoad : public AssembledProgram {
protected:
    void Click(QWidget* control) {
        ClickAsUser(control);
        Settle();
    }
    // The module window at a place of the module bar, opened with its button where asked (the
    // bar may reach below the small screen of the tests).
    template <typename W>
    W& Module(int button, bool open) {
        if (open) {
            Window().ModulesBar->btModuleSelect[static_cast<std::size_t>(button)]->click();
            Settle();
        }
        QMdiSubWindow* frame = Window().ModuleWindow(button);
        auto* window = frame != nullptr ? qobject_cast<W*>(frame->widget()) : nullptr;
        if (window == nullptr) throw std::runtime_error("no module window " + std::to_string(button));
        return *window;
    }

    // The program started with the Yamaha destination, its sequencer the fake one.
    void StartPlaying() {
        Host().settings->Save("Quintaverde 2000", "Common", "VersionId", "Yamaha Style File Format");
        Start();
        Platform sequencerOnly;
        sequencerOnly.sequencer = &Fake().sequencer;
        InstallPlatform(sequencerOnly);
        PlaybackWait = [](double) {};
    }

    // The Yamaha style converted into the KN model chosen from the Config menu.
    void ConvertInto(std::uint8_t model, const std::string& style) {
        Choose(3, ConfigKeyOf(model));
        ASSERT_EQ(DestinationModel, model);
        F_StyleConverter& converter = OpenConverter();
        AnswerPopupMenu("2 Variations");
        AnswerFileDialog(style);
        Click(converter.btSourceFormat[5]);
        ASSERT_TRUE(StyleConverterWindow.mStyleLoaded);
        Click(converter.btConvert);
    }

    // Every part exported into one file from the Import Export window, as GM/GS or natively:
    // the tracks of the file.
    std::vector<SmfTrack> ExportAllParts(const std::string& file, bool asGm) {
        auto& window = Module<F_ImportExport>(4, true);
        Click(window.OptImpExpMode[1]);
        Click(window.OptOneAll[1]);
        EXPECT_TRUE(window.ChkSaveAsGm->isEnabled());
        if (window.ChkSaveAsGm->isChecked() != asGm) Click(window.ChkSaveAsGm);
        EXPECT_EQ(window.ChkSaveAsGm->isChecked(), asGm);
        AnswerFileDialog(file);
        Click(window.btDoImpExp);
        Click(window.btOkay);
        EXPECT_TRUE(std::filesystem::exists(file));
        return ReadSmfTracks(file);
    }

    // Every part played from Play Style: the tracks of the play file.
    std::vector<SmfTrack> PlayAllParts() {
        Click(Module<F_StyleConverter>(0, true).btPlayStyle);
        auto& playStyle = Module<F_Playstyle>(5, false);
        Click(playStyle.ctlPart[16]);
        Click(playStyle.btPlay);
        EXPECT_FALSE(PlayFileName.empty());
        std::vector<SmfTrack> tracks = PlayFileName.empty() ? std::vector<SmfTrack>{} : ReadSmfTracks(PlayFileName);
        Click(playStyle.btStop);
        Click(playStyle.ctlExit);
        return tracks;
    }

    // The style saved with the converter's Save button as a set in a folder of its own, then
    // converted home into a Yamaha style from its composer file, read as a set of the KN model
    // `name`: the families of the home style by track slot (empty when the set was not written).
    std::map<int, std::set<int>> SaveAndConvertHome(const std::string& name, const std::string& file) {
        F_StyleConverter* converter = &Module<F_StyleConverter>(0, true);
        const std::string folder = Home().Path() + "/" + name + "-" + file;
        std::filesystem::create_directories(folder);
        AnswerFileDialog(folder + "/" + file);
        Click(converter->btSave);
        std::string set;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".CMP") set = entry.path().string();
        EXPECT_FALSE(set.empty()) << "no set written";
        Click(converter->btExit);
        Choose(3, ConfigKeyOf(33));
        EXPECT_EQ(DestinationModel, 33);
        if (set.empty()) return {};
        converter = &OpenConverter();
        AnswerPopupMenu(QString::fromStdString(name));
        AnswerFileDialog(set);
        Click(converter->btSourceFormat[0]);
        EXPECT_TRUE(StyleConverterWindow.mStyleLoaded);
        Click(converter->btConvert);
        std::map<int, std::set<int>> home = YamahaFamiliesBySlot();
        Click(converter->btExit);
        return home;
    }
};

TEST_F(KnSoundKindsRoad, ABassAGuitarAndAPadKeepTheirKindsThroughEveryKnModel) {
    // Bass 33 (finger bass) on the bass channel, guitar 27 on chord 2, pad 89 on the pad channel.
    const std::string style = CopyOfStyle("JazzBluesSimple.S740.sty");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    StartPlaying();

    for (const std::uint8_t model : {kKn1000, kKn2000, kKn3000, kKn5000}) {
        const std::string name = "KN" + std::to_string(model == kKn1000 ? 1000 : model * 1000);
        SCOPED_TRACE(name);
        ConvertInto(model, style);

        // Exported: all parts in one file; each track's text names its sound from the list.
        const std::vector<SmfTrack> exported = ExportAllParts(Home().Path() + "/" + name + ".mid", false);
        // The texts of a track name its sound as the list does: the group and the place.
        const std::set<std::string> listGroups(SoundGroupNames.begin(), SoundGroupNames.end());
        std::set<std::string> groups;
        for (const SmfTrack& t : exported) {
            if (t.notes == 0 || t.texts.empty()) continue;
            for (const std::string& text : t.texts) {
                const std::string group = text.substr(0, text.find_last_of(' '));
                if (!listGroups.count(group)) continue;
                groups.insert(group);
                if (t.texts.front().starts_with("BASS")) {
                    EXPECT_EQ(group, "Bass") << t.texts.front();
                }
                // The drums name the kit the style holds (its code: 240 + the kit).
                if (t.texts.front().starts_with("DRUMS")) {
                    EXPECT_EQ(text, "Drumkits " + std::to_string(StyleHeaders(0, 0).Sound - 239)) << t.texts.front();
                }
            }
        }
        const std::string pad = model == kKn1000 ? "Synth Ensemble" : model == kKn5000 ? "Orchestral Pad" : "Synth Pad";
        for (const std::string& group : {std::string("Bass"), std::string("Guitar"), pad})
            EXPECT_EQ(groups.count(group), 1u) << "no track of the export plays a sound of the group " << group;

        // Played with all parts: the play file plays the three kinds in the GS form.
        const std::set<int> played = FamiliesPlayed(PlayAllParts());
        for (const int family : {kBass, kGuitar, kPad}) EXPECT_EQ(played.count(family), 1u) << "family " << family;

        // Saved as a set, then home into a Yamaha style from its composer file.
        const std::map<int, std::set<int>> home = SaveAndConvertHome(name, "Kinds.cmp");
        // Slot 10 is the Yamaha bass channel (11); the guitar and the pad come home on some track.
        ASSERT_TRUE(home.count(10));
        EXPECT_EQ(home.at(10), std::set<int>{kBass});
        std::set<int> all;
        for (const auto& [slot, families] : home) all.insert(families.begin(), families.end());
        for (const int family : {kGuitar, kPad}) EXPECT_EQ(all.count(family), 1u) << "family " << family;
    }
}

// The GS programs of the tracks of a file that play notes.
std::set<int> ProgramsPlayed(const std::vector<SmfTrack>& tracks) {
    std::set<int> programs;
    for (const SmfTrack& t : tracks)
        if (t.notes > 0)
            for (const int p : t.programs) programs.insert(p % 128);
    return programs;
}

// A real Yamaha style whose pad plays a rock organ (GS 18), which every KN model from the
// KN2000 on keeps as an organ of bank 1, 16/1, whose bank-0 neighbour 16/0 is a harpsichord.
// On every step the organ is the rock organ: in the style in memory, in the export as GM/GS,
// in the native export's sound names, in the play file and on the way home; the style holds
// no harpsichord. (The KN1000 has no organ of bank 1: it plays one of its own of bank 0.)
TEST_F(KnSoundKindsRoad, AnOrganOfABankStaysAnOrganThroughEveryKnModel) {
    static constexpr int kOrgan = 2, kHarpsichord = 6, kRockOrgan = 18;
    const std::string style = CopyOfStyle("FranklySoul.S220.prs");
    if (style.empty()) GTEST_SKIP() << "no shared test data";
    StartPlaying();

    for (const std::uint8_t model : {kKn2000, kKn3000, kKn5000}) {
        const std::string name = "KN" + std::to_string(model * 1000);
        SCOPED_TRACE(name);
        ConvertInto(model, style);

        // The composer keeps the organ of bank 1.
        bool organOfABank = false;
        for (int p = 0; p < DestinationPartCount; ++p)
            for (int t = 1; t < TracksPerChord; ++t)
                organOfABank = organOfABank || GetTrackSound(model, static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t)) == 256 + 16;
        EXPECT_TRUE(organOfABank);

        // Exported as GM/GS, then natively: the organ plays GS 18 and no track a harpsichord;
        // every track's sound is named from the list.
        const std::set<int> programs = ProgramsPlayed(ExportAllParts(Home().Path() + "/" + name + "-gm.mid", true));
        EXPECT_EQ(programs.count(kRockOrgan), 1u);
        EXPECT_EQ(programs.count(kHarpsichord), 0u);
        bool organNamed = false;
        for (const SmfTrack& t : ExportAllParts(Home().Path() + "/" + name + ".mid", false)) {
            if (t.notes == 0) continue;
            for (const std::string& text : t.texts) {
                EXPECT_NE(text, "Unknown") << t.texts.front();
                organNamed = organNamed || text.starts_with("Organ");
            }
        }
        EXPECT_TRUE(organNamed);

        // Played with all parts: the organ is GS 18 in the play file.
        const std::set<int> played = ProgramsPlayed(PlayAllParts());
        EXPECT_EQ(played.count(kRockOrgan), 1u);
        EXPECT_EQ(played.count(kHarpsichord), 0u);

        // Saved as a set and converted home: an organ comes home.
        std::set<int> all;
        for (const auto& [slot, families] : SaveAndConvertHome(name, "Organ.cmp")) all.insert(families.begin(), families.end());
        EXPECT_EQ(all.count(kOrgan), 1u);
    }
}

}  // namespace
}  // namespace qv::testing
