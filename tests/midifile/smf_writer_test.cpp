/*
 * Checks the MIDI file writer by filling global style, import or song data, calling
 * WriteMidiHeader or CreateMidifile, and reading the result back as bytes, chunks and decoded
 * events. The writer takes its input from globals (models, part counts, headers, tempo, window
 * fields) and leaves results in others, such as PlayFileName, MidifileLength and PartStartTicks.
 * So each test sets those up first, and a test that reshapes the style does so before it stores
 * notes, because reshaping clears them. Expected times count 192 ticks to a quarter note, which
 * makes a 4/4 bar 768 ticks. In the chunk lists index 0 is MThd, and in files of several tracks
 * index 1 is the conductor.
 */
#include "midifile/smf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "convert/part_names.h"
#include "converter/converter.h"
#include "convert/track_names.h"
#include "midifile_test_support.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using namespace testing_midifile;

// Two events at delta 0, 15 bytes together. The time signature stores its denominator as a power
// of two, so 04 02 is 4/4. The tempo is in microseconds per quarter note: 07 A1 20 is 500,000,
// which is 120 beats a minute.
const Bytes kConductor44At120 = {0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,
                                 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
// The delta before the end-of-track event is a variable-length number with 7 bits a byte: 8F FF 7F
// gives 15 * 16384 + 127 * 128 + 127 = 262143 ticks. With these 6 bytes the conductor's body is 15
// + 6 = 21 bytes long.
const Bytes kConductorEnd = {0x8F, 0xFF, 0x7F, 0xFF, 0x2F, 0x00};

// Every slot of the part gets the length in bars (a style's tracks share their part's length).
void SetPartBars(int part, std::int16_t bars) {
    // LastSlot is an inclusive index, hence the <=. The loop follows the present shape of the
    // headers, so a test that calls ShapeStyle must do that before it sets lengths.
    for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
        StyleHeaders(part, slot).LengthBars = bars;
        // The tick length uses BarTicks as it stands at this call, not as a later write may set
        // it.
        StyleHeaders(part, slot).LengthTicks = bars * BarTicks;
    }
}

// Gives the style its number of slots: tracks per chord group times groups. Dim takes the highest
// index, so 5 tracks and 3 groups make slots 0 to 14. The data is cleared after the resize, so
// anything put into the style earlier is gone; call this before PutStyle and SetPartBars.
void ShapeStyle(int tracksPerChord, int chordGroups) {
    TracksPerChord = static_cast<std::uint8_t>(tracksPerChord);
    ChordGroups = static_cast<std::uint8_t>(chordGroups);
    StyleHeaders.Dim(96, tracksPerChord * chordGroups - 1);
    ClearStyleData();
}

// Puts the globals back to a known state around each test. The tests rely on it when they expect
// temp0.mid as their first play file and an empty PlayFileName before a refused write. Model 6
// with ten parts is just the starting point, and many tests replace one or both.
class SmfWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        RemovePrivateTempFolder();
        DestinationModel = 6;
        DestinationPartCount = 10;
    }
    void TearDown() override {
        // A test may install a platform that points at an object on its own stack. A failed ASSERT
        // leaves the test body early, so the fake platform is put back here as well, before the
        // next test can reach a dead object.
        ResetFakePlatform();
        RemovePrivateTempFolder();
    }
    // Builds the full path that a play file is expected to get inside the private folder.
    static std::string Temp(const std::string& name) { return PrivateTempFolder() + "/" + name; }
};

// The header chunk takes 14 bytes (4 id, 4 length, 6 data), so position comes back as 14, the
// offset of MTrk. The return value is the next free byte: 14 + 8 for the track's id and length +
// 15 conductor bytes = 37. No end event follows, since the track goes on with the notes.
TEST_F(SmfWriterTest, HeaderOfASingleTrackFileOpensItsTrackWithTheConductorEvents) {
    MidiImage image(1025, 0);
    // A value other than 0 shows that the writer sets the position itself and does not add to what
    // the caller passes in.
    std::int32_t position = 99;
    EXPECT_EQ(WriteMidiHeader(position, 1, image, 2, 6, ""), 37);
    EXPECT_EQ(position, 14);
    const Bytes expected = Concat({{0x4D, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0xC0,
                                    0x4D, 0x54, 0x72, 0x6B, 0x00, 0x00, 0x00, 0x15},
                                   kConductor44At120});
    EXPECT_EQ(Hex(Bytes(image.begin(), image.begin() + 37)), Hex(expected));
}

// Here the conductor is a track of its own, so its end event follows and the header ends at 37 + 6
// = 43. The announced count adds the conductor to the given tracks, 5 + 1 = 6, and an export of
// all parts adds PartInfo too, 16 + 1 + 1 = 18.
TEST_F(SmfWriterTest, HeaderOfSeveralTracksClosesTheConductorTrack) {
    struct Case { const char* what; std::uint8_t tracks; std::uint8_t kind; int format; int count; int end; };
    const Case cases[] = {
        {"play all, 5 tracks", 5, 3, 1, 6, 43},
        {"export all, 16 tracks and PartInfo", 16, 1, 1, 18, 43},
        {"export one part, 8 tracks", 8, 0, 1, 9, 43},
        {"export all, one track and PartInfo", 1, 1, 0, 3, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidiImage image(1025, 0);
        std::int32_t position = 0;
        EXPECT_EQ(WriteMidiHeader(position, c.tracks, image, c.kind, 6, ""), c.end);
        // Bytes 8 to 11 hold format and track count as big-endian 16-bit numbers. The values here
        // are small, so the low bytes at 9 and 11 are enough to compare. The track length starts
        // at 14 + 4 = 18.
        EXPECT_EQ(image[9], c.format);
        EXPECT_EQ(image[11], c.count);
        EXPECT_EQ(U32BE(Bytes(image.begin(), image.begin() + 22), 18), 21u);
        EXPECT_EQ(Hex(Bytes(image.begin() + 37, image.begin() + 43)), Hex(kConductorEnd));
    }
}

// Tempo bytes are 60,000,000 divided by the beats per minute, with the fraction dropped: 90 gives
// 666,666, or 0A 2C 2A. 30 and 300 are both still accepted, while 25, 301 and a box without a
// number fall back to 120. On page 2 the last played index picks the source or destination box,
// unless the styleFile flag asks for the style's own tempo.
TEST_F(SmfWriterTest, TheConductorTakesTheTempoAndTimeSignatureInForce) {
    struct Case { const char* what; std::int16_t tempo; std::uint8_t page; std::int16_t lastPlay; std::string srcBox;
                  std::string box; std::uint8_t model; Bytes signature; Bytes micros; bool styleFile = false; };
    const Case cases[] = {
        {"120", 120, 1, -1, "", "", 6, {0x04, 0x02}, {0x07, 0xA1, 0x20}},
        {"too slow", 25, 1, -1, "", "", 6, {0x04, 0x02}, {0x07, 0xA1, 0x20}},
        {"too fast", 301, 1, -1, "", "", 6, {0x04, 0x02}, {0x07, 0xA1, 0x20}},
        {"slowest", 30, 1, -1, "", "", 6, {0x04, 0x02}, {0x1E, 0x84, 0x80}},
        {"fastest", 300, 1, -1, "", "", 6, {0x04, 0x02}, {0x03, 0x0D, 0x40}},
        {"converter, source part", 90, 2, 3, "100", "140", 6, {0x04, 0x02}, {0x09, 0x27, 0xC0}},
        {"converter, destination part", 90, 2, 20, "100", " 150 bpm", 6, {0x04, 0x02}, {0x06, 0x1A, 0x80}},
        {"converter box without a number", 90, 2, 20, "100", "fast", 6, {0x04, 0x02}, {0x07, 0xA1, 0x20}},
        {"source model: source signature and tempo", 90, 1, -1, "", "", 9, {0x06, 0x03}, {0x07, 0xA1, 0x20}},
        {"style file: the style's tempo, not the converter's box", 90, 2, 3, "120", "140", 6, {0x04, 0x02},
         {0x0A, 0x2C, 0x2A}, true},
        {"style file, destination box played", 90, 2, 20, "120", "140", 6, {0x04, 0x02}, {0x0A, 0x2C, 0x2A}, true},
    };
    // Both signatures stay fixed for the whole table, so the signature bytes tell which one was
    // used: 4/4 gives 04 02, and 6/8 gives 06 03 because 8 is 2 to the power 3. SourceTempo
    // differs from the 90 in the model 9 case for the same reason.
    DestinationTimeSignature = {4, 3, 4};
    SourceTimeSignature = {6, 5, 8};
    SourceTempo = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DestinationTempo = c.tempo;
        CurrentPage = c.page;
        StyleConverterWindow.mLastPlayIndex = c.lastPlay;
        StyleConverterWindow.CtlSrcTempo = c.srcBox;
        StyleConverterWindow.ctlTempo = c.box;
        MidiImage image(1025, 0);
        std::int32_t position = 0;
        WriteMidiHeader(position, 1, image, 2, c.model, "", c.styleFile);
        // The track body starts at 22. After delta, FF, 58 and the length byte, the signature
        // values begin at 26. The tempo event starts at 30, so its three value bytes are at 34 to
        // 36.
        EXPECT_EQ(Hex(Bytes(image.begin() + 26, image.begin() + 28)), Hex(c.signature));
        EXPECT_EQ(Hex(Bytes(image.begin() + 34, image.begin() + 37)), Hex(c.micros));
    }
}

// A part played alone goes into one track, which also carries the conductor events, so the file
// has two chunks. The part lasts 4 * 768 = 3072 ticks and is written four times to reach 16 bars,
// 12288 ticks.
TEST_F(SmfWriterTest, PlayingOnePartWritesAllItsTracksMergedAndRepeatedTo16Bars) {
    TrackTypeDefaults = {0, 3, 4, 4, 4};   // drums, bass, accompaniment
    PutStyle(0, 0, 0, {NoteOn(0, 0x99, 36, 96)}, 4);
    // The stored channel is 2, but the note is expected on channel 1. The difference shows that
    // the channel comes from the slot's track type and not from the stored status.
    PutStyle(0, 0, 1, {NoteOn(0, 0x92, 40, 96)}, 4);
    SetPartBars(0, 4);
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kPlayPart));
    EXPECT_EQ(PlayFileName, Temp("temp0.mid"));
    EXPECT_EQ(MidifileLength, 12288);

    const Bytes file = ReadFileBytes(PlayFileName);
    // The bytes on disk must equal SaveBuffer, which other code can read in place of the file.
    EXPECT_EQ(Hex(file), Hex(SaveBuffer));
    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 2u);
    // Both tracks in the one track of the file, each on the channel the renderer gives its
    // slot (drums on 9, the bass on 1), the part repeated to 16 bars.
    std::vector<std::tuple<std::int64_t, int, int>> notes;
    const auto events = DecodeTrack(chunks[1].body);
    // The mask E0 keeps statuses 80 to 9F, that is note-off and note-on on any channel, and drops
    // controllers, programs and meta events.
    for (const TrackEvent& e : events)
        if ((e.status & 0xE0) == 0x80) notes.emplace_back(e.time, e.status, e.data.empty() ? -1 : e.data[0]);
    std::vector<std::tuple<std::int64_t, int, int>> expected;
    // Each copy starts 3072 ticks after the one before. Within a copy the order counts too: both
    // note-ons by slot, then both note-offs 96 ticks later.
    for (std::int64_t copy = 0; copy < 4; ++copy) {
        const std::int64_t at = copy * 3072;
        expected.insert(expected.end(), {{at, 0x99, 36}, {at, 0x91, 40}, {at + 96, 0x89, 36}, {at + 96, 0x81, 40}});
    }
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(events.back().time, 12288);
}

// Play files take turns between two names, so a new one does not overwrite the one written just
// before it. An export goes to CurrentFileName and must neither change PlayFileName nor use up a
// turn: after temp0, temp1 and an export, the next play is temp0 again.
TEST_F(SmfWriterTest, PlayFileNamesAlternateAndExportsLeaveTheSequence) {
    PutStyle(0, 0, 0, {NoteOn(0, 0x90, 60, 96)}, 1);
    SetPartBars(0, 1);
    testing::TempFolder folder;
    CurrentFileName = folder.File("export.mid");
    // An export needs at least one ticked chord group, otherwise it fails and writes nothing. The
    // plays in this test do not depend on the boxes.
    ImportExportWindow.PatternBoxes = 1;
    ImportExportWindow.PatternTicked[0] = true;

    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kPlayPart));
    EXPECT_EQ(PlayFileName, Temp("temp0.mid"));
    ASSERT_TRUE(CreateMidifile(DestinationModel, "Dummy", 0, kPlayAllParts));
    EXPECT_EQ(PlayFileName, Temp("temp1.mid"));
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kExportPart));
    EXPECT_EQ(PlayFileName, Temp("temp1.mid"));
    EXPECT_TRUE(std::filesystem::exists(CurrentFileName));
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kPlayPart));
    EXPECT_EQ(PlayFileName, Temp("temp0.mid"));
    // Writing temp0.mid a second time must leave the file of the play before it on disk.
    EXPECT_TRUE(std::filesystem::exists(Temp("temp1.mid")));
}

// The import buffer as a file reader leaves it (headers pointing at the file's events, not
// at tracks closed by their end markers): each rendered track would be refused there with a
// message of its own. The writer says it once and writes nothing, for a play and an export.
TEST_F(SmfWriterTest, ABrokenImportBufferIsReportedOnceAndNoFileIsWritten) {
    PutStyle(0, 0, 0, {NoteOn(0, 0x90, 60, 96)}, 1);
    SetPartBars(0, 1);
    // A good play comes first so that PlayFileName holds a name. Without it, the later check for
    // an empty name would pass even if a refused play left the name alone.
    ASSERT_TRUE(CreateMidifile(DestinationModel, "Dummy", 0, kPlayAllParts));
    ASSERT_FALSE(PlayFileName.empty());
    testing::TempFolder folder;
    CurrentFileName = folder.File("export.mid");
    ImportExportWindow.PatternBoxes = 1;
    ImportExportWindow.PatternTicked[0] = true;
    struct Case { const char* what; std::uint8_t kind; };
    for (const Case c : {Case{"all parts played", kPlayAllParts}, Case{"one part played", kPlayPart},
                         Case{"all parts exported", kExportAllParts}}) {
        SCOPED_TRACE(c.what);
        // An event range starting at 0 with a count of 0 is the state that must be refused. It is
        // set again for each kind, so no case depends on what the call before it did to the
        // headers.
        ImpHeaders(0, 0).FirstEvent = 0;
        ImpHeaders(0, 0).EventCount = 0;
        // The list is emptied for each case, because the check below wants exactly one message per
        // call and not a running total.
        Fake().dialogs.messages.clear();
        EXPECT_FALSE(CreateMidifile(DestinationModel, "Dummy", 0, c.kind));
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_NE(Fake().dialogs.messages[0].text.find("Structure Error in imp Data"), std::string::npos);
        // A refused play leaves no play name behind. An export does not use that name, so for it
        // the sign of refusal is that the target file does not exist.
        if (c.kind != kExportAllParts) EXPECT_TRUE(PlayFileName.empty());
        else EXPECT_FALSE(std::filesystem::exists(CurrentFileName));
    }
    // An import buffer emptied again plays as before, without a word.
    ClearImpData();
    Fake().dialogs.messages.clear();
    EXPECT_TRUE(CreateMidifile(DestinationModel, "Dummy", 0, kPlayAllParts));
    EXPECT_TRUE(Fake().dialogs.messages.empty());
    EXPECT_TRUE(std::filesystem::exists(PlayFileName));
}

// The loop length is the smallest multiple of the part's bars that is at least 16. For 3 bars, 5
// copies give only 15, so 6 copies and 18 bars are written, 13824 ticks. Parts of 16 or 20 bars
// are written once.
TEST_F(SmfWriterTest, APartPlayedAloneLoopsToTheSmallestMultipleOfItsBarsFrom16On) {
    struct Case { std::int16_t bars; std::int32_t length; int notes; };
    const Case cases[] = {{1, 16 * 768, 16}, {3, 18 * 768, 6}, {4, 16 * 768, 4}, {16, 16 * 768, 1}, {20, 20 * 768, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars);
        // Clears the notes and lengths of the case before, so each count of note-ons belongs to
        // one part length only.
        ShapeStyle(5, 3);
        PutStyle(0, 0, 0, {NoteOn(0, 0x90, 60, 96)}, c.bars);
        SetPartBars(0, c.bars);
        ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kPlayPart));
        EXPECT_EQ(MidifileLength, c.length);
        const std::vector<Chunk> chunks = Chunks(ReadFileBytes(PlayFileName));
        ASSERT_EQ(chunks.size(), 2u);
        const auto events = DecodeTrack(chunks[1].body);
        int notes = 0;
        for (const TrackEvent& e : events) notes += e.status == 0x90 ? 1 : 0;
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(events.back().time, c.length);
    }
}

TEST_F(SmfWriterTest, LongPartsAndLongLoopsKeepTheirTimes) {
    // 15 bars of 12/4 are 34,560 ticks, repeated once to reach 16 bars.
    DestinationTimeSignature = {12, 11, 4};
    // 15 * 2304 = 34,560 is more than a signed 16-bit number can hold (32767), so the start of the
    // second copy shows whether times are kept in a wider type.
    PutStyle(0, 0, 0, {NoteOn(0, 0x90, 60, 96)}, 15);
    SetPartBars(0, 15);
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kPlayPart));
    // The test sets only the time signature, so this value shows that the bar length follows it:
    // 12 beats of 192 ticks are 2304. Two copies of 15 bars then end at 30 * 2304 = 69120.
    EXPECT_EQ(BarTicks, 2304);
    EXPECT_EQ(MidifileLength, 69120);
    const auto events = DecodeTrack(Chunks(ReadFileBytes(PlayFileName))[1].body);
    std::vector<std::int64_t> noteTimes;
    for (const TrackEvent& e : events)
        if (e.status == 0x90) noteTimes.push_back(e.time);
    EXPECT_EQ(noteTimes, (std::vector<std::int64_t>{0, 34560}));
    EXPECT_EQ(events.back().time, 69120);
}

// Model 9 is not the destination's model, so the writer plays the import buffer instead of the
// style. 48 bars are already past 16, so the part is written once and ends at 48 * 768 = 36864.
TEST_F(SmfWriterTest, ASourcePartOfMoreThan32767TicksIsPlayedWhole) {
    SourcePartCount = 1;
    ImpTracksPerChord = 1;
    SourceTrackTypes.fill(4);   // not a drum track
    ImpHeaders.Dim(5, 29);
    ClearImpData();
    // The first note starts at 0 and lasts 40000 ticks, longer than the part. Its note-off is
    // expected at the part's end, 36864. The second starts past 32767 and ends normally at 36000 +
    // 96 = 36096, so its note-off comes before that of the first.
    const EventList list = WithMarker({NoteOn(0, 0x91, 50, 40000), NoteOn(36000, 0x91, 52, 96)});
    ASSERT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), 0, 0, 0));
    ImpHeaders(0, 0).LengthBars = 48;
    ASSERT_TRUE(CreateMidifile(9, "", 0, kPlayPart));
    EXPECT_EQ(MidifileLength, 48 * 768);
    const auto events = DecodeTrack(Chunks(ReadFileBytes(PlayFileName))[1].body);
    std::vector<std::pair<std::int64_t, std::uint8_t>> notes;
    for (const TrackEvent& e : events)
        if ((e.status & 0xE0) == 0x80) notes.emplace_back(e.time, e.status);
    // A source slot 0 without a drum type goes to channel 0 through General MIDI playback.
    const std::vector<std::pair<std::int64_t, std::uint8_t>> expected = {
        {0, 0x90}, {36000, 0x90}, {36096, 0x80}, {36864, 0x80}};
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(events.back().time, 36864);
}

// The first part begins after one beat, at 192, and the second after that part's single bar, at
// 192 + 768 = 960. The total is 192 + 768 + 1536 = 2496. Every instrument track carries both
// labels and the same end, even the tracks without notes.
TEST_F(SmfWriterTest, PlayingAllPartsStartsOneBeatInWithALabelPerPart) {
    DestinationPartCount = 2;
    PutStyle(0, 0, 0, {NoteOn(0, 0x90, 60, 96)}, 1);
    PutStyle(1, 0, 0, {NoteOn(0, 0x90, 62, 96)}, 2);
    SetPartBars(0, 1);
    SetPartBars(1, 2);
    ASSERT_TRUE(CreateMidifile(DestinationModel, "Dummy", 0, kPlayAllParts));
    const Bytes file = ReadFileBytes(PlayFileName);
    EXPECT_EQ(file[9], 1);
    EXPECT_EQ(file[11], 6);
    const std::vector<Chunk> chunks = Chunks(file);   // MThd, conductor, 5 tracks
    ASSERT_EQ(chunks.size(), 7u);
    EXPECT_EQ(Hex(chunks[1].body), Hex(Concat({kConductor44At120, kConductorEnd})));
    // The entry of the first part is 0 and not 192: the beat before it counts as belonging to that
    // part.
    EXPECT_EQ(PartStartTicks[0], 0);
    EXPECT_EQ(PartStartTicks[1], 960);
    EXPECT_EQ(MidifileLength, 192 + 768 + 1536);
    for (std::size_t track = 2; track < chunks.size(); ++track) {
        SCOPED_TRACE(track);
        const auto events = DecodeTrack(chunks[track].body);
        std::vector<std::int64_t> labels;
        for (const TrackEvent& e : events)
            if (e.status == 0xFF && e.data[0] == 0x01) labels.push_back(e.time);
        EXPECT_EQ(labels, (std::vector<std::int64_t>{192, 960}));
        EXPECT_EQ(events.back().time, 192 + 768 + 1536);
    }
    const auto first = DecodeTrack(chunks[2].body);
    // The decoded data of a meta event is its type, its length and then the text. \" 1 Bar\" adds
    // 6 characters to the short part name, hence size + 6 for the length byte.
    EXPECT_EQ(first[0].data, Concat({{0x01}, {static_cast<std::uint8_t>(GetPartNameShort(6, 0).size() + 6)},
                                     TextBytes(GetPartNameShort(6, 0) + " 1 Bar")}));
}

// The part starts of a later bank are the bank's own: the play windows' buttons read
// entries 0 to the part count, whatever bank is played.
TEST_F(SmfWriterTest, PlayingAllPartsOfALaterBankPutsNoBeatBeforeAndCountsItsStartsFromItsFirstPart) {
    // The part count is the size of one bank, so a call that starts at part 2 covers parts 2 and
    // 3. Part 3 has a length but no notes and must still take its two bars.
    DestinationPartCount = 2;
    PutStyle(2, 0, 0, {NoteOn(0, 0x90, 60, 96)}, 1);
    SetPartBars(2, 1);
    SetPartBars(3, 2);
    // The value -1 cannot be a start time, so an entry that the writer fails to set shows up in
    // the comparison.
    PartStartTicks.fill(-1);
    ASSERT_TRUE(CreateMidifile(DestinationModel, "Dummy", 2, kPlayAllParts));
    const auto events = DecodeTrack(Chunks(ReadFileBytes(PlayFileName))[2].body);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].time, 0);
    EXPECT_EQ(MidifileLength, 768 + 1536);
    // Entry 0 belongs to part 2, the first of the bank, and entry 1 to part 3. The entry after the
    // last part holds the end of the file, 768 + 1536 = 2304.
    const std::vector<std::int32_t> partStarts(PartStartTicks.begin(), PartStartTicks.begin() + 3);
    EXPECT_EQ(partStarts, (std::vector<std::int32_t>{0, 768, MidifileLength}));
}

// With one track per group, playing all parts must still keep the conductor apart: format 1, two
// announced tracks, three chunks with MThd. A part played alone would instead put these events
// into its single track.
TEST_F(SmfWriterTest, AStyleOfOneTrackPerGroupStillGetsAConductorTrack) {
    ShapeStyle(1, 3);
    DestinationPartCount = 2;
    PutStyle(0, 0, 0, {NoteOn(0, 0x90, 60, 96)}, 1);
    SetPartBars(0, 1);
    SetPartBars(1, 1);
    ASSERT_TRUE(CreateMidifile(DestinationModel, "Dummy", 0, kPlayAllParts));
    const Bytes file = ReadFileBytes(PlayFileName);
    EXPECT_EQ(file[9], 1);
    EXPECT_EQ(file[11], 2);
    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(Hex(chunks[1].body), Hex(Concat({kConductor44At120, kConductorEnd})));
}

// On model 38, parts 4 and 5 are played with the major group and then the minor one, so six parts
// give eight labels. Each copy gets its label even when it has no notes, as the second copy of
// part 5 shows.
TEST_F(SmfWriterTest, AKawaiPianoStylePlaysItsDoubledPartsOncePerChordGroup) {
    DestinationModel = 38;
    DestinationPartCount = 6;
    ShapeStyle(5, 2);
    for (int p = 0; p < 6; ++p) {
        PutStyle(static_cast<std::uint8_t>(p), 0, 0, {NoteOn(0, 0x90, static_cast<std::uint8_t>(60 + p), 96)}, 1);
        SetPartBars(p, 1);
    }
    PutStyle(4, 1, 0, {NoteOn(0, 0x90, 90, 96)}, 1);
    // The writer has to go through both chord groups whatever the user has chosen, and must leave
    // the chosen chord type and key as they were. The keys in the file stay 60 and up although
    // PlayKey is 7.
    PlayChordType = 0;
    PlayKey = 7;
    ASSERT_TRUE(CreateMidifile(38, "Dummy", 0, kPlayAllParts));
    const auto events = DecodeTrack(Chunks(ReadFileBytes(PlayFileName))[2].body);
    std::vector<int> keys;
    int labels = 0;
    for (const TrackEvent& e : events) {
        if (e.status == 0x90) keys.push_back(e.data[0]);
        if (e.status == 0xFF && e.data[0] == 0x01) ++labels;
    }
    // Parts 4 and 5 twice: the minor group of part 4 holds key 90, of part 5 nothing.
    EXPECT_EQ(keys, (std::vector<int>{60, 61, 62, 63, 64, 90, 65}));
    EXPECT_EQ(labels, 8);
    EXPECT_EQ(PlayChordType, 0);
    EXPECT_EQ(PlayKey, 7);
}

// Boxes 0 and 2 are ticked, so two groups of 8 tracks are written: 16 + conductor + PartInfo = 18
// tracks. Each group has its own tracks holding both parts, one after the other.
TEST_F(SmfWriterTest, AnAllPartsExportAnnouncesEveryTrackOfTheChosenGroupsAndPartInfo) {
    ShapeStyle(8, 3);
    DestinationPartCount = 2;
    testing::TempFolder folder;
    CurrentFileName = folder.File("all.mid");
    for (int p = 0; p < 2; ++p) {
        for (int g = 0; g < 3; ++g)
            PutStyle(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(g), 0, {NoteOn(0, 0x90, 60, 96)}, 1);
        SetPartBars(p, 1);
    }
    ImportExportWindow.PatternBoxes = 3;
    ImportExportWindow.PatternTicked = {true, false, true};
    PlayChordType = 1;
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kExportAllParts));
    const Bytes file = ReadFileBytes(CurrentFileName);
    EXPECT_EQ(file[9], 1);
    EXPECT_EQ(file[11], 18);
    const std::vector<Chunk> chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 19u);   // MThd, conductor, 2 x 8 tracks, PartInfo
    // Track names: the major group's tracks, then the seventh group's.
    const auto firstOfSecondGroup = DecodeTrack(chunks[10].body);
    ASSERT_FALSE(firstOfSecondGroup.empty());
    const std::string name(firstOfSecondGroup[0].data.begin() + 2, firstOfSecondGroup[0].data.end());
    EXPECT_NE(name.find(GetChordTypeName(6, 2)), std::string::npos) << name;
    const auto partInfo = DecodeTrack(chunks[18].body);
    ASSERT_FALSE(partInfo.empty());
    EXPECT_EQ(partInfo[0].data, Concat({{0x03, 0x08}, TextBytes("PartInfo")}));
    // The export runs through the ticked groups and must hand back the chord type that was chosen
    // before.
    EXPECT_EQ(PlayChordType, 1);
}

// Parts of 2, 32 and 1 bars start at 0, 1536 and 1536 + 32 * 768 = 26112, and the track ends at
// 26880. With empty bars each part takes one bar more, the last one included: 0, 2304, 27648 and
// 29184. For a later bank the times still count from 0.
TEST_F(SmfWriterTest, PartInfoMarkersStandWherePartsBeginAlsoAfterLongParts) {
    struct Case { const char* what; std::int16_t emptyBars; int first; std::vector<std::int64_t> starts; std::int64_t end; };
    const Case cases[] = {
        {"parts back to back", kFalse, 0, {0, 1536, 26112}, 26880},
        {"an empty bar between parts", kTrue, 0, {0, 2304, 27648}, 29184},
        {"a later bank", kFalse, 3, {0, 1536, 26112}, 26880},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShapeStyle(5, 3);
        DestinationPartCount = 3;
        ExpCreateEmptyBars = c.emptyBars;
        testing::TempFolder folder;
        CurrentFileName = folder.File("parts.mid");
        const std::int16_t bars[3] = {2, 32, 1};
        for (int p = 0; p < 3; ++p) {
            PutStyle(static_cast<std::uint8_t>(c.first + p), 0, 0, {NoteOn(0, 0x90, 60, 96)}, bars[p]);
            SetPartBars(c.first + p, bars[p]);
        }
        ImportExportWindow.PatternBoxes = 1;
        ImportExportWindow.PatternTicked[0] = true;
        ASSERT_TRUE(CreateMidifile(DestinationModel, "", static_cast<std::int16_t>(c.first), kExportAllParts));
        const std::vector<Chunk> chunks = Chunks(ReadFileBytes(CurrentFileName));
        ASSERT_EQ(chunks.size(), 8u);   // MThd, conductor, 5 tracks, PartInfo

        std::vector<std::int64_t> markers;
        const auto partInfo = DecodeTrack(chunks[7].body);
        // Status BE is a control change on channel index 14. The PartInfo track uses these events
        // as its part markers.
        for (const TrackEvent& e : partInfo)
            if (e.status == 0xBE) markers.push_back(e.time);
        EXPECT_EQ(markers, c.starts);
        EXPECT_EQ(partInfo.back().time, c.end);

        std::vector<std::int64_t> trackNames;
        std::vector<std::int64_t> notes;
        for (const TrackEvent& e : DecodeTrack(chunks[2].body)) {
            // The check on the size comes before data[2] is read, so an empty name is skipped and
            // not read past its end. Names beginning with S are not counted, which leaves the
            // names that stand at the part starts.
            if (e.status == 0xFF && e.data[0] == 0x03 && e.data.size() > 2 && e.data[2] != 'S') trackNames.push_back(e.time);
            if (e.status == 0x90) notes.push_back(e.time);
        }
        EXPECT_EQ(trackNames, c.starts);
        EXPECT_EQ(notes, c.starts);
    }
}

// A Pegasus2 style (model 21) hides its second intro (part 5) and second ending (part 7),
// which stay empty: parts 0 to 4 of 2, 2, 1, 1 and 4 bars, the ending (part 6) of 7 bars.
void ShapePegasus2Style() {
    DestinationModel = 21;
    DestinationPartCount = 8;
    ShapeStyle(8, 1);
    const std::int16_t bars[8] = {2, 2, 1, 1, 4, 0, 7, 0};
    for (int p = 0; p < 8; ++p) {
        // The key is 60 plus the part number, so the keys read back tell which parts were written
        // and in what order. Parts of 0 bars get no track at all, only their zero length.
        if (bars[p] > 0) PutStyle(static_cast<std::uint8_t>(p), 0, 0, {NoteOn(0, 0x90, static_cast<std::uint8_t>(60 + p), 96)}, bars[p]);
        SetPartBars(p, bars[p]);
    }
}

// The events of a track of the given kind: note keys, their times and the texts.
struct TrackContent {
    std::vector<int> keys;
    std::vector<std::int64_t> noteTimes;
    std::vector<std::string> texts;       // type 0x01
    std::vector<std::int64_t> textTimes;
    std::int64_t end = 0;
};
// Collects what the tests compare from one track body. Texts start at offset 2, after the type
// byte and a length byte, so this fits texts shorter than 128 characters. As end is overwritten by
// each event, it finishes as the time of the last one.
TrackContent ReadTrack(const Bytes& body) {
    TrackContent c;
    for (const TrackEvent& e : DecodeTrack(body)) {
        if (e.status == 0x90) {
            c.keys.push_back(e.data[0]);
            c.noteTimes.push_back(e.time);
        }
        // The sound name that follows a track's program change is no label of a part.
        if (e.status == 0xFF && e.data[0] == 0x01 && Bytes(e.data.begin() + 2, e.data.end()) != TextBytes("Unknown")) {
            c.texts.emplace_back(e.data.begin() + 2, e.data.end());
            c.textTimes.push_back(e.time);
        }
        c.end = e.time;
    }
    return c;
}

// All parts of a Pegasus2 style in one file hold each shown part once, in every track, and
// the markers of the part-information track stand where the parts begin.
TEST_F(SmfWriterTest, AnAllPartsExportOfAPegasus2StyleHoldsEachPartOnceWithItsMarker) {
    struct Case { const char* what; std::int16_t emptyBars; std::vector<std::int64_t> starts; std::int64_t end; };
    // The shown parts have 2, 2, 1, 1, 4 and 7 bars. Back to back the last starts at 10 * 768 =
    // 7680 and ends at 17 * 768 = 13056. With one empty bar after each of the six parts the end
    // moves to 23 * 768 = 17664.
    const Case cases[] = {
        {"parts back to back", kFalse, {0, 1536, 3072, 3840, 4608, 7680}, 13056},
        {"an empty bar between parts", kTrue, {0, 2304, 4608, 6144, 7680, 11520}, 17664},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShapePegasus2Style();
        ExpCreateEmptyBars = c.emptyBars;
        // With both options on, each part start carries two texts, the name and then the length,
        // so six parts give twelve texts.
        ExpAddPartName = kTrue;
        ExpAddPartLength = kTrue;
        testing::TempFolder folder;
        CurrentFileName = folder.File("pegasus2.mid");
        ImportExportWindow.PatternBoxes = 1;
        ImportExportWindow.PatternTicked[0] = true;
        ASSERT_TRUE(CreateMidifile(21, "", 0, kExportAllParts));
        const std::vector<Chunk> chunks = Chunks(ReadFileBytes(CurrentFileName));
        ASSERT_EQ(chunks.size(), 11u);   // MThd, conductor, 8 tracks, PartInfo

        const TrackContent first = ReadTrack(chunks[2].body);
        EXPECT_EQ(first.keys, (std::vector<int>{60, 61, 62, 63, 64, 66}));
        EXPECT_EQ(first.noteTimes, c.starts);
        EXPECT_EQ(first.texts, (std::vector<std::string>{"Main", "2 Bars", "Main Variation", "2 Bars", "Fill 1", "1 Bar",
                                                         "Fill 2", "1 Bar", "Intro", "4 Bars", "Ending", "7 Bars"}));
        // The seven other tracks have no notes but must hold the same texts and end at the same
        // tick, so that all tracks stay aligned.
        for (std::size_t track = 3; track < 10; ++track) {
            SCOPED_TRACE(track);
            const TrackContent other = ReadTrack(chunks[track].body);
            EXPECT_TRUE(other.keys.empty());
            EXPECT_EQ(other.texts, first.texts);
            EXPECT_EQ(other.end, first.end);
        }

        std::vector<std::int64_t> markers;
        std::vector<int> markedParts;
        const auto partInfo = DecodeTrack(chunks[10].body);
        for (const TrackEvent& e : partInfo)
            if (e.status == 0xBE) {
                markers.push_back(e.time);
                // The marker's controller value is the part number. Hidden part 5 has no marker,
                // so the numbers go from 4 to 6 without being counted anew.
                markedParts.push_back(e.data[1]);
            }
        EXPECT_EQ(markers, c.starts);
        EXPECT_EQ(markedParts, (std::vector<int>{0, 1, 2, 3, 4, 6}));
        EXPECT_EQ(partInfo.back().time, c.end);
        // The hidden part still has an entry. It takes up no time, so it shares its start with
        // part 6.
        EXPECT_EQ(PartStartTicks[5], PartStartTicks[6]);
    }
}

// Playing all parts of a Pegasus2 style plays each shown part once, and the part starts
// end with the end of the last part: no part the file does not hold starts at its first tick.
TEST_F(SmfWriterTest, PlayingAllPartsOfAPegasus2StylePlaysEachPartOnce) {
    ShapePegasus2Style();
    // With zeros in the table, an entry that the writer leaves untouched would read as a start at
    // tick 0 and fail the comparison below.
    PartStartTicks.fill(0);
    ASSERT_TRUE(CreateMidifile(21, "Dummy", 0, kPlayAllParts));
    const std::vector<Chunk> chunks = Chunks(ReadFileBytes(PlayFileName));
    ASSERT_EQ(chunks.size(), 10u);   // MThd, conductor, 8 tracks
    const TrackContent first = ReadTrack(chunks[2].body);
    const std::vector<std::int64_t> starts = {192, 1728, 3264, 4032, 4800, 7872};
    EXPECT_EQ(first.keys, (std::vector<int>{60, 61, 62, 63, 64, 66}));
    EXPECT_EQ(first.noteTimes, starts);
    EXPECT_EQ(first.textTimes, starts);
    ASSERT_EQ(first.texts.size(), 6u);
    EXPECT_EQ(first.texts[4], GetPartNameShort(21, 4) + " 4 Bars");
    EXPECT_EQ(first.texts[5], GetPartNameShort(21, 6) + " 7 Bars");
    EXPECT_EQ(MidifileLength, 7872 + 7 * 768);
    EXPECT_EQ(first.end, MidifileLength);
    const std::vector<std::int32_t> partStarts(PartStartTicks.begin(), PartStartTicks.begin() + 8);
    // Hidden part 5 shares 7872 with part 6, which follows it. Hidden part 7 has nothing after it,
    // so its entry is the end of the file, 7872 + 7 * 768 = 13248.
    EXPECT_EQ(partStarts, (std::vector<std::int32_t>{0, 1728, 3264, 4032, 4800, 7872, 7872, MidifileLength}));
}

// Beside a Pegasus2 destination, all parts of the imported source style (another model's)
// play each once, each at its own start: the Pegasus2's hidden parts are its own, not the
// source's.
TEST_F(SmfWriterTest, PlayingAllSourcePartsBesideAPegasus2DestinationPlaysEachPartOnce) {
    DestinationModel = 21;
    DestinationPartCount = 8;
    // The call below passes this model, not the destination's 21, and that makes the writer take
    // the import buffer. Eight keys from 60 to 67 then prove that parts 5 and 7 were not left out.
    SourceModel = 9;
    SourcePartCount = 8;
    ImpTracksPerChord = 1;
    SourceTrackTypes.fill(4);
    ImpHeaders.Dim(9, 29);
    ClearImpData();
    for (int p = 0; p < 8; ++p) {
        const EventList list = WithMarker({NoteOn(0, 0x91, static_cast<std::uint8_t>(60 + p), 96)});
        ASSERT_TRUE(PutImpTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(p), 0, 0));
        ImpHeaders(p, 0).LengthBars = 1;
    }
    PartStartTicks.fill(0);
    ASSERT_TRUE(CreateMidifile(9, "Dummy", 0, kPlayAllParts));
    std::vector<int> keys;
    for (const TrackEvent& e : DecodeTrack(Chunks(ReadFileBytes(PlayFileName))[2].body))
        if ((e.status & 0xF0) == 0x90) keys.push_back(e.data[0]);
    EXPECT_EQ(keys, (std::vector<int>{60, 61, 62, 63, 64, 65, 66, 67}));
    // One bar each, after the beat before the first part.
    const std::vector<std::int32_t> partStarts(PartStartTicks.begin(), PartStartTicks.begin() + 8);
    EXPECT_EQ(partStarts, (std::vector<std::int32_t>{0, 960, 1728, 2496, 3264, 4032, 4800, 5568}));
}

// A Kawai piano style plays its intros and endings with the major and then the minor group.
// A part starts with its first copy, and the track ends once, after the last copy of the
// last part.
TEST_F(SmfWriterTest, AKawaiPianoStyleStartsADoubledPartWithItsFirstCopy) {
    DestinationModel = 38;
    DestinationPartCount = 12;
    ShapeStyle(8, 2);
    for (int p = 0; p < 12; ++p) {
        PutStyle(static_cast<std::uint8_t>(p), 0, 0, {NoteOn(0, 0x90, static_cast<std::uint8_t>(60 + p), 96)}, 1);
        SetPartBars(p, 1);
    }
    // The minor group uses keys 80 + part, so a second copy can be told from the first: part 4
    // gives 64 and then 84. Parts 10 and 11 are doubled in the same way as 4 and 5.
    for (const int p : {4, 5, 10, 11})
        PutStyle(static_cast<std::uint8_t>(p), 1, 0, {NoteOn(0, 0x90, static_cast<std::uint8_t>(80 + p), 96)}, 1);
    PartStartTicks.fill(0);
    ASSERT_TRUE(CreateMidifile(38, "Dummy", 0, kPlayAllParts));
    const std::vector<Chunk> chunks = Chunks(ReadFileBytes(PlayFileName));
    ASSERT_EQ(chunks.size(), 10u);   // MThd, conductor, 8 tracks
    // One bar per copy, after the beat before the first part.
    const std::vector<int> copies = {60, 61, 62, 63, 64, 84, 65, 85, 66, 67, 68, 69, 70, 90, 71, 91};
    std::vector<std::int64_t> copyStarts;
    // Twelve parts with four of them doubled make 16 copies of one bar. Copy k starts at 192 + 768
    // * k, so the file ends at 192 + 16 * 768 = 12480.
    for (std::size_t k = 0; k < copies.size(); ++k) copyStarts.push_back(192 + 768 * static_cast<std::int64_t>(k));
    const TrackContent first = ReadTrack(chunks[2].body);
    EXPECT_EQ(first.keys, copies);
    EXPECT_EQ(first.noteTimes, copyStarts);
    EXPECT_EQ(first.textTimes, copyStarts);
    EXPECT_EQ(MidifileLength, 192 + 16 * 768);
    for (std::size_t track = 2; track < chunks.size(); ++track) {
        SCOPED_TRACE(track);
        const std::vector<TrackEvent> events = DecodeTrack(chunks[track].body);
        // Collecting every end-of-track event, not just looking at the last one, would reveal an
        // end written after an earlier copy as well.
        std::vector<std::int64_t> ends;
        for (const TrackEvent& e : events)
            if (e.status == 0xFF && e.data[0] == 0x2F) ends.push_back(e.time);
        EXPECT_EQ(ends, (std::vector<std::int64_t>{MidifileLength}));
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().status, 0xFF);
        EXPECT_EQ(events.back().data, (Bytes{0x2F, 0x00}));
    }
    const std::vector<std::int32_t> partStarts(PartStartTicks.begin(), PartStartTicks.begin() + 13);
    // A doubled part moves the next start by two bars: part 4 starts at 3264 and part 5 at 3264 +
    // 1536 = 4800. The thirteenth entry is the end of the file.
    EXPECT_EQ(partStarts, (std::vector<std::int32_t>{0, 960, 1728, 2496, 3264, 4800, 6336, 7104, 7872, 8640, 9408,
                                                     10944, MidifileLength}));
}

TEST_F(SmfWriterTest, AnExportWithoutAChosenChordGroupWritesNothingAndFails) {
    PutStyle(0, 0, 0, {NoteOn(0, 0x90, 60, 96)}, 1);
    SetPartBars(0, 1);
    testing::TempFolder folder;
    CurrentFileName = folder.File("none.mid");
    // Three boxes are offered but none is ticked, which must make both kinds of export fail before
    // a file appears.
    ImportExportWindow.PatternBoxes = 3;
    for (const std::uint8_t kind : {kExportPart, kExportAllParts}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(CreateMidifile(DestinationModel, "", 0, kind));
        EXPECT_FALSE(std::filesystem::exists(CurrentFileName));
    }
    // A Kawai destination offers no seventh group to a stored export.
    DestinationModel = 38;
    // The third box is ticked, yet for model 38 it does not count as a choice, so the export still
    // fails. The same tick is enough once the model is 6 again, and it yields that one group: 5
    // tracks and the conductor.
    ImportExportWindow.PatternTicked[2] = true;
    EXPECT_FALSE(CreateMidifile(DestinationModel, "", 0, kExportPart));
    EXPECT_FALSE(std::filesystem::exists(CurrentFileName));
    // One ticked box is enough.
    DestinationModel = 6;
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kExportPart));
    const Bytes file = ReadFileBytes(CurrentFileName);
    EXPECT_EQ(file[11], 6);
    EXPECT_EQ(Chunks(file).size(), 7u);   // MThd, conductor, 5 tracks
}

// No box is ticked here, and the export still succeeds: 16 tracks + conductor = 17 for one part,
// and PartInfo makes it 18 for all parts. MThd is a chunk but not a track, hence the + 1.
TEST_F(SmfWriterTest, AnSffStyleStoredAsItIsExportsAllItsTracksWhateverGroupsAreTicked) {
    DestinationModel = 33;
    DestinationPartCount = 2;
    ShapeStyle(16, 1);
    for (int p = 0; p < 2; ++p) {
        PutStyle(static_cast<std::uint8_t>(p), 0, 3, {NoteOn(0, 0x9B, 60, 96)}, 1);
        SetPartBars(p, 1);
    }
    testing::TempFolder folder;
    struct Case { std::uint8_t kind; int announced; };
    for (const Case c : {Case{kExportPart, 17}, Case{kExportAllParts, 18}}) {
        SCOPED_TRACE(c.kind);
        CurrentFileName = folder.File("sff" + std::to_string(c.kind) + ".mid");
        ASSERT_TRUE(CreateMidifile(33, "", 0, c.kind));
        const Bytes file = ReadFileBytes(CurrentFileName);
        EXPECT_EQ(file[11], c.announced);
        EXPECT_EQ(Chunks(file).size(), static_cast<std::size_t>(c.announced + 1));
    }
}

// The notes sit in slots 0, 1 and 2 on channel indexes 9, 8 and 10. They must come out in tracks
// 0, 1 and 2 as 8, 9 and 10, so a track's place follows its channel and not its slot.
TEST_F(SmfWriterTest, AnSffStyleExportedAsItSoundsGathersTracksByTheirChannel) {
    DestinationModel = 33;
    DestinationPartCount = 1;
    ExpSaveAsSounding = kTrue;
    ShapeStyle(8, 1);
    PutStyle(0, 0, 0, {NoteOn(0, 0x99, 36, 96)}, 1);    // channel 10: written as track 1
    PutStyle(0, 0, 1, {NoteOn(0, 0x98, 40, 96)}, 1);    // channel 9: written as track 0
    PutStyle(0, 0, 2, {NoteOn(0, 0x9A, 50, 96)}, 1);    // channel 11: written as track 2
    SetPartBars(0, 1);
    ImportExportWindow.PatternBoxes = 1;
    ImportExportWindow.PatternTicked[0] = true;
    testing::TempFolder folder;
    CurrentFileName = folder.File("sounding.mid");
    ASSERT_TRUE(CreateMidifile(33, "", 0, kExportPart));
    const std::vector<Chunk> chunks = Chunks(ReadFileBytes(CurrentFileName));
    ASSERT_EQ(chunks.size(), 10u);   // MThd, conductor, 8 tracks
    const std::uint8_t expected[3] = {0x98, 0x99, 0x9A};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        std::vector<std::uint8_t> statuses;
        for (const TrackEvent& e : DecodeTrack(chunks[static_cast<std::size_t>(t) + 2].body))
            if (e.status < 0xF0) statuses.push_back(e.status);
        // Subtracting 10 hex turns a note-on status into the note-off of the same channel, 98 into
        // 88. The exact pair also shows that no other channel event got into the track.
        EXPECT_EQ(statuses, (std::vector<std::uint8_t>{expected[t], static_cast<std::uint8_t>(expected[t] - 0x10)}));
    }
}

// Part numbers are passed as 16 bits but must fit a byte. Cut to 8 bits, 256 would become part 0
// and -1 part 255, so both are refused, and before a play name is taken.
TEST_F(SmfWriterTest, APartNumberOutsideTheByteRangeWritesNothing) {
    for (const std::int16_t part : {std::int16_t{-1}, std::int16_t{256}}) {
        SCOPED_TRACE(part);
        EXPECT_FALSE(CreateMidifile(DestinationModel, "", part, kPlayPart));
        EXPECT_TRUE(PlayFileName.empty());
    }
}

// When the style is exported as it sounds, the chord type comes from a byte in the part's own
// data. A 1 there picks the second group, key 70, and without it the major group with key 60 is
// written, although only the first box is ticked.
TEST_F(SmfWriterTest, ASoundingKorgExportPlaysTheChordTypeThePartNamesForEachGroup) {
    struct Case { const char* what; std::uint8_t model; std::size_t at; int key; };
    const Case cases[] = {
        {"PA80: element byte 18", 13, 40 + 18, 70},
        {"i-series: style header byte 134", 11, 134, 70},
        {"i30-i50: style header byte 142", 12, 142, 70},
        {"no chord type given: major", 13, 0, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases write into different tables, so everything is reset each time. Otherwise a
        // byte set for one model could decide the chord type for the next.
        ResetAll();
        DestinationModel = c.model;
        DestinationPartCount = 1;
        ExpSaveAsSounding = kTrue;
        PutStyle(0, 0, 0, {NoteOn(0, 0x90, 60, 96)}, 1);
        PutStyle(0, 1, 0, {NoteOn(0, 0x90, 70, 96)}, 1);
        SetPartBars(0, 1);
        ComposerParaTable.Resize(1, 400);
        if (c.model == 13 && c.at > 0) KorgStyleInfo[c.at] = 1;
        if (c.model != 13) ComposerParaTable.At(0, static_cast<long>(c.at)) = 1;
        ImportExportWindow.PatternBoxes = 1;
        ImportExportWindow.PatternTicked[0] = true;
        testing::TempFolder folder;
        CurrentFileName = folder.File("korg.mid");
        // This is neither of the chord types expected in the file, so it shows that the user's
        // choice does not steer the export and is restored afterwards.
        PlayChordType = 2;
        ASSERT_TRUE(CreateMidifile(c.model, "", 0, kExportPart));
        std::vector<int> keys;
        for (const TrackEvent& e : DecodeTrack(Chunks(ReadFileBytes(CurrentFileName))[2].body))
            if (e.status == 0x90) keys.push_back(e.data[0]);
        EXPECT_EQ(keys, std::vector<int>{c.key});
        EXPECT_EQ(PlayChordType, 2);
    }
}

// The play name is assigned before the song is found to be missing, so a failed call can leave a
// name without a file. Code that uses PlayFileName has to look at the return value too.
TEST_F(SmfWriterTest, ASongToStylePartWithoutASongFailsButTakesItsPlayName) {
    EXPECT_FALSE(CreateMidifile(39, "Dummy", 2, kPlayPart));
    EXPECT_EQ(PlayFileName, Temp("temp0.mid"));
    EXPECT_FALSE(std::filesystem::exists(PlayFileName));
}

// The title \"For Song\" selects the song tracks. The file gets a name of its own, and
// PlayFileName stays empty. The time signature is the source's 3/4, bytes 03 02, even though the
// destination's model is passed, and 16 bars end at 16 * 576 = 9216.
TEST_F(SmfWriterTest, TheSongIsWrittenAfterThePlaybackStopsAndSetsTheStartPosition) {
    SourceTimeSignature = {3, 2, 4};
    BarTicks = 576;
    const EventList list = WithMarker({NoteOn(0, 0x93, 60, 96), NoteOn(576, 0x93, 62, 96)});
    ASSERT_TRUE(PutSongTrack(list, static_cast<std::int32_t>(list.size()), 2));
    SongHeaders(2).LengthBars = 16;
    SongHeaders(2).LengthTicks = 16 * 576;
    SongHeaders(2).SongChannel = 3;
    SongHeaders(2).TrackType = 4;   // not a drum track: it keeps the channel it came from
    SongToStyleWindow.ctlPosition = "5 bars";
    ASSERT_TRUE(CreateMidifile(DestinationModel, "For Song", 0, kPlayPart));
    EXPECT_EQ(SongPlayFileName, Temp("tempsong.mid"));
    EXPECT_TRUE(PlayFileName.empty());
    // Playback has to be stopped exactly once for the write.
    EXPECT_EQ(PlayerStopCount, 1);
    EXPECT_EQ(PlayerFromText, "60");
    const Bytes file = ReadFileBytes(SongPlayFileName);
    ASSERT_GE(file.size(), 30u);
    EXPECT_EQ(Hex(Bytes(file.begin() + 22, file.begin() + 30)), "00 FF 58 04 03 02 18 08");
    const auto events = DecodeTrack(Chunks(file)[1].body);
    std::vector<std::int64_t> notes;
    for (const TrackEvent& e : events)
        if (e.status == 0x93) notes.push_back(e.time);
    EXPECT_EQ(notes, (std::vector<std::int64_t>{0, 576}));
    EXPECT_EQ(events.back().time, 16 * 576);
}

// A window event handled while the writer yields that tries to write another file.
class ReenteringFeedback : public FakeFeedback {
public:
    void YieldEvents() override {
        ++yields;
        if (tried) return;
        // Set before the nested call, so that a yield inside that call would return at once
        // instead of starting yet another write.
        tried = true;
        nestedResult = CreateMidifile(DestinationModel, "", 0, kPlayPart);
        nameSeenInside = PlayFileName;
    }
    bool tried = false;
    // Starts as true, so the false expected later can only come from the nested call itself.
    bool nestedResult = true;
    std::string nameSeenInside;
};

TEST_F(SmfWriterTest, AWriteStartedDuringTheWritersYieldsIsRefused) {
    PutStyle(0, 0, 0, {NoteOn(0, 0x90, 60, 96)}, 4);
    SetPartBars(0, 4);
    ReenteringFeedback feedback;
    Platform platform;
    platform.feedback = &feedback;
    InstallPlatform(platform);
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kPlayPart));
    // The installed platform points at the local feedback object, so the fake is put back before
    // the second write and before that object goes out of scope.
    ResetFakePlatform();
    EXPECT_TRUE(feedback.tried);
    EXPECT_FALSE(feedback.nestedResult);
    // The outer write had already taken temp0.mid when the nested one ran. The refused call
    // neither cleared that name nor used up a turn, which is why the next write gets temp1.mid.
    EXPECT_EQ(feedback.nameSeenInside, Temp("temp0.mid"));
    EXPECT_EQ(PlayFileName, Temp("temp0.mid"));
    EXPECT_GT(feedback.yields, 1);
    EXPECT_EQ(MidifileLength, 12288);
    // The next write works again.
    ASSERT_TRUE(CreateMidifile(DestinationModel, "", 0, kPlayPart));
    EXPECT_EQ(PlayFileName, Temp("temp1.mid"));
}

}  // namespace
}  // namespace qv
