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

// The sections of a plain reading: upper-cased marker text -> [start, end).
struct PlainSection { std::int32_t start; std::int32_t end; };

std::map<std::string, PlainSection> PlainSections(const std::vector<MidiMetaEvent>& meta) {
    std::vector<MidiMetaEvent> sorted;
    for (const MidiMetaEvent& m : meta)
        if (m.Text.size() >= 2 && static_cast<std::uint8_t>(m.Text[0]) == 0xFF) sorted.push_back(m);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.Time < b.Time; });
    std::map<std::string, PlainSection> sections;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (static_cast<std::uint8_t>(sorted[i].Text[1]) != 0x06 || sorted[i].Text.size() < 3) continue;
        PlainSection s{sorted[i].Time, kEndMarkerTime};
        for (std::size_t j = i + 1; j < sorted.size(); ++j) {
            const auto type = static_cast<std::uint8_t>(sorted[j].Text[1]);
            if (type == 0x06 || type == 0x2F) { s.end = sorted[j].Time; break; }
        }
        sections[Upper(sorted[i].Text.substr(3))] = s;
    }
    return sections;
}

// Note-ons per channel in the section; a note that repeats the key of a note started at
// most 6 ticks earlier on its channel counts once (the track clean-up joins them).
std::array<int, 16> PlainNotesPerChannel(const std::vector<MidiEvent>& events, const PlainSection& s) {
    std::array<int, 16> counts{};
    std::vector<const MidiEvent*> seen;
    for (const MidiEvent& e : events) {
        if ((e.Status & 0xF0) != 0x90 || IsEndMarker(e) || e.Time < s.start || e.Time >= s.end) continue;
        const bool repeat = std::any_of(seen.begin(), seen.end(), [&](const MidiEvent* o) {
            return o->Status == e.Status && o->Data1 == e.Data1 && o->Time > e.Time - 7;
        });
        seen.push_back(&e);
        if (!repeat) ++counts[e.Status & 15];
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
        const auto sections = PlainSections(meta);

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
            const auto expected = PlainNotesPerChannel(plain, found->second);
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
        ASSERT_EQ(ImportYamahaStyleFile(kSffModel, path), kTrue);
        std::vector<MidiEvent> plain;
        std::vector<MidiMetaEvent> meta;
        MidifileFailure failure;
        ASSERT_GT(ParseMidifile(bytes, plain, meta, false, failure), 0);
        const auto sections = PlainSections(meta);
        for (std::uint8_t part = 0; part < SourcePartCount; ++part) {
            const std::string name = SffPartSearchName(part, SourceHas4Variations);
            const auto found = std::find_if(sections.begin(), sections.end(),
                                            [&](const auto& s) { return s.first.find(name) != std::string::npos; });
            if (found == sections.end()) continue;
            SCOPED_TRACE(name);
            const auto expected = PlainNotesPerChannel(plain, found->second);
            const bool played = std::any_of(expected.begin(), expected.end(), [](int n) { return n > 0; });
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
