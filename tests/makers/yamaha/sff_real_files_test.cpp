// The SFF reader on styles as keyboards and their users write them (the shared test data).
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "convert/format_detection.h"
#include "frame/model_names.h"
#include "makers/yamaha/yamaha.h"
#include "makers/yamaha/yamaha_tables.h"
#include "midifile/smf_reader.h"
#include "model/track_clean.h"
#include "sff_test_support.h"

namespace qv {
namespace {

using sfftest::Bytes;
using sfftest::ReadAll;
using sfftest::YamahaFolder;

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A section of the file: its upper-cased marker text and the note-ons it holds, in file
// order (channel, key, tick scaled to 192 a quarter).
struct PlainNote { int channel; int key; std::int32_t time; };
using PlainSections = std::map<std::string, std::vector<PlainNote>>;

// The sections as the file lays them out: a note-on belongs to the section whose marker
// stands before it in the track, up to the End of Track, whatever tick scaling to 192 a
// quarter gives it; a note-on in the set-up stretch that starts with the first section (on
// its marker's tick) belongs to that section. The ticks come from the MIDI reader's list,
// note for note.
PlainSections SectionsOf(const Bytes& file, const std::vector<MidiEvent>& parsed) {
    std::vector<const MidiEvent*> parsedNotes;
    for (const MidiEvent& e : parsed)
        if ((e.Status & 0xF0) == 0x90 && !IsEndMarker(e)) parsedNotes.push_back(&e);
    PlainSections sections;
    std::vector<PlainNote>* current = nullptr;
    std::size_t noteIndex = 0;
    auto u32 = [&](std::size_t from) {
        return (std::size_t{file[from]} << 24) | (std::size_t{file[from + 1]} << 16) | (std::size_t{file[from + 2]} << 8) | file[from + 3];
    };
    const std::size_t track = 8 + u32(4);
    EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(track), file.begin() + static_cast<std::ptrdiff_t>(track) + 4), "MTrk");
    const std::size_t end = std::min(file.size(), track + 8 + u32(track + 4));
    std::size_t at = track + 8;
    auto vlq = [&] {
        std::uint32_t v = 0;
        while (at < end) {
            const std::uint8_t b = file[at++];
            v = (v << 7) | (b & 0x7F);
            if (b < 0x80) break;
        }
        return v;
    };
    std::uint8_t running = 0;
    std::uint32_t tick = 0;
    std::vector<PlainNote> setup;   // notes ahead of the first section, with their file ticks
    std::vector<std::uint32_t> setupTicks;
    while (at < end) {
        tick += vlq();
        std::uint8_t status = file[at];
        if (status >= 0x80) ++at;
        else status = running;
        if (status == 0xFF) {
            const std::uint8_t type = file[at++];
            const std::uint32_t length = vlq();
            if (type == 0x2F) break;
            if (type == 0x06) {
                const std::string name = Upper(std::string(file.begin() + at, file.begin() + at + length));
                const bool section = name.rfind("SFF", 0) != 0 && name != "SINT";
                if (section && current == nullptr) {
                    current = &sections[name];
                    for (std::size_t i = 0; i < setup.size(); ++i)
                        if (setupTicks[i] == tick) current->push_back(setup[i]);
                } else if (section) {
                    current = &sections[name];
                }
            }
            at += length;
        } else if (status == 0xF0 || status == 0xF7) {
            at += vlq();
        } else {
            running = status;
            const int size = (status >> 4) == 0xC || (status >> 4) == 0xD ? 1 : 2;
            const bool noteOn = (status >> 4) == 0x9 && file[at + 1] > 0;
            if (noteOn) {
                EXPECT_LT(noteIndex, parsedNotes.size());
                if (noteIndex < parsedNotes.size()) {
                    const MidiEvent& e = *parsedNotes[noteIndex++];
                    EXPECT_EQ(e.Data1, file[at]) << "the reader's notes in file order";
                    if (current != nullptr) {
                        current->push_back({status & 15, file[at], e.Time});
                    } else {
                        setup.push_back({status & 15, file[at], e.Time});
                        setupTicks.push_back(tick);
                    }
                }
            }
            at += static_cast<std::size_t>(size);
        }
    }
    return sections;
}

// Note-ons per channel in the section; a note that repeats the key of a note started at
// most 6 ticks earlier on its channel counts once (the track clean-up joins them).
std::array<int, 16> PlainNotesPerChannel(const std::vector<PlainNote>& notes) {
    std::array<int, 16> counts{};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const PlainNote& n = notes[i];
        const bool repeat = std::any_of(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(i), [&](const PlainNote& o) {
            return o.channel == n.channel && o.key == n.key && o.time > n.time - 7;
        });
        if (!repeat) ++counts[static_cast<std::size_t>(n.channel)];
    }
    return counts;
}

int StyleNotes(int part, int slot) {
    if (!StyleHeaders.Contains(part, slot)) return 0;
    const TrackHeader& h = StyleHeaders(part, slot);
    int n = 0;
    for (std::int32_t i = 0; i < h.EventCount; ++i)
        if ((StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)].Status & 0xF0) == 0x90) ++n;
    return n;
}

class SffRealFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::is_directory(YamahaFolder())) GTEST_SKIP() << "no test data at " << YamahaFolder();
    }
    void Reset() {
        sfftest::ResetSffReaderWorld();
        InitModelNames();
        SffDeviceModel = "TYROS";   // no MegaVoice replacement: the notes stay as the file has them
    }
};

TEST_F(SffRealFiles, DestinationLoadFindsEveryPartWithTheNotesOfItsChannels) {
    int styles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(YamahaFolder())) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        const Bytes bytes = ReadAll(entry.path());
        Reset();
        Bytes head(1024, 0);
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 1024), head.begin());
        SourceModel = DestinationModel = kSffModel;
        if (DetectFileFormat(head) != kSffModel) {
            EXPECT_EQ(LoadYamahaStyleFile(path), 0) << "not an SFF file, refused";
            continue;
        }
        ++styles;
        EXPECT_NE(entry.path().filename(), "_BALAD2.STY");
        std::vector<MidiEvent> plain;
        std::vector<MidiMetaEvent> meta;
        MidifileFailure failure;
        ASSERT_GT(ParseMidifile(bytes, plain, meta, false, failure), 0) << failure.what;
        const auto sections = SectionsOf(bytes, plain);

        SourceModel = DestinationModel = kSffModel;
        ASSERT_EQ(LoadYamahaStyleFile(path), kTrue);
        EXPECT_GT(CasmBlockCount, 0);
        int partsFound = 0;
        for (std::uint8_t part = 0; part < DestinationPartCount; ++part) {
            const std::string name = SffPartSearchName(part, DestHas4Variations);
            const auto found = std::find_if(sections.begin(), sections.end(),
                                            [&](const auto& s) { return s.first.find(name) != std::string::npos; });
            if (found == sections.end()) continue;
            SCOPED_TRACE(name);
            ++partsFound;
            const auto expected = PlainNotesPerChannel(found->second);
            int total = 0;
            for (int channel = 0; channel < 16; ++channel) {
                SCOPED_TRACE(channel);
                const CasmRecord* record = CasmRecordAt(part, channel);
                ASSERT_NE(record, nullptr);
                // A channel without channel rules in the part's block is not part of the style.
                if (record->CtabFound == 0) continue;
                EXPECT_EQ(StyleNotes(part, channel), expected[static_cast<std::size_t>(channel)]);
                total += expected[static_cast<std::size_t>(channel)];
            }
            // A section may be only its marker (a user style's unfinished intro, say).
            const bool played = std::any_of(expected.begin(), expected.end(), [](int n) { return n > 0; });
            EXPECT_EQ(total > 0, played);
        }
        EXPECT_GT(partsFound, 0);
    }
    EXPECT_GT(styles, 0);
}

TEST_F(SffRealFiles, ImportFillsEveryPartWithNotesInC) {
    for (const auto& entry : std::filesystem::directory_iterator(YamahaFolder())) {
        const std::string path = entry.path().string();
        SCOPED_TRACE(path);
        Reset();
        SourceModel = kSffModel;
        DestinationModel = 5;
        const Bytes bytes = ReadAll(entry.path());
        Bytes head(1024, 0);
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), 1024), head.begin());
        if (DetectFileFormat(head) != kSffModel) {
            EXPECT_EQ(ImportYamahaStyleFile(kSffModel, path), 0);
            continue;
        }
        // Which channels sound in C major, minor or seventh by their channel rules, as the
        // destination load reads them: a channel that the rules mute for all three (a note
        // mute or chord mute without those bits) gives the import nothing.
        std::map<std::string, std::array<bool, 16>> sounding;
        SourceModel = DestinationModel = kSffModel;
        ASSERT_EQ(LoadYamahaStyleFile(path), kTrue);
        for (std::uint8_t part = 0; part < DestinationPartCount; ++part) {
            std::array<bool, 16>& channels = sounding[SffPartSearchName(part, DestHas4Variations)];
            for (int c = 0; c < 16; ++c) {
                const CasmRecord* r = CasmRecordAt(part, c);
                channels[static_cast<std::size_t>(c)] = r != nullptr && (r->PlaysMajor || r->PlaysMinor || r->PlaysSeventh);
            }
        }
        Reset();
        SourceModel = kSffModel;
        DestinationModel = 5;
        ASSERT_EQ(ImportYamahaStyleFile(kSffModel, path), kTrue);
        std::vector<MidiEvent> plain;
        std::vector<MidiMetaEvent> meta;
        MidifileFailure failure;
        ASSERT_GT(ParseMidifile(bytes, plain, meta, false, failure), 0);
        const auto sections = SectionsOf(bytes, plain);
        for (std::uint8_t part = 0; part < SourcePartCount; ++part) {
            const std::string name = SffPartSearchName(part, SourceHas4Variations);
            const auto found = std::find_if(sections.begin(), sections.end(),
                                            [&](const auto& s) { return s.first.find(name) != std::string::npos; });
            if (found == sections.end()) continue;
            SCOPED_TRACE(name);
            const auto expected = PlainNotesPerChannel(found->second);
            const std::array<bool, 16>& sounds = sounding[name];
            bool played = false;
            for (std::size_t c = 0; c < 16; ++c) played = played || (expected[c] > 0 && sounds[c]);
            int notes = 0;
            for (int slot = 0; slot < 3 * ImpTrackStride; ++slot) {
                const TrackHeader& h = ImpHeaders(part, slot);
                for (std::int32_t i = 0; i < h.EventCount; ++i) {
                    const MidiEvent& e = ImpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                    if ((e.Status & 0xF0) != 0x90) continue;
                    ++notes;
                    EXPECT_LE(e.Data1, 127);
                }
            }
            EXPECT_EQ(notes > 0, played);
        }
    }
}

}  // namespace
}  // namespace qv
