// Export -> import round trips of whole styles: what the export writes as MIDI files comes
// back as the same parts, tracks, notes and channel data, in every way of cutting a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "importexport_test_support.h"

namespace qv {
namespace {

using namespace impexptest;

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Rewrites every marker of the "PartInfo" track (controller 31 on channel 16) as another
// three-byte message: the way a sequencer user marks the parts in the other modes.
Bytes RewriteMarkers(Bytes file, std::array<std::uint8_t, 3> marker) {
    const std::string name = "PartInfo";
    const auto at = std::search(file.begin(), file.end(), name.begin(), name.end());
    EXPECT_NE(at, file.end());
    for (auto it = at; it + 2 < file.end(); ++it)
        if (it[0] == 0xBE && it[1] == 0x1F) std::copy(marker.begin(), marker.end(), it);
    return file;
}

using StylePartsRoundTrip = SffStyleWorld;

// An empty Wersi style of the model: eight parts of its chord groups of eight tracks.
void ShapeWersiStyle(std::uint8_t model, std::uint8_t chordGroups) {
    DestinationModel = SourceModel = model;
    ChordGroups = chordGroups;
    TracksPerChord = 8;
    DestinationPartCount = 8;
    StyleHeaders.Dim(19, chordGroups * 8 - 1);
    ClearStyleData();
}

// An empty Wersi Pegasus style: eight parts of eight chord groups of eight tracks.
void ShapePegasusStyle() { ShapeWersiStyle(20, 8); }

TEST_F(StylePartsRoundTrip, AllPartsInOneFileComeBackInEveryRecognitionMode) {
    const StyleContent before = TakeContent();
    ASSERT_EQ(before.notes.size(), 3u * DestinationPartCount);
    ExpAllParts = kTrue;
    const std::string file = folder_.File("Beat.mid");
    AnswerFileDialog(file);
    ASSERT_TRUE(ExportStyleParts());
    const Bytes exported = ReadBytes(file);
    ASSERT_FALSE(exported.empty());
    EXPECT_EQ(ModelPaths[kMidiFileModel], folder_.Path());

    struct Case {
        const char* what;
        std::uint8_t mode;
        Bytes file;
    };
    ExpCreateEmptyBars = kTrue;
    AnswerFileDialog(folder_.File("Gaps.mid"));
    ASSERT_TRUE(ExportStyleParts());
    const Case cases[] = {
        {"control 31", 0, exported},
        {"bank select", 1, RewriteMarkers(exported, {0xBE, 0x00, 0x05})},
        {"note 0", 2, RewriteMarkers(exported, {0x9E, 0x00, 0x40})},
        {"empty bars", 3, ReadBytes(folder_.File("Gaps.mid"))},
        {"control 31, empty bars between the parts", 0, ReadBytes(folder_.File("Gaps.mid"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.File(std::string("In") + std::to_string(c.mode) + ".mid");
        WriteBytes(path, c.file);
        EmptyStyle();
        StyleName = "other";
        ExpPartRecognizeMode = c.mode;
        AnswerFileDialog(path);
        ASSERT_TRUE(ImportStyleParts());
        const StyleContent after = TakeContent();
        EXPECT_EQ(after.notes, before.notes);
        EXPECT_EQ(after.casm, before.casm);
        EXPECT_EQ(StyleName, "Beat");
        EXPECT_NE(ImportHasCasm, kFalse);
    }
}

TEST_F(StylePartsRoundTrip, OneFilePerPartComesBackIntoTheTickedParts) {
    const StyleContent before = TakeContent();
    ExpAllParts = kFalse;
    AnswerFileDialog(folder_.File("Beat___.mid"));
    ASSERT_TRUE(ExportStyleParts());
    for (int p = 0; p < DestinationPartCount; ++p)
        EXPECT_TRUE(std::filesystem::exists(folder_.File("Beat " + ImportExportWindow.PartCodes[static_cast<std::size_t>(p)] + ".mid")))
            << p;

    EmptyStyle();
    // The user picks the file of the first ticked part; the others are found by their codes.
    AnswerFileDialog(folder_.File("Beat " + ImportExportWindow.PartCodes[0] + ".mid"));
    ASSERT_TRUE(ImportStyleParts());
    const StyleContent after = TakeContent();
    EXPECT_EQ(after.notes, before.notes);
    EXPECT_EQ(after.casm, before.casm);
}

// A one-part import fills that part and leaves the others as they were, also a part that
// an earlier conversion left without a source.
TEST_F(StylePartsRoundTrip, ImportingOnePartLeavesTheOtherPartsAlone) {
    ExpAllParts = kFalse;
    TickParts({2});
    AnswerFileDialog(folder_.File("One___.mid"));
    ASSERT_TRUE(ExportStyleParts());
    const std::vector<std::string> part2 = Notes(2, 9);
    sfftest::PutNotes(2, 9, {{0, 40, 50, 100}});
    const StyleContent before = TakeContent();
    PartAssignment.fill(99);
    AnswerFileDialog(folder_.File("One " + ImportExportWindow.PartCodes[2] + ".mid"));
    ASSERT_TRUE(ImportStyleParts());
    const StyleContent after = TakeContent();
    EXPECT_EQ(Notes(2, 9), part2);
    for (const auto& [key, notes] : before.notes) {
        if (key.first == 2) continue;
        EXPECT_EQ(after.notes.count(key) ? after.notes.at(key) : std::vector<std::string>{}, notes)
            << "part " << key.first << " slot " << key.second;
    }
}

// The parts above 16 of a four-variation style are exported as themselves.
TEST_F(StylePartsRoundTrip, APartAbove16IsExportedAsItself) {
    // A destination of 20 parts in the style buffer's 30.
    DestinationPartCount = 20;
    sfftest::PutNotes(17, 9, {{0, 77, 77, 77}});
    TickParts({17});
    ImportExportWindow.PartCodes[17] = "P17";
    ExpAllParts = kFalse;
    AnswerFileDialog(folder_.File("Big___.mid"));
    ASSERT_TRUE(ExportStyleParts());
    const std::string written = folder_.File("Big " + ImportExportWindow.PartCodes[17] + ".mid");
    const Bytes file = ReadBytes(written);
    ASSERT_FALSE(file.empty());
    std::vector<MidiEvent> events;
    std::vector<MidiMetaEvent> meta;
    MidifileFailure failure;
    ASSERT_GT(ParseMidifile(file, events, meta, false, failure), 0) << failure.what;
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const MidiEvent& e) {
        return (e.Status & 0xF0) == 0x90 && e.Data1 == 77 && e.Data2 == 77;
    }));
}

// CASM texts belong to the track that carries them: a track without them gets the default
// channel data of its own track, not the texts of the track before.
TEST_F(StylePartsRoundTrip, ATrackWithoutCasmTextsTakesNoneFromTheTrackBefore) {
    ExpAllParts = kTrue;
    const std::string path = folder_.File("Casm.mid");
    AnswerFileDialog(path);
    ASSERT_TRUE(ExportStyleParts());
    // Strip the CASM texts of the chord track (the third style track written).
    Bytes file = ReadBytes(path);
    int seen = 0;
    for (std::size_t i = 0; i + 4 < file.size(); ++i) {
        if (file[i] == 'M' && file[i + 1] == 'T' && file[i + 2] == 'r' && file[i + 3] == 'k') ++seen;
        if (seen == 12 && file[i] == 'C' && file[i + 1] == 'A' && file[i + 2] == 'S' && file[i + 3] == 'M') file[i] = 'X';
    }
    WriteBytes(path, file);
    EmptyStyle();
    ExpPartRecognizeMode = 0;
    AnswerFileDialog(path);
    ASSERT_TRUE(ImportStyleParts());
    CasmRecord defaults;
    InitCasmRecord(defaults, 10);
    ASSERT_NE(CasmRecordAt(0, 10), nullptr);
    EXPECT_EQ(CasmText(*CasmRecordAt(0, 10)), CasmText(defaults));
    EXPECT_NE(CasmText(*CasmRecordAt(0, 9)), CasmText(defaults));
}

// A destination of eight chord groups of eight tracks (Wersi Pegasus): the part information
// follows 64 style tracks, and the markers still cut the file into every part.
TEST_F(StylePartsRoundTrip, AllPartsOfSixtyFourTracksComeBackByTheirMarkers) {
    ShapePegasusStyle();
    for (int p = 0; p < DestinationPartCount; ++p) {
        sfftest::PutNotes(p, 0, {{0, 40 + p, 90, 100}, {768, 50 + p, 80, 100}});
        // Every track of a part carries the part's length, as a loaded style's do.
        for (int s = 0; s < 64; ++s) {
            StyleHeaders(p, s).LengthTicks = 1536;
            StyleHeaders(p, s).LengthBars = 2;
        }
    }
    ImportExportWindow.PatternBoxes = 8;
    ImportExportWindow.PatternTicked.fill(true);
    const auto notes = [] { return NotesByTrack(64); };
    const auto before = notes();
    ASSERT_EQ(before.size(), 8u);
    ExpAllParts = kTrue;
    for (const std::int16_t emptyBars : {kFalse, kTrue}) {
        SCOPED_TRACE(emptyBars ? "empty bars" : "parts back to back");
        ExpCreateEmptyBars = emptyBars;
        const std::string path = folder_.File(emptyBars ? "PegasusGaps.mid" : "Pegasus.mid");
        AnswerFileDialog(path);
        ASSERT_TRUE(ExportStyleParts());
        ClearStyleData();
        ASSERT_TRUE(notes().empty());
        ExpPartRecognizeMode = 0;
        Fake().dialogs.messages.clear();
        AnswerFileDialog(path);
        ASSERT_TRUE(ImportStyleParts());
        EXPECT_TRUE(Fake().dialogs.messages.empty());
        EXPECT_EQ(notes(), before);
    }
}

// An empty Wersi Pegasus2 style: eight parts, of which the second intro (part 5) and the
// second ending (part 7) are hidden, of six chord groups of eight tracks.
void ShapePegasus2Style() { ShapeWersiStyle(21, 6); }

// All parts of a Pegasus2 style in one file: its six shown parts, one marker each, come back
// into the parts they were exported from (the ending into part 6), each chord type's pattern
// into its own chord type, in every way the markers can be given; the hidden parts keep what
// they hold. A file with a marker too few is refused.
TEST_F(StylePartsRoundTrip, AllPartsOfAPegasus2StyleComeBackIntoTheirOwnParts) {
    ShapePegasus2Style();
    const int bars[8] = {2, 2, 1, 1, 4, 0, 7, 0};
    // Notes in every track, as the conversion fills a chord group left empty from another,
    // each chord type's pattern its own (a part that came back with its chord types
    // exchanged would show it); every track of a part carries the part's length, as a
    // loaded style's do.
    auto fill = [](int p, int partBars, int key) {
        for (int s = 0; s < 48; ++s) {
            const int typeKey = key + 2 * (s / 8);
            sfftest::PutNotes(p, s, {{0, typeKey, 90, 100}, {(partBars - 1) * 768 + 384, typeKey + 1, 80, 100}});
            StyleHeaders(p, s).LengthTicks = partBars * 768;
            StyleHeaders(p, s).LengthBars = static_cast<std::int16_t>(partBars);
        }
    };
    for (int p = 0; p < DestinationPartCount; ++p)
        if (bars[p] > 0) fill(p, bars[p], 40 + 2 * p);
    ImportExportWindow.PatternBoxes = 6;
    ImportExportWindow.PatternTicked.fill(true);
    const auto notes = [] { return NotesByTrack(48); };
    const auto exported = notes();
    ASSERT_EQ(exported.size(), 6u * 48);
    ExpAllParts = kTrue;
    AnswerFileDialog(folder_.File("Trance.mid"));
    ASSERT_TRUE(ExportStyleParts());
    ExpCreateEmptyBars = kTrue;
    AnswerFileDialog(folder_.File("TranceGaps.mid"));
    ASSERT_TRUE(ExportStyleParts());
    const Bytes plain = ReadBytes(folder_.File("Trance.mid"));
    // The first marker made another controller: five markers are left for six parts.
    Bytes fewer = plain;
    const std::string info = "PartInfo";
    for (auto it = std::search(fewer.begin(), fewer.end(), info.begin(), info.end()); it + 1 < fewer.end(); ++it)
        if (it[0] == 0xBE && it[1] == 0x1F) {
            it[1] = 0x07;
            break;
        }

    struct Case {
        const char* what;
        std::uint8_t mode;
        Bytes file;
        bool comesBack;
    };
    const Case cases[] = {
        {"control 31", 0, plain, true},
        {"bank select", 1, RewriteMarkers(plain, {0xBE, 0x00, 0x05}), true},
        {"note 0", 2, RewriteMarkers(plain, {0x9E, 0x00, 0x40}), true},
        {"control 31, empty bars between the parts", 0, ReadBytes(folder_.File("TranceGaps.mid")), true},
        {"a marker too few", 0, fewer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder_.File("In.mid");
        WriteBytes(path, c.file);
        ClearStyleData();
        // What the hidden parts hold stays there (of their partners' lengths, which the
        // conversion leaves as they are).
        fill(5, 4, 90);
        fill(7, 7, 92);
        auto expected = exported;
        for (int s = 0; s < 48; ++s) {
            expected[{5, s}] = Notes(5, s);
            expected[{7, s}] = Notes(7, s);
        }
        const auto before = notes();
        ExpPartRecognizeMode = c.mode;
        Fake().dialogs.messages.clear();
        AnswerFileDialog(path);
        EXPECT_EQ(ImportStyleParts(), c.comesBack);
        if (c.comesBack) {
            EXPECT_TRUE(Fake().dialogs.messages.empty());
            EXPECT_EQ(Differences(StyleContent{expected, {}}, StyleContent{notes(), {}}), "");
        } else {
            ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
            EXPECT_NE(Fake().dialogs.messages[0].text.find("Wrong number of markers"), std::string::npos);
            EXPECT_EQ(notes(), before);
        }
    }
}

// The expression controllers of a style track as "time value".
std::vector<std::string> Expressions(int part, int slot) {
    std::vector<std::string> found;
    const TrackHeader& h = StyleHeaders(part, slot);
    for (std::int32_t i = 0; i < h.EventCount; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
        if ((e.Status & 0xF0) == 0xB0 && e.Data1 == 11) found.push_back(std::to_string(e.Time) + " " + std::to_string(e.Data2));
    }
    return found;
}

// Where two files first differ, "" when they are the same.
std::string FirstDifference(const Bytes& a, const Bytes& b) {
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() && ib == b.end()) return "";
    return "byte " + std::to_string(ia - a.begin()) + " of " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// Drum notes of one and three ticks that end on an odd tick, an expression fade behind the
// notes at the end of a fill, an intro or an ending, and the last track of a chord group while
// tracks before it are empty, come back from an all-parts file as they were: the file
// exported again is the file exported first. For keyboards that keep the expression in their
// tracks (the Wersi models) and for one that keeps a track's start expression apart (SFF).
TEST_F(StylePartsRoundTrip, ShortDrumNotesAFadeAtThePartEndAndALastTrackComeBack) {
    struct Case {
        const char* what;
        int model;
        int drumSlot;
        int fadeSlot;
        int lastSlot;   // the last track of a chord group
    };
    const Case cases[] = {
        {"Yamaha SFF", 33, 8, 10, 15},
        {"Wersi Pegasus", 20, 0, 3, 7},
        {"Wersi Pegasus2", 21, 0, 3, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        if (c.model == 20) ShapePegasusStyle();
        if (c.model == 21) ShapePegasus2Style();
        ASSERT_EQ(DestinationModel, c.model);
        TickParts(AllParts());
        ImportExportWindow.PatternBoxes = std::max<int>(ChordGroups, 3);
        ImportExportWindow.PatternTicked.fill(true);
        const int slots = std::max(TracksPerChord * ChordGroups, 16);
        // A Wersi style has a pattern in every chord group (the conversion fills the missing
        // ones); the SFF tracks are its sixteen channels.
        const int groups = c.model == 33 ? 1 : ChordGroups;
        std::vector<int> parts;
        for (int p = 0; p < DestinationPartCount; ++p) {
            if (c.model == 21 && (p == 5 || p == 7)) continue;   // hidden, left out of the file
            parts.push_back(p);
            for (int g = 0; g < groups; ++g) {
                sfftest::PutNotes(p, c.drumSlot + 8 * g, {{0, 36, 100, 3}, {192, 42, 90, 1}, {384, 38, 100 - p - g, 3}});
                // A main variation of a Wersi style takes no expression events; the other parts do.
                std::vector<MidiEvent> fade;
                for (int i = 0; i < 2 && p >= PartRoleCounts[0]; ++i) {
                    MidiEvent e{};
                    e.Time = 1536 - 96 + 48 * i;
                    e.Status = static_cast<std::uint8_t>(0xB0 + (c.fadeSlot & 15));
                    e.Data1 = 11;
                    e.Data2 = static_cast<std::uint8_t>(90 - 30 * i);
                    fade.push_back(e);
                }
                sfftest::PutNotes(p, c.fadeSlot + 8 * g, {{0, 60 + p + g, 80, 700}, {768, 64, 80, 600}}, fade);
                sfftest::PutNotes(p, c.lastSlot + 8 * g, {{384, 72 + g, 70, 300}});
            }
            for (int s = 0; s < slots; ++s) {
                StyleHeaders(p, s).LengthTicks = 1536;
                StyleHeaders(p, s).LengthBars = 2;
            }
        }
        auto content = [&] {
            std::map<std::pair<int, int>, std::vector<std::string>> all;
            for (const int p : parts)
                for (int g = 0; g < groups; ++g)
                    for (const int s : {c.drumSlot, c.fadeSlot, c.lastSlot}) all[{p, s + 8 * g}] = Notes(p, s + 8 * g);
            return all;
        };
        const auto exported = content();
        ExpAllParts = kTrue;
        ExpPartRecognizeMode = 0;
        const std::string first = folder_.File(std::string("First") + std::to_string(c.model) + ".mid");
        const std::string again = folder_.File(std::string("Again") + std::to_string(c.model) + ".mid");
        AnswerFileDialog(first);
        ASSERT_TRUE(ExportStyleParts());
        ClearStyleData();
        AnswerFileDialog(first);
        ASSERT_TRUE(ImportStyleParts());
        EXPECT_EQ(Differences(StyleContent{exported, {}}, StyleContent{content(), {}}), "");
        const int ending = parts.back();
        const std::vector<std::string> fade = Expressions(ending, c.fadeSlot);
        EXPECT_NE(std::find(fade.begin(), fade.end(), "1440 90"), fade.end()) << ::testing::PrintToString(fade);
        AnswerFileDialog(again);
        ASSERT_TRUE(ExportStyleParts());
        EXPECT_EQ(FirstDifference(ReadBytes(first), ReadBytes(again)), "");
    }
}

// A part whose chord groups differ in length (a Pegasus style converted from a keyboard of
// three chord groups: a major pattern of one to three bars, a minor one of two, five empty
// groups) takes one span in every track of an all-parts file, the longest, and its markers
// say that span, also the last part's end: each part comes back whole, and the file
// exported again is the file exported first.
TEST_F(StylePartsRoundTrip, APartWhoseChordGroupsDifferInLengthComesBackWhole) {
    ShapePegasusStyle();
    TickParts(AllParts());
    ImportExportWindow.PatternBoxes = 8;
    ImportExportWindow.PatternTicked.fill(true);
    // The major patterns' bars; the two mains of a Pegasus style are as long as each other.
    const int majorBars[8] = {2, 2, 1, 1, 3, 1, 2, 1};
    for (int p = 0; p < DestinationPartCount; ++p) {
        const int bars = majorBars[p];
        sfftest::PutNotes(p, 2, {{0, 40 + p, 90, 100}, {(bars - 1) * 768 + 384, 41 + p, 80, 100}});
        sfftest::PutNotes(p, 8 + 2, {{0, 50 + p, 90, 100}, {1152, 51 + p, 80, 100}});
        for (int s = 0; s < 64; ++s) {
            const int length = s < 8 ? bars : s < 16 ? 2 : 0;
            StyleHeaders(p, s).LengthTicks = length * 768;
            StyleHeaders(p, s).LengthBars = static_cast<std::int16_t>(length);
        }
    }
    const auto notes = [] { return NotesByTrack(64); };
    const auto exported = notes();
    ASSERT_EQ(exported.size(), 16u);
    ExpAllParts = kTrue;
    ExpPartRecognizeMode = 0;
    const std::string first = folder_.File("Groups.mid");
    const std::string again = folder_.File("GroupsAgain.mid");
    AnswerFileDialog(first);
    ASSERT_TRUE(ExportStyleParts());
    ClearStyleData();
    AnswerFileDialog(first);
    ASSERT_TRUE(ImportStyleParts());
    EXPECT_EQ(Differences(StyleContent{exported, {}}, StyleContent{notes(), {}}), "");
    AnswerFileDialog(again);
    ASSERT_TRUE(ExportStyleParts());
    EXPECT_EQ(FirstDifference(ReadBytes(first), ReadBytes(again)), "");
}

// A Pegasus style's own sound numbers (bank x 128 + program) travel as the bank LSB message
// and the program: a kit in bank 5 and sounds of banks 0, 1 and 3 (one in the sixth chord
// group) come back on their tracks.
TEST_F(StylePartsRoundTrip, PegasusSoundsComeBackThroughAnAllPartsFile) {
    ShapePegasusStyle();
    const std::map<int, int> sounds = {{0, 5 * 128 + 5}, {1, 5 * 128 + 5}, {2, 128 + 10}, {3, 48}, {42, 3 * 128 + 20}};
    for (int p = 0; p < DestinationPartCount; ++p)
        for (const auto& [slot, sound] : sounds) {
            sfftest::PutNotes(p, slot, {{0, 40 + slot, 90, 100}});
            StyleHeaders(p, slot).Sound = sound & 127;
            StyleHeaders(p, slot).BankSelectMsb = static_cast<std::int16_t>(sound / 128);
        }
    ImportExportWindow.PatternBoxes = 8;
    ImportExportWindow.PatternTicked.fill(true);
    auto soundsOf = [&] {
        std::map<std::pair<int, int>, int> all;
        for (int p = 0; p < DestinationPartCount; ++p)
            for (const auto& [slot, sound] : sounds)
                all[{p, slot}] = StyleHeaders(p, slot).BankSelectMsb * 128 + (StyleHeaders(p, slot).Sound & 127);
        return all;
    };
    const auto before = soundsOf();
    ExpAllParts = kTrue;
    const std::string path = folder_.File("PegasusSounds.mid");
    AnswerFileDialog(path);
    ASSERT_TRUE(ExportStyleParts());
    ClearStyleData();
    for (int p = 0; p < DestinationPartCount; ++p)
        for (const auto& [slot, sound] : sounds) StyleHeaders(p, slot).Sound = StyleHeaders(p, slot).BankSelectMsb = 0;
    ExpPartRecognizeMode = 0;
    AnswerFileDialog(path);
    ASSERT_TRUE(ImportStyleParts());
    EXPECT_EQ(soundsOf(), before);
}

// A Wersi Pegasus selects its bank by the LSB message alone, and our export writes its program
// changes so: an LSB from a file our export wrote for a Pegasus (its first track is the
// export's own, and no program change sends an MSB) is the Wersi bank. A file of another
// program, or one of ours written for another keyboard, keeps the MSB it sends (or 0): its LSB
// picks a variation.
TEST_F(StylePartsRoundTrip, APegasusTakesTheBankLsbAsItsBankOnlyFromOurPegasusExport) {
    struct Case {
        const char* what;
        bool ourFirstTrack;   // the first track as our export writes it
        bool msbMessage;      // the program change comes with an MSB message of 0
        std::int16_t bank;    // the Wersi bank the header gets
    };
    const Case cases[] = {
        {"our export for a Pegasus", true, false, 3},
        {"our export for another keyboard", true, true, 0},
        {"another program's variation beside an MSB of 0", false, true, 0},
        {"another program's LSB alone", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShapePegasusStyle();
        ExpAllParts = kFalse;
        TickParts({0});
        sfftest::SffTrack first, style;
        first.Raw(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
        first.Raw(0, {0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0});
        if (c.msbMessage) style.Controller(0, 0, 0, 0);
        style.Controller(0, 0, 32, 3);
        style.Raw(0, {0xC0, 20});
        style.Note(0, 0, 40, 90, 100);
        Bytes file = sfftest::MidiHead(2);
        // Our export ends its first track 262143 ticks on; other programs where the song ends.
        sfftest::Append(file, first.Chunk(c.ourFirstTrack ? 262143 : 16384));
        sfftest::Append(file, style.Chunk(768));
        const std::string path = folder_.File("Bank.mid");
        WriteBytes(path, file);
        AnswerFileDialog(path);
        ASSERT_TRUE(ImportStyleParts());
        EXPECT_EQ(Notes(0, 0), std::vector<std::string>{"0 40 90 100"});
        EXPECT_EQ(StyleHeaders(0, 0).Sound & 127, 20);
        EXPECT_EQ(StyleHeaders(0, 0).BankSelectMsb, c.bank);
        EXPECT_EQ(StyleHeaders(0, 0).BankSelectLsb, 3);
    }
}

}  // namespace
}  // namespace qv
