/*
 * Tests the Standard MIDI File reader against files built in memory, a folder of public sample
 * files and stored fuzz seeds. The builders nest: events go into track bodies, bodies into chunks
 * and chunks into a file, which ReadSmf parses into one event list, one list of metadata records
 * and a layout that says which events belong to which track. Tempo, time signature and bar length
 * come back through globals that outlive a read, so loops that depend on them reset the frame
 * state before each file. The later tests cover the program's own entry, which adds log lines and
 * a message box, and the helpers that read lengths and song information.
 */
#include "midifile/smf_reader.h"
#include "model/buffers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "support/temp_folder.h"
#include "frame/frame_state.h"

namespace qv {
namespace {

// ---------------------------------------------------------------- file builders

using Bytes = std::vector<std::uint8_t>;

// Empty parts add nothing, so a meta event without data goes through the same path as one with
// data.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds a variable-length quantity from its last byte forwards: the low seven bits come first
// without the top bit, then higher groups are put in front with it set. 200 becomes 0x81 0x48,
// since 200 = 1 * 128 + 72. Zero still gives one byte. Values above 0x0FFFFFFF would give five
// bytes, one more than a MIDI file allows, so a test that wants that writes its bytes by hand.
inline Bytes Vlq(std::uint32_t value) {
    Bytes out{static_cast<std::uint8_t>(value & 0x7F)};
    while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

// Numbers in a MIDI file have their highest byte first; the casts keep the low eight bits, so 480
// becomes 0x01 0xE0.
inline Bytes U16BE(std::uint16_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
inline Bytes U32BE(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// The length field is taken from the body, so a chunk made here never lies about its size. Tests
// of wrong lengths spell out the id and use U32BE.
inline Bytes Chunk(std::string_view id, const Bytes& body) {
    return Cat({Bytes(id.begin(), id.end()), U32BE(static_cast<std::uint32_t>(body.size())), body});
}

// Takes 14 bytes: id at 0, length at 4, format at 8, track count at 10 and division at 12. Tests
// below rely on these offsets when they patch a header or expect the position of a fault.
inline Bytes Header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    return Chunk("MThd", Cat({U16BE(format), U16BE(tracks), U16BE(division)}));
}

// A whole file: the header and one MTrk chunk per body.
inline Bytes Smf(std::uint16_t format, std::uint16_t division, const std::vector<Bytes>& trackBodies) {
    // The track count is the number of bodies. With this header the first track chunk starts at 14
    // and its data at 14 + 8 = 22, the offset from which positions in the tests are counted.
    Bytes out = Header(format, static_cast<std::uint16_t>(trackBodies.size()), division);
    for (const Bytes& body : trackBodies) {
        const Bytes chunk = Chunk("MTrk", body);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

// An event: its delta time and its bytes.
inline Bytes Ev(std::uint32_t delta, const Bytes& bytes) { return Cat({Vlq(delta), bytes}); }

// The data length is written as a variable-length quantity, so a text of 200 bytes gets a length
// field of two bytes.
inline Bytes Meta(std::uint32_t delta, std::uint8_t type, const Bytes& data) {
    return Cat({Vlq(delta), {0xFF, type}, Vlq(static_cast<std::uint32_t>(data.size())), data});
}

inline Bytes TextMeta(std::uint32_t delta, std::uint8_t type, std::string_view text) {
    return Meta(delta, type, Bytes(text.begin(), text.end()));
}

// The tempo is three bytes long: 500000 becomes 0x07 0xA1 0x20. Bits above the 24th are lost.
inline Bytes Tempo(std::uint32_t delta, std::uint32_t microseconds) {
    return Meta(delta, 0x51, {static_cast<std::uint8_t>(microseconds >> 16), static_cast<std::uint8_t>(microseconds >> 8),
                              static_cast<std::uint8_t>(microseconds)});
}

inline Bytes EndOfTrack(std::uint32_t delta = 0) { return Meta(delta, 0x2F, {}); }

// A file that uses most of what the reader knows: a tempo track, running status across a
// meta event and a sysex message, an F7 escape, a bank select and program change, notes
// ended by note-off and by velocity 0, and an alien chunk before the second track.
inline Bytes RichFile() {
    // Every event of this track is a meta event at time 0, so in the event list nothing but the
    // track's end event remains of it.
    const Bytes conductor = Cat({TextMeta(0, 0x03, "Song"), Tempo(0, 500000),
                                 Meta(0, 0x58, {3, 2, 24, 8}), Meta(0, 0x00, {}), EndOfTrack(0)});
    // Written at 96 ticks per quarter. {0x20, 0x02} has no status byte and goes on with 0xB0; {60,
    // 0} and {62, 90} go on with 0x90, the second one across a text event. In source ticks, key 60
    // lasts from 0 to 96, key 62 from 96 to 144, and the track ends at 240.
    const Bytes melody = Cat({TextMeta(0, 0x03, "Melody"), Ev(0, {0xB0, 0x00, 0x05}), Ev(0, {0x20, 0x02}),
                              Ev(0, {0xC0, 0x10}), Ev(0, {0x90, 60, 100}), Ev(96, {60, 0}),
                              TextMeta(0, 0x01, "between"), Ev(0, {62, 90}),
                              Ev(0, {0xF0, 0x03, 0x43, 0x10, 0xF7}), Ev(48, {0x80, 62, 64}),
                              Ev(0, {0xF7, 0x02, 0xF8, 0xFA}), Ev(0, {0xE0, 0x00, 0x40}), EndOfTrack(96)});
    // The header declares two tracks although three chunks follow, because the chunk in the middle
    // is not a track and must not be counted as one.
    return Cat({Header(1, 2, 96), Chunk("MTrk", conductor), Chunk("XFih", {1, 2, 3}), Chunk("MTrk", melody)});
}


// ---------------------------------------------------------------- reading helpers

struct ReadOutcome {
    // The offset in the file behind the last track that was read, or -1 for a refused file.
    std::int32_t result = 0;
    // The list may be longer than what was read, because it starts with 11 elements and grows in
    // steps. Use Block to get at a track's events.
    std::vector<MidiEvent> events;
    std::vector<MidiMetaEvent> records;
    MidifileFailure failure;
    MidiTrackLayout layout;

    // The events of track block t, its end event included.
    std::vector<MidiEvent> Block(std::size_t t) const {
        // A missing block makes at() throw, which fails the test instead of reading past the
        // vector.
        const MidiTrackBlock& b = layout.blocks.at(t);
        return std::vector<MidiEvent>(events.begin() + b.FirstEvent, events.begin() + b.FirstEvent + b.EventCount);
    }
    // The records written, as the callers see them: up to the first empty element.
    std::vector<MidiMetaEvent> Records() const {
        std::vector<MidiMetaEvent> out;
        for (const MidiMetaEvent& r : records) {
            // An empty text ends the records. A meta event without data does not, as its text
            // still holds the three bytes 0xFF, type and 0.
            if (r.Text.empty()) break;
            out.push_back(r);
        }
        return out;
    }
};

// Reads with lists allocated 0 to 10, as most callers do.
ReadOutcome ReadSmf(const Bytes& file, bool partImport = false) {
    ReadOutcome out;
    // Eleven elements are enough for short tracks; longer ones make the reader enlarge the list,
    // so most tests here run through Growable lists without caring about their size.
    out.events.resize(11);
    out.records.resize(11);
    out.result = ParseMidifile(file, out.events, out.records, partImport, out.failure, ListGrowth::Growable,
                               &out.layout);
    return out;
}

std::string Str(std::initializer_list<int> bytes) {
    std::string s;
    // Bytes are appended one at a time, so zero bytes stay in the string. A string made from a C
    // literal would end at the first of them.
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// What a test compares of an event.
struct Ev5 {
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::int32_t time;
    std::int32_t length;   // both length words together
    // With this comparison and the output operator below, the test library can compare whole
    // vectors of events and print the ones that differ.
    bool operator==(const Ev5&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Ev5& e) {
    // The bytes are cast to int because a stream would print them as characters, and dec switches
    // back because hex stays in force for the numbers after it.
    return os << "{0x" << std::hex << int(e.status) << std::dec << ", " << int(e.data1) << ", " << int(e.data2)
              << ", t" << e.time << ", len " << e.length << "}";
}
std::vector<Ev5> Summary(const std::vector<MidiEvent>& events) {
    std::vector<Ev5> out;
    // NoteLength joins the two length words. For a program change these words hold the low byte of
    // the bank, so the length column shows the bank there.
    for (const MidiEvent& e : events) out.push_back({e.Status, e.Data1, e.Data2, e.Time, NoteLength(e)});
    return out;
}

// Gives each test fresh global state and a folder of its own. The folder's name carries the random
// seed and the test's name, which keeps tests that run side by side out of each other's files.
class SmfReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFrameState();
        ResetFakePlatform();
        ResetSmfReaderState();
        // The error log goes to the program folder: keep it in a folder of the test's own.
        logFolder_ = std::filesystem::temp_directory_path() /
                     ("qv_smf_reader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(logFolder_);
        AppPath = logFolder_.string();
    }
    // TearDown also runs after a failed assertion, so the folder is removed in that case as well.
    void TearDown() override { std::filesystem::remove_all(logFolder_); }
    std::filesystem::path logFolder_;
};

// ---------------------------------------------------------------- whole files

TEST_F(SmfReaderTest, ReadsEveryKindOfEventOfARichFile) {
    const Bytes file = RichFile();
    const ReadOutcome r = ReadSmf(file);
    // Nothing follows the last track, so the read has to end exactly at the file's size.
    ASSERT_EQ(r.result, static_cast<std::int32_t>(file.size())) << r.failure.what;
    ASSERT_EQ(r.layout.declaredTracks, 2);
    ASSERT_EQ(r.layout.blocks.size(), 2u);   // the alien chunk is no track
    EXPECT_EQ(Summary(r.Block(0)), (std::vector<Ev5>{{0xF1, 0, 0, 0, 0}}));
    // Division 96: every time doubles. Running status carries across the meta event and the
    // sysex message; the program change carries the bank selected before it.
    const std::vector<MidiEvent> melody = r.Block(1);
    // Key 60 ends by velocity 0 at source tick 96, which is 192, and key 62 runs from 192 to 144 *
    // 2 = 288. The ends of notes leave no events of their own; they fill in the length of the
    // start. The program change holds the bank's high byte 5 as data2 and its low byte 2 as
    // length. The track's end at 240 becomes 480.
    EXPECT_EQ(Summary(melody), (std::vector<Ev5>{{0xB0, 0, 5, 0, 0},
                                                 {0xB0, 32, 2, 0, 0},
                                                 {0xC0, 16, 5, 0, 2},
                                                 {0x90, 60, 100, 0, 192},
                                                 {0x90, 62, 90, 192, 96},
                                                 {0xE0, 0, 0x40, 288, 0},
                                                 {0xF1, 0, 0, 480, 0}}));
    EXPECT_EQ(melody[2].LengthLow, 2);   // bank LSB
    EXPECT_EQ(melody[2].LengthHigh, 0);

    const std::vector<MidiMetaEvent> records = r.Records();
    // A record's text is the message as the file has it, without the delta time: status byte, type
    // for a meta event, length field and data. The melody's end at 480 is rounded up to the next
    // 3/4 bar, 576, and the conductor's end at 0 also becomes a full bar.
    const std::vector<std::pair<std::int32_t, std::string>> expected = {
        {0, Str({0xFF, 0x03, 4}) + "Song"},
        {0, Str({0xFF, 0x51, 3, 0x07, 0xA1, 0x20})},
        {0, Str({0xFF, 0x58, 4, 3, 2, 24, 8})},
        {0, Str({0xFF, 0x00, 0})},
        {576, Str({0xFF, 0x2F, 0})},   // rounded up to the 3/4 bar read just before
        {0, Str({0xFF, 0x03, 6}) + "Melody"},
        {192, Str({0xFF, 0x01, 7}) + "between"},
        {192, Str({0xF0, 3, 0x43, 0x10, 0xF7})},
        {288, Str({0xF7, 2, 0xF8, 0xFA})},
        {576, Str({0xFF, 0x2F, 0})},
    };
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(records[i].Time, expected[i].first);
        EXPECT_EQ(records[i].Text, expected[i].second);
    }
    // 60,000,000 / 500,000 microseconds gives 120 beats per minute. The bar is 3 * 192 = 576
    // ticks, and BeatCount is one less than the numerator.
    EXPECT_EQ(SourceTempo, 120);
    EXPECT_EQ(SourceTimeSignature.Numerator, 3);
    EXPECT_EQ(SourceTimeSignature.BeatCount, 2);
    EXPECT_EQ(SourceTimeSignature.Denominator, 4);
    EXPECT_EQ(BarTicks, 576);
}

TEST_F(SmfReaderTest, ReadsFormatsZeroOneAndTwoTrackAfterTrack) {
    const Bytes both = Cat({Ev(0, {0x90, 60, 100}), Ev(0, {0x99, 36, 90}), Ev(10, {0x80, 60, 0}),
                            Ev(0, {0x89, 36, 0}), EndOfTrack()});
    const Bytes first = Cat({Ev(0, {0x90, 60, 100}), Ev(10, {0x80, 60, 0}), EndOfTrack()});
    // The note starts at 5 and ends at 10, and the end of the track comes 2 ticks later at 12.
    // Times start from 0 again in each track, for format 2 as well as for format 1.
    const Bytes second = Cat({Ev(5, {0x99, 36, 90}), Ev(5, {0x89, 36, 0}), EndOfTrack(2)});
    const Bytes conductor = Cat({Tempo(0, 600000), EndOfTrack()});
    struct Case {
        const char* what;
        Bytes file;
        std::vector<std::vector<Ev5>> blocks;
    };
    const Case cases[] = {
        {"format 0, all channels in one track", Smf(0, 192, {both}),
         {{{0x90, 60, 100, 0, 10}, {0x99, 36, 90, 0, 10}, {0xF1, 0, 0, 10, 0}}}},
        {"format 1 with a conductor track", Smf(1, 192, {conductor, first, second}),
         {{{0xF1, 0, 0, 0, 0}},
          {{0x90, 60, 100, 0, 10}, {0xF1, 0, 0, 10, 0}},
          {{0x99, 36, 90, 5, 5}, {0xF1, 0, 0, 12, 0}}}},
        {"format 2, independent patterns", Smf(2, 192, {first, second}),
         {{{0x90, 60, 100, 0, 10}, {0xF1, 0, 0, 10, 0}}, {{0x99, 36, 90, 5, 5}, {0xF1, 0, 0, 12, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFrameState();
        const ReadOutcome r = ReadSmf(c.file);
        ASSERT_EQ(r.result, static_cast<std::int32_t>(c.file.size())) << r.failure.what;
        ASSERT_EQ(r.layout.blocks.size(), c.blocks.size());
        // Counts the events of the blocks before this one. The first event of a block must be at
        // this index, so that the blocks cover the list without gaps or overlap.
        std::int32_t next = 0;
        for (std::size_t t = 0; t < c.blocks.size(); ++t) {
            EXPECT_EQ(r.layout.blocks[t].FirstEvent, next);   // blocks follow each other
            EXPECT_EQ(Summary(r.Block(t)), c.blocks[t]);
            next += r.layout.blocks[t].EventCount;
        }
    }
}

TEST_F(SmfReaderTest, ResultIsWhereTheDataAfterTheLastTrackBegins) {
    // This one track appears in all the files below, so the events stay the same whatever
    // surrounds it, and the cases differ in the result offset.
    const Bytes track = Cat({Ev(0, {0x90, 60, 100}), Ev(10, {0x80, 60, 0}), EndOfTrack()});
    const Bytes twoTracks = Smf(1, 192, {track, track});
    const Bytes casm = Chunk("CASM", {0x43, 0x53, 0x45, 0x47, 0, 0, 0, 0});
    // A track chunk longer than its events: the chunk's length, not its end event, says
    // where the next chunk begins.
    const Bytes padded = Cat({Header(0, 1, 192), Chunk("MTrk", Cat({track, {0, 0, 0}})), casm});
    struct Case {
        const char* what;
        Bytes file;
        std::int32_t result;
        std::size_t blocks;
    };
    // The result is where a caller can go on looking for chunks such as CASM. Fewer tracks than
    // declared are accepted when the file ends right after a chunk. A chunk of 27 bytes in front
    // of the track moves the result by 8 + 27, and a header of eight bytes puts the first track at
    // 16 instead of 14.
    const Case cases[] = {
        {"further chunk after the declared tracks", Cat({twoTracks, casm}), static_cast<std::int32_t>(twoTracks.size()),
         2},
        {"track chunk with bytes after its end event", padded,
         static_cast<std::int32_t>(padded.size() - casm.size()), 1},
        {"declares three tracks, holds two", Cat({Header(1, 3, 192), Chunk("MTrk", track), Chunk("MTrk", track)}),
         static_cast<std::int32_t>(twoTracks.size()), 2},
        {"alien chunk before the first track",
         Cat({Header(0, 1, 192), Chunk("Junk", Bytes(27, 0x2E)), Chunk("MTrk", track)}),
         static_cast<std::int32_t>(14 + 8 + 27 + 8 + track.size()), 1},
        {"header chunk longer than six bytes",
         Cat({Chunk("MThd", {0, 0, 0, 1, 0, 192, 0xAA, 0xBB}), Chunk("MTrk", track)}),
         static_cast<std::int32_t>(16 + 8 + track.size()), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadOutcome r = ReadSmf(c.file);
        EXPECT_EQ(r.result, c.result) << r.failure.what;
        ASSERT_EQ(r.layout.blocks.size(), c.blocks);
        for (std::size_t t = 0; t < c.blocks; ++t)
            EXPECT_EQ(Summary(r.Block(t)), (std::vector<Ev5>{{0x90, 60, 100, 0, 10}, {0xF1, 0, 0, 10, 0}}));
    }
}

TEST_F(SmfReaderTest, TakesTheWholeSixteenBitTrackCount) {
    // 300 does not fit into one byte, so a reader that took the low byte alone would see 44
    // tracks. Each track holds one end event, which makes the first event of block 299 number 299
    // and also forces the list beyond its eleven elements.
    const std::vector<Bytes> tracks(300, EndOfTrack(1));
    const Bytes file = Smf(1, 192, tracks);
    const ReadOutcome r = ReadSmf(file);
    ASSERT_EQ(r.result, static_cast<std::int32_t>(file.size())) << r.failure.what;
    EXPECT_EQ(r.layout.declaredTracks, 300);
    ASSERT_EQ(r.layout.blocks.size(), 300u);
    EXPECT_EQ(r.layout.blocks[299].FirstEvent, 299);
    EXPECT_EQ(r.Block(299)[0].Status, 0xF1);
}

TEST_F(SmfReaderTest, ClosesATrackChunkWithoutEndOfTrackEvent) {
    // The first chunk ends right after its note-off. The reader has to add the end event itself,
    // at the time of the last event, 30, so that later code can rely on each block being closed.
    const Bytes file = Cat({Smf(1, 192, {Cat({Ev(0, {0x90, 60, 100}), Ev(30, {0x80, 60, 0})})}),
                            Chunk("MTrk", Cat({Ev(4, {0xB0, 7, 100}), EndOfTrack()}))});
    // The header says one track: patch it to two.
    Bytes twoTracks = file;
    // The track count is at offsets 10 and 11 with the high byte first, so 11 is its low byte.
    twoTracks[11] = 2;
    const ReadOutcome r = ReadSmf(twoTracks);
    ASSERT_EQ(r.result, static_cast<std::int32_t>(twoTracks.size())) << r.failure.what;
    ASSERT_EQ(r.layout.blocks.size(), 2u);
    EXPECT_EQ(Summary(r.Block(0)), (std::vector<Ev5>{{0x90, 60, 100, 0, 30}, {0xF1, 0, 0, 30, 0}}));
    EXPECT_EQ(Summary(r.Block(1)), (std::vector<Ev5>{{0xB0, 7, 100, 4, 0}, {0xF1, 0, 0, 4, 0}}));
    // The end event the reader adds goes into the event list without a record, because the file
    // holds no message it could be copied from.
    EXPECT_EQ(r.Records().size(), 1u);   // only the second track's end-of-track
}

// ---------------------------------------------------------------- times and notes

TEST_F(SmfReaderTest, ScalesTimesTo192TicksPerQuarterFromTheRunningSum) {
    // The expected times follow from the running sum: at division 192 it is taken over unchanged,
    // otherwise it is sum * 192 / division plus a half, rounded to the nearest number with ties to
    // even. At division 384 the sums 2, 4 and 6 give 1.5, 2.5 and 3.5, hence 2, 2 and 4. At 480
    // the sums 1 to 5 give 0.9, 1.3, 1.7, 2.1 and 2.5, hence 1, 1, 2, 2 and 2.
    struct Case {
        std::uint16_t division;
        std::vector<std::uint32_t> deltas;
        std::vector<std::int32_t> times;
    };
    const Case cases[] = {
        {192, {100, 0x0FFFFFFF}, {100, 100 + 0x0FFFFFFF}},
        {96, {48}, {96}},
        {480, {480, 480}, {192, 384}},
        {480, {1, 1, 1, 1, 1}, {1, 1, 2, 2, 2}},   // no rounding error builds up
        {384, {2, 2, 2}, {2, 2, 4}},               // 1.5, 2.5 and 3.5 round to even
        {1920, {1920, 1920}, {192, 384}},          // 192.5 rounds to even
        {1, {1, 3}, {192, 768}},
        {1000, {500}, {96}},
        {0x7FFF, {0x7FFF}, {192}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("division " + std::to_string(c.division));
        Bytes body;
        // A controller change is used because it is stored once at its own time, with no pairing
        // that could alter the result.
        for (std::uint32_t d : c.deltas) body = Cat({body, Ev(d, {0xB0, 7, 100})});
        const ReadOutcome r = ReadSmf(Smf(0, c.division, {Cat({body, EndOfTrack()})}));
        ASSERT_GT(r.result, 0) << r.failure.what;
        const std::vector<MidiEvent> block = r.Block(0);
        // One more than the deltas, for the end event.
        ASSERT_EQ(block.size(), c.times.size() + 1);
        for (std::size_t i = 0; i < c.times.size(); ++i) EXPECT_EQ(block[i].Time, c.times[i]) << i;
    }
}

TEST_F(SmfReaderTest, PairsNoteEndsWithTheirStarts) {
    struct Case {
        const char* what;
        std::uint16_t division;
        Bytes body;
        // A note's end is not stored; it sets the length of the open note with the same key and
        // channel. A note that is still open at the end of the track keeps length 0.
        std::vector<Ev5> notes;   // the block without its end event
    };
    // The order matters: the check after the loop takes the case of 20000 ticks by its index, 6,
    // so new cases belong behind it. At division 480 the deltas 4 and 10 scale to 2 and 4 ticks
    // and come out as 3 and 5, while 5, 9 and 12 come out as 2, 4 and 5. A note ended by a new
    // note-on gets no extra tick, and neither does one at division 192.
    const Case cases[] = {
        {"note-off ends a note", 192, Cat({Ev(0, {0x90, 60, 100}), Ev(96, {0x80, 60, 64})}), {{0x90, 60, 100, 0, 96}}},
        {"velocity 0 ends a note", 192, Cat({Ev(0, {0x90, 60, 100}), Ev(96, {0x90, 60, 0})}),
         {{0x90, 60, 100, 0, 96}}},
        {"a second note-on ends the first at its time", 192,
         Cat({Ev(0, {0x90, 60, 100}), Ev(50, {0x90, 60, 80}), Ev(30, {0x80, 60, 0})}),
         {{0x90, 60, 100, 0, 50}, {0x90, 60, 80, 50, 30}}},
        {"a note-off without a note-on is ignored", 192,
         Cat({Ev(10, {0x80, 61, 0}), Ev(10, {0x90, 60, 100}), Ev(10, {0x80, 60, 0})}), {{0x90, 60, 100, 20, 10}}},
        {"a note that never ends keeps length 0", 192, Cat({Ev(0, {0x90, 60, 100}), Ev(40, {0xB0, 7, 1})}),
         {{0x90, 60, 100, 0, 0}, {0xB0, 7, 1, 40, 0}}},
        {"each channel has its own notes", 192,
         Cat({Ev(0, {0x90, 60, 100}), Ev(0, {0x91, 60, 90}), Ev(10, {0x80, 60, 0}), Ev(10, {0x81, 60, 0})}),
         {{0x90, 60, 100, 0, 10}, {0x91, 60, 90, 0, 20}}},
        {"20000 ticks fill the high length word", 192, Cat({Ev(0, {0x90, 60, 100}), Ev(20000, {0x80, 60, 0})}),
         {{0x90, 60, 100, 0, 20000}}},
        {"a very short note ending at an odd source time grows by one", 480,
         Cat({Ev(0, {0x90, 60, 100}), Ev(4, {0x80, 60, 0})}), {{0x90, 60, 100, 0, 3}}},
        {"a very short note ending at an even source time keeps its length", 480,
         Cat({Ev(0, {0x90, 60, 100}), Ev(5, {0x80, 60, 0})}), {{0x90, 60, 100, 0, 2}}},
        // At division 480 the rule reaches up to a length of 4 and no further.
        {"a note of 4 ending at an odd source time grows to 5", 480,
         Cat({Ev(0, {0x90, 60, 100}), Ev(10, {0x80, 60, 0})}), {{0x90, 60, 100, 0, 5}}},
        {"a note of 4 ending at an even source time keeps its length", 480,
         Cat({Ev(0, {0x90, 60, 100}), Ev(9, {0x80, 60, 0})}), {{0x90, 60, 100, 0, 4}}},
        {"a note of 5 ending at an odd source time keeps its length", 480,
         Cat({Ev(0, {0x90, 60, 100}), Ev(12, {0x80, 60, 0})}), {{0x90, 60, 100, 0, 5}}},
        // A file at our own division (every file our export writes) is read tick for tick.
        {"at 192 a note of 3 ending at an odd tick keeps its length", 192,
         Cat({Ev(0, {0x90, 36, 100}), Ev(3, {0x80, 36, 0})}), {{0x90, 36, 100, 0, 3}}},
        {"at 192 a note of 1 ending at an odd tick keeps its length", 192,
         Cat({Ev(64, {0x99, 42, 90}), Ev(1, {0x99, 42, 0})}), {{0x99, 42, 90, 64, 1}}},
        {"a note-on ending another is not lengthened", 480,
         Cat({Ev(0, {0x90, 60, 100}), Ev(4, {0x90, 60, 100})}), {{0x90, 60, 100, 0, 2}, {0x90, 60, 100, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadOutcome r = ReadSmf(Smf(0, c.division, {Cat({c.body, EndOfTrack()})}));
        ASSERT_GT(r.result, 0) << r.failure.what;
        std::vector<MidiEvent> block = r.Block(0);
        ASSERT_EQ(block.back().Status, 0xF1);
        // The end event is checked and then taken off, so the cases can list their notes and
        // controllers alone.
        block.pop_back();
        EXPECT_EQ(Summary(block), c.notes);
    }
    // The high word counts units of 16384: 20000 = 1 * 16384 + 3616. Code that reads LengthLow
    // alone would take this note for 3616 ticks long.
    const ReadOutcome r = ReadSmf(Smf(0, 192, {Cat({cases[6].body, EndOfTrack()})}));
    EXPECT_EQ(r.events[0].LengthLow, 3616);
    EXPECT_EQ(r.events[0].LengthHigh, 1);
}

TEST_F(SmfReaderTest, StrayStatusBytesAreSkippedWithTheirDataBytesAndHoldNothing) {
    // Behind each stray byte the running status goes on: the 62 uses the note-on's status.
    // Song position (F2) carries two data bytes, quarter frame (F1) and song select (F3) one.
    for (int status = 0xF1; status <= 0xFE; ++status) {
        if (status == 0xF7) continue;   // the escape of divided sysex messages
        SCOPED_TRACE(status);
        Bytes stray{static_cast<std::uint8_t>(status)};
        if (status == 0xF1 || status == 0xF3) stray.push_back(0x05);
        if (status == 0xF2) stray.insert(stray.end(), {0x05, 0x06});
        // Key 60 starts at 0. The stray message comes next, and {62, 90} at 96 has to find status
        // 0x90 still in force. Both notes end at 192, so the lengths are 192 and 96. If too few or
        // too many bytes were skipped, the delta times behind the stray byte would shift and these
        // numbers would change.
        const Bytes body = Cat({Ev(0, {0x90, 60, 100}), Ev(0, stray), Ev(96, {62, 90}),
                                Ev(96, {0x80, 60, 0}), Ev(0, {0x80, 62, 0}), EndOfTrack()});
        const Bytes file = Smf(0, 192, {body});
        const ReadOutcome r = ReadSmf(file);
        ASSERT_EQ(r.result, static_cast<std::int32_t>(file.size())) << r.failure.what;
        EXPECT_EQ(Summary(r.Block(0)),
                  (std::vector<Ev5>{{0x90, 60, 100, 0, 192}, {0x90, 62, 90, 96, 96}, {0xF1, 0, 0, 192, 0}}));
        // The stray message must not turn up as a record either.
        ASSERT_EQ(r.Records().size(), 1u);   // the end of the track only
    }
    // The quarter frame's data byte (F1 7F) goes with it: the scale behind it keeps its
    // first note and its time.
    const Bytes body = Cat({Bytes{0x00, 0xF1, 0x7F, 0x00, 0x90, 0x3C, 0x7F, 0x60, 0x80, 0x3C, 0x40},
                            Ev(0, {0x90, 62, 100}), Ev(96, {0x80, 62, 64}), EndOfTrack()});
    const ReadOutcome r = ReadSmf(Smf(0, 192, {body}));
    ASSERT_GT(r.result, 0) << r.failure.what;
    EXPECT_EQ(Summary(r.Block(0)),
              (std::vector<Ev5>{{0x90, 60, 127, 0, 96}, {0x90, 62, 100, 96, 96}, {0xF1, 0, 0, 192, 0}}));
    // A data byte at the very start of a file is skipped the same way.
    const ReadOutcome first = ReadSmf(Smf(0, 192, {Cat({Bytes{0x00, 0x3C}, Ev(5, {0x90, 60, 1}), EndOfTrack()})}));
    ASSERT_GT(first.result, 0) << first.failure.what;
    EXPECT_EQ(Summary(first.Block(0)), (std::vector<Ev5>{{0x90, 60, 1, 5, 0}, {0xF1, 0, 0, 5, 0}}));
}

TEST_F(SmfReaderTest, LevelsAbove127AreReadAs127AndCounted) {
    // One message of each kind that carries a level, with its top bit set: controller value,
    // velocity, key pressure, channel pressure and pitch bend. 127 itself is in range and is not
    // counted. The test for malformed files shows the other side: a top bit in a key, a controller
    // number or a program number makes the reader refuse the file.
    const Bytes body = Cat({Ev(0, {0xBD, 0x0B, 0xE5}),   // expression 229
                            Ev(0, {0x07, 0x80}),         // running status: volume 128
                            Ev(0, {0x9D, 60, 0xC8}), Ev(0, {0xAD, 60, 0xFF}), Ev(0, {0xDD, 0x90}),
                            Ev(0, {0xED, 0x81, 0x40}), Ev(0, {0xBD, 0x0A, 0x7F}),   // a pan of 127 is no fault
                            Ev(96, {0x8D, 60, 0x90}), EndOfTrack()});
    const Bytes file = Smf(0, 192, {body});
    const ReadOutcome r = ReadSmf(file);
    ASSERT_EQ(r.result, static_cast<std::int32_t>(file.size())) << r.failure.what;
    EXPECT_EQ(Summary(r.Block(0)), (std::vector<Ev5>{{0xBD, 11, 127, 0, 0},
                                                     {0xBD, 7, 127, 0, 0},
                                                     {0x9D, 60, 127, 0, 96},
                                                     {0xAD, 60, 127, 0, 0},
                                                     {0xDD, 127, 0, 0, 0},
                                                     {0xED, 127, 0x40, 0, 0},
                                                     {0xBD, 10, 127, 0, 0},
                                                     {0xF1, 0, 0, 96, 0}}));
    // Six of the seven can be seen in the events above. The seventh is the note-off's velocity
    // 0x90, which is counted although a note's end is not stored.
    EXPECT_EQ(r.layout.clampedValues, 7u);   // the note-off velocity too
    // The track data starts at 22 with the delta time, so the status byte is at 23, which the log
    // line shows as 0x17.
    EXPECT_EQ(r.layout.firstClampedAt, 23u);   // the status byte of the expression
    EXPECT_EQ(MidifileClampLogText("/styles/a.sty", r.layout),
              "Load Midifile, /styles/a.sty: 7 values above 127 read as 127, the first in the message at 0x17");
    // A layout without clamped values gives an empty text, which stands for nothing to log.
    EXPECT_EQ(MidifileClampLogText("/styles/a.sty", MidiTrackLayout{}), "");

    // The program's entry writes one line for the file, however many levels it took, and
    // shows nothing.
    qv::testing::TempFolder home;
    // Set before the load, so that the log goes into the temporary folder and the line count below
    // starts from an empty log.
    setenv("XDG_DATA_HOME", home.Path().c_str(), 1);
    CurrentFileName = "/styles/a.sty";
    std::vector<MidiEvent> events(11);
    EXPECT_EQ(LoadMidifile(file, events, MidiMetaEvents, false), static_cast<std::int32_t>(file.size()));
    // 0x7F is the highest valid level, so this second load must add no line.
    const Bytes plain = Smf(0, 192, {Cat({Ev(0, {0xB0, 0x0B, 0x7F}), EndOfTrack()})});
    EXPECT_GT(LoadMidifile(plain, events, MidiMetaEvents, false), 0);
    std::ifstream in(ErrorLogPath(), std::ios::binary);
    // The inner parentheses are needed: without them C++ would take the line as the declaration of
    // a function named log.
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unsetenv("XDG_DATA_HOME");
    // One line break in total shows both that seven levels shared a line and that the second file
    // wrote none.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("7 values above 127 read as 127"), std::string::npos) << log;
    EXPECT_TRUE(Fake().dialogs.messages.empty());
}

TEST_F(SmfReaderTest, ProgramChangesCarryTheBankOfTheirTrackAndChannel) {
    struct Case {
        const char* what;
        std::vector<Bytes> tracks;   // the program change to check is the last event of the last track
        std::uint8_t msb;
        std::int16_t lsb;
    };
    // Program 16 on channel 0. The cases put different bank selects before it and look at what it
    // carries.
    const Bytes pc = Ev(0, {0xC0, 16});
    // The bank is remembered per channel and per track. Without a bank select, or with one on
    // another channel or in another track, both bytes are 0. With controller 0 alone, the low byte
    // stays 0.
    const Case cases[] = {
        {"no bank select", {pc}, 0, 0},
        {"bank select MSB and LSB", {Cat({Ev(0, {0xB0, 0, 5}), Ev(0, {0xB0, 32, 2}), pc})}, 5, 2},
        {"everything under running status", {Cat({Ev(0, {0xB0, 0, 5}), Ev(0, {32, 2}), Ev(0, {0xC0, 1}), Ev(0, {16})})},
         5, 2},
        {"MSB alone", {Cat({Ev(0, {0xB0, 0, 7}), pc})}, 7, 0},
        {"bank select on another channel", {Cat({Ev(0, {0xB1, 0, 5}), Ev(0, {0xB1, 32, 2}), pc})}, 0, 0},
        {"bank select on another track", {Cat({Ev(0, {0xB0, 0, 5}), Ev(0, {0xB0, 32, 2})}), pc}, 0, 0},
        {"a later bank select replaces the set bank", {Cat({pc, Ev(0, {0xB0, 0, 9}), pc})}, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> tracks;
        // Each track gets its end event here, so the program change to check is the last but one
        // event of the last block.
        for (const Bytes& t : c.tracks) tracks.push_back(Cat({t, EndOfTrack()}));
        const ReadOutcome r = ReadSmf(Smf(1, 192, tracks));
        ASSERT_GT(r.result, 0) << r.failure.what;
        const std::vector<MidiEvent> block = r.Block(tracks.size() - 1);
        ASSERT_GE(block.size(), 2u);
        const MidiEvent& program = block[block.size() - 2];
        ASSERT_EQ(program.Status, 0xC0);
        EXPECT_EQ(program.Data1, 16);
        // A program change needs one data byte, so the free fields carry the bank: data2 the high
        // byte from controller 0, the low length word the low byte from controller 32.
        EXPECT_EQ(program.Data2, c.msb);
        EXPECT_EQ(program.LengthLow, c.lsb);
        EXPECT_EQ(program.LengthHigh, 0);
    }
    // Channel pressure has one data byte; data2 stays 0.
    const ReadOutcome r = ReadSmf(Smf(0, 192, {Cat({Ev(0, {0xD3, 0x40}), Ev(0, {0x41}), EndOfTrack()})}));
    EXPECT_EQ(Summary(r.Block(0)), (std::vector<Ev5>{{0xD3, 0x40, 0, 0, 0}, {0xD3, 0x41, 0, 0, 0}, {0xF1, 0, 0, 0, 0}}));
}

TEST_F(SmfReaderTest, YamahaMarkersCloseOpenNotesAndBanks) {
    // A bank select and an open note come before the marker, the note-off and the program change
    // after it. What the last two find therefore depends on whether the marker closed what was
    // open.
    const Bytes body = Cat({Ev(0, {0xB0, 0, 5}), Ev(0, {0x90, 60, 100}), TextMeta(48, 0x06, "Main A"),
                            Ev(48, {0x80, 60, 0}), Ev(0, {0xC0, 16}), EndOfTrack()});
    struct Case {
        std::uint8_t sourceModel;
        std::int32_t noteLength;
        std::uint8_t msb;
    };
    // With source model 33 the marker ends the hold on the note, so the note-off at 96 finds
    // nothing and the length stays 0; the bank is forgotten too. With model 0 the marker is a
    // plain text, the note lasts 48 + 48 = 96 ticks and the bank is still 5.
    for (const Case& c : {Case{33, 0, 0}, Case{0, 96, 5}}) {
        SCOPED_TRACE(int(c.sourceModel));
        ResetFrameState();
        SourceModel = c.sourceModel;
        const ReadOutcome r = ReadSmf(Smf(0, 192, {body}));
        ASSERT_GT(r.result, 0) << r.failure.what;
        // Event 0 is the bank select, 1 the note and 2 the program change. The note-off has no
        // entry of its own.
        EXPECT_EQ(NoteLength(r.events[1]), c.noteLength);
        EXPECT_EQ(r.events[2].Status, 0xC0);
        EXPECT_EQ(r.events[2].Data2, c.msb);
    }
}

// ---------------------------------------------------------------- meta events and sysex

TEST_F(SmfReaderTest, KeepsMetaEventsAndSysexAsTheirBytes) {
    const std::string text200(200, 'x');
    // The messages that turn GM on are dropped, but their bytes must still be passed over, or the
    // events behind them would be read from the wrong place. A similar message with other bytes,
    // the identity request, is kept, which shows that the content decides and not the length or
    // the first bytes. The two halves of a divided message stay two records.
    const Bytes body = Cat({Meta(0, 0x00, {}), TextMeta(0, 0x01, text200), Ev(0, {0x90, 60, 100}),
                            Ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}),   // GM system on: dropped
                            Ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x03, 0xF7}),   // GM2 on: dropped
                            Ev(0, {0xF0, 0x05, 0x7E, 0x7F, 0x06, 0x01, 0xF7}),   // identity request: kept
                            Ev(0, {0xF0, 0x01, 0x41}), Ev(0, {0xF7, 0x02, 0x10, 0xF7}),   // a divided message
                            Meta(10, 0x7F, {0x43, 0x7B, 0x00}), Ev(0, {0x80, 60, 0}), EndOfTrack()});
    const ReadOutcome r = ReadSmf(Smf(0, 192, {body}));
    ASSERT_GT(r.result, 0) << r.failure.what;
    const std::vector<MidiMetaEvent> records = r.Records();
    std::vector<std::string> texts;
    for (const auto& rec : records) texts.push_back(rec.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{Str({0xFF, 0, 0}), Str({0xFF, 1, 0x81, 0x48}) + text200,
                                               Str({0xF0, 5, 0x7E, 0x7F, 6, 1, 0xF7}), Str({0xF0, 1, 0x41}),
                                               Str({0xF7, 2, 0x10, 0xF7}), Str({0xFF, 0x7F, 3, 0x43, 0x7B, 0}),
                                               Str({0xFF, 0x2F, 0})}));
    // The length 200 takes two bytes, 0x81 0x48, so the record is 1 + 1 + 2 + 200 = 204 bytes
    // long.
    EXPECT_EQ(records[1].Text.size(), 204u);
    // The note after them was read at the right place and ended at time 10.
    EXPECT_EQ(Summary(r.Block(0)), (std::vector<Ev5>{{0x90, 60, 100, 0, 10}, {0xF1, 0, 0, 10, 0}}));
}

TEST_F(SmfReaderTest, RoundsEndOfTrackRecordsUpToAWholeBar) {
    struct Case {
        std::uint32_t end;
        std::int32_t recordTime;
    };
    // After the reset a bar has 768 ticks. The record's time goes up to the next whole bar, so 769
    // gives 1536, while 768 stays. Zero also gives one full bar, so an empty track does not have
    // length 0 in the records.
    for (const Case& c : {Case{0, 768}, Case{1, 768}, Case{768, 768}, Case{769, 1536}}) {
        SCOPED_TRACE(c.end);
        // Brings back the bar length of 768 that the expected times are based on.
        ResetFrameState();
        const ReadOutcome r = ReadSmf(Smf(0, 192, {EndOfTrack(c.end)}));
        ASSERT_GT(r.result, 0) << r.failure.what;
        EXPECT_EQ(r.records[0].Time, c.recordTime);
        EXPECT_EQ(r.events[0].Time, static_cast<std::int32_t>(c.end));   // the end event keeps its time
        EXPECT_EQ(r.events[0].Status, 0xF1);
    }
}

TEST_F(SmfReaderTest, TakesTheFirstTempoAndTimeSignatureOnly) {
    // 60,000,000 / 130 with the fraction dropped.
    const Bytes body = Cat({Tempo(0, 461538), Meta(0, 0x58, {6, 3, 24, 8}), Tempo(10, 1000000),
                            Meta(0, 0x58, {0, 9, 24, 8}),   // not the first: not checked either
                            EndOfTrack()});
    const ReadOutcome r = ReadSmf(Smf(0, 192, {body}));
    ASSERT_GT(r.result, 0) << r.failure.what;
    EXPECT_EQ(SourceTempo, 130);
    EXPECT_EQ(SourceTimeSignature.Numerator, 6);
    EXPECT_EQ(SourceTimeSignature.BeatCount, 5);
    EXPECT_EQ(SourceTimeSignature.Denominator, 8);
    EXPECT_EQ(BarTicks, 576);

    // A file without them leaves the values as they were.
    ResetFrameState();
    // Values that differ from those the reset leaves, so that a reader that wrote defaults for a
    // file without tempo and signature would be noticed.
    SourceTempo = 99;
    BarTicks = 384;
    const ReadOutcome plain = ReadSmf(Smf(0, 192, {EndOfTrack(1)}));
    ASSERT_GT(plain.result, 0);
    EXPECT_EQ(SourceTempo, 99);
    EXPECT_EQ(BarTicks, 384);
    // The bar length that was set before the read is the one used for rounding: the end at 1 goes
    // up to 384.
    EXPECT_EQ(plain.records[0].Time, 384);

    // The file's tempo rounds halves to even: 62.5 gives 62.
    ASSERT_GT(ReadSmf(Smf(0, 192, {Cat({Tempo(0, 960000), EndOfTrack()})})).result, 0);
    // GetMidifileInfo rounds the same tempo up to 63, so the two numbers can differ by one for one
    // file.
    EXPECT_EQ(SourceTempo, 62);
}

TEST_F(SmfReaderTest, TagsTrackTextsInPartImportMode) {
    // In part import the first byte of some records is replaced so that later code can tell which
    // track they came from. A name or marker that is the first text of its track at time 0 gets
    // 0x80 plus the track number. A text that starts with CASM, in capitals or not, or with
    // AccMode gets the track number as a digit, and its type byte becomes 0.
    const Bytes track0 = Cat({TextMeta(0, 0x03, "Drums"), TextMeta(0, 0x01, "CASM Parameters"),
                              TextMeta(0, 0x01, "SN: Jazz"), EndOfTrack()});
    // Here the marker comes first and takes the track's tag, so the name after it stays as it is.
    // AccMode is matched with its capitals: the text in small letters keeps its 0xFF and type 1.
    const Bytes track1 = Cat({TextMeta(0, 0x06, "Marker"), TextMeta(0, 0x03, "second name"),
                              TextMeta(0, 0x01, "casm lower"), TextMeta(0, 0x01, "AccMode 1"),
                              TextMeta(0, 0x01, "accmode 2"), EndOfTrack()});
    // The name comes at time 5 and not at the start of the track, so it gets no tag.
    const Bytes track2 = Cat({TextMeta(5, 0x03, "Late name"), EndOfTrack()});
    const ReadOutcome r = ReadSmf(Smf(1, 192, {track0, track1, track2}), true);
    ASSERT_GT(r.result, 0) << r.failure.what;
    std::vector<std::string> texts;
    for (const auto& rec : r.Records()) texts.push_back(rec.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{
                         Str({0x80, 3, 5}) + "Drums", Str({'0', 0, 15}) + "CASM Parameters",
                         Str({0xFF, 1, 8}) + "SN: Jazz", Str({0xFF, 0x2F, 0}),
                         Str({0x81, 6, 6}) + "Marker", Str({0xFF, 3, 11}) + "second name",
                         Str({'1', 0, 10}) + "casm lower", Str({'1', 0, 9}) + "AccMode 1",
                         Str({0xFF, 1, 9}) + "accmode 2", Str({0xFF, 0x2F, 0}),
                         Str({0xFF, 3, 9}) + "Late name", Str({0xFF, 0x2F, 0})}));
    // The event counts include the end events.
    ASSERT_EQ(r.layout.blocks.size(), 3u);
    // These tracks hold nothing but texts, so one end event is all that each has in the event
    // list.
    for (const MidiTrackBlock& b : r.layout.blocks) EXPECT_EQ(b.EventCount, 1);
    // Tagged texts are invisible to the name search: only the second track's name, which
    // was not its first text, is found.
    EXPECT_EQ(GetMidifileInfo(r.records, "default", 12), "second name ");

    // Without part import nothing is tagged.
    const ReadOutcome plain = ReadSmf(Smf(1, 192, {track0}));
    EXPECT_EQ(plain.records[0].Text, Str({0xFF, 3, 5}) + "Drums");
    EXPECT_EQ(plain.records[1].Text, Str({0xFF, 1, 15}) + "CASM Parameters");
}

// A tag is one byte: the names of tracks from 128 on stay untagged, and the file is read.
TEST_F(SmfReaderTest, ReadsFilesOfMoreTracksThanATagCanName) {
    // Track numbers run from 0 to 128, and 128 + 128 would no longer fit into a byte. The last
    // track is the first one without a tag.
    std::vector<Bytes> tracks(129, Cat({TextMeta(0, 0x03, "t"), EndOfTrack()}));
    const Bytes file = Smf(1, 192, tracks);
    EXPECT_GT(ReadSmf(file).result, 0);
    const ReadOutcome r = ReadSmf(file, true);
    EXPECT_GT(r.result, 0);
    ASSERT_EQ(r.layout.blocks.size(), 129u);
    EXPECT_EQ(r.layout.blocks[127].EventCount, 1);
    EXPECT_EQ(r.layout.blocks[128].EventCount, 1);
    std::vector<int> tags;
    // The records to look at have four bytes: tag, type, length and the one letter. The cast to
    // unsigned char matters, because a plain char may be negative for values from 128 on.
    for (const MidiMetaEvent& m : r.records)
        if (m.Text.size() == 4 && m.Text[3] == 't') tags.push_back(static_cast<unsigned char>(m.Text[0]));
    ASSERT_EQ(tags.size(), 129u);
    // The largest tag is 128 + 127 = 255, the same byte that starts an untagged meta event, so
    // track 127's tag cannot be told from the plain byte by its value.
    for (int t = 0; t < 128; ++t) EXPECT_EQ(tags[static_cast<std::size_t>(t)], 128 + t);
    EXPECT_EQ(tags[128], 0xFF);   // as the file has it
}

// ---------------------------------------------------------------- lists

TEST_F(SmfReaderTest, GrowsListsInStepsAndKeepsWhatLiesBeyondTheRead) {
    Bytes sevenEvents;
    // Six controllers and the end event that the cases add make seven.
    for (int i = 0; i < 6; ++i) sevenEvents = Cat({sevenEvents, Ev(0, {0xB0, 7, 100})});
    const Bytes eightEvents = Cat({sevenEvents, Ev(0, {0xB0, 7, 100})});
    struct Case {
        const char* what;
        Bytes body;
        std::size_t allocated;
        ListGrowth growth;
        bool ok;
        std::size_t sizeAfter;
    };
    // Four elements have to stay free: 7 events fit into 11 and 8 into 12, but 8 do not fit into
    // 11. A growable list then gets 1024 more, which gives 11 + 1024 = 1035, or 1024 from an empty
    // one. A fixed list keeps its size and the read fails.
    const Case cases[] = {
        {"7 events fit 0 to 10", Cat({sevenEvents, EndOfTrack()}), 11, ListGrowth::Growable, true, 11},
        {"8 events grow 0 to 10 by 1024", Cat({eightEvents, EndOfTrack()}), 11, ListGrowth::Growable, true, 1035},
        {"an empty list grows", Cat({sevenEvents, EndOfTrack()}), 0, ListGrowth::Growable, true, 1024},
        {"8 events fit a fixed 0 to 11", Cat({eightEvents, EndOfTrack()}), 12, ListGrowth::Fixed, true, 12},
        {"8 events overfill a fixed 0 to 10", Cat({eightEvents, EndOfTrack()}), 11, ListGrowth::Fixed, false, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MidiEvent stale{};
        // No event of these files has this status, so an element that still shows it was not
        // written.
        stale.Status = 0x77;
        std::vector<MidiEvent> events(c.allocated, stale);
        std::vector<MidiMetaEvent> records(11, MidiMetaEvent{5, "old"});
        MidifileFailure failure;
        const std::int32_t result = ParseMidifile(Smf(0, 192, {c.body}), events, records, false, failure, c.growth);
        EXPECT_EQ(result > 0, c.ok) << failure.what;
        EXPECT_EQ(events.size(), c.sizeAfter);
        // A controller message and the end of the track take four bytes each, so a body of 28
        // bytes gives (28 - 4) / 4 + 1 = 7 events. A refused file has already written seven events
        // to the list by the time it runs full.
        const std::size_t written = c.ok ? (c.body.size() - 4) / 4 + 1 : 7;
        // Looks at the elements that were there before the read, not at those added by growth. A
        // caller that reads again into a used list therefore finds old entries behind the new ones
        // and needs the layout to know where to stop.
        for (std::size_t i = written; i < std::min<std::size_t>(events.size(), c.allocated); ++i)
            EXPECT_EQ(events[i].Status, 0x77) << i;
        if (c.ok) {
            EXPECT_EQ(records[0].Text, Str({0xFF, 0x2F, 0}));
            // Old records stay behind the new ones as well. No empty record is written as an end
            // mark, so callers that stop at the first empty text need a list that was empty
            // before.
            EXPECT_EQ(records[1].Text, "old");   // beyond the records read
        }
    }
    // The metadata list grows by 16.
    Bytes texts;
    // Seven texts and the end of the track make eight records, one more than eleven elements take,
    // so the list grows to 11 + 16 = 27.
    for (int i = 0; i < 7; ++i) texts = Cat({texts, TextMeta(0, 0x01, "t")});
    std::vector<MidiEvent> events(11);
    std::vector<MidiMetaEvent> records(11);
    MidifileFailure failure;
    ASSERT_GT(ParseMidifile(Smf(0, 192, {Cat({texts, EndOfTrack()})}), events, records, false, failure), 0);
    EXPECT_EQ(records.size(), 27u);
    EXPECT_EQ(records[7].Text, Str({0xFF, 0x2F, 0}));
    // Elements added by growth are empty, which is what ends the records for readers of this list.
    EXPECT_EQ(records[8].Text, "");
    // The choice of growth covers the records as well: the same texts are refused here because the
    // metadata list may not grow.
    std::vector<MidiMetaEvent> fixedRecords(11);
    EXPECT_EQ(ParseMidifile(Smf(0, 192, {Cat({texts, EndOfTrack()})}), events, fixedRecords, false, failure,
                            ListGrowth::Fixed),
              -1);
    EXPECT_EQ(fixedRecords.size(), 11u);
}

// ---------------------------------------------------------------- refusals

TEST_F(SmfReaderTest, RefusesMalformedFiles) {
    const Bytes good = Cat({Ev(0, {0x90, 60, 100}), Ev(96, {0x80, 60, 0}), EndOfTrack()});
    // Puts one body behind a header with a track count of 1, so its first delta time is at offset
    // 22.
    auto file0 = [](const Bytes& body) { return Smf(0, 192, {body}); };
    Bytes manyDeltas;
    // Eight of these deltas add up to 2,147,483,640, just below the limit of 2,147,483,647. The
    // ninth goes beyond it. An event takes 4 + 3 = 7 bytes, so the fault lies at 22 + 8 * 7.
    for (int i = 0; i < 9; ++i) manyDeltas = Cat({manyDeltas, Ev(0x0FFFFFFF, {0xB0, 7, 1})});
    struct Case {
        const char* what;
        Bytes file;
        // The reader names where the faulty item starts and not the byte at which it noticed the
        // fault: a header field at its own offset, a chunk at its id, and an event at its delta
        // time, which is 22 for the first event of the first track.
        std::size_t position;
    };
    // Where a second track follows, the bytes wanted are there in the file but belong to the next
    // chunk, so the limit has to be the track's end and not the file's. Some limits in numbers:
    // 60,000,000 / 1831 is above 32768 beats per minute, a 43/1 bar has 43 * 768 = 33024 ticks,
    // and the last note lasts 536,870,920 ticks, which would need a high length word of 32768.
    const std::vector<Case> cases = {
        {"empty file", {}, 0},
        {"not a MIDI file", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'i', 'd', 'i'}, 0},
        {"header cut off", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, 4},
        {"wrong header id", Cat({Chunk("MThx", {0, 0, 0, 1, 0, 96}), Chunk("MTrk", good)}), 0},
        {"header chunk of 5 bytes", Cat({Chunk("MThd", {0, 0, 0, 1, 0}), Chunk("MTrk", good)}), 4},
        {"header length past the end", Cat({Bytes{'M', 'T', 'h', 'd'}, U32BE(100), U16BE(0), U16BE(1), U16BE(96)}), 4},
        {"format 3", Cat({Header(3, 1, 96), Chunk("MTrk", good)}), 8},
        {"track count 0", Cat({Header(0, 0, 96), Chunk("MTrk", good)}), 10},
        {"SMPTE division", Cat({Header(0, 1, 0xE728), Chunk("MTrk", good)}), 12},
        {"division 0", Cat({Header(0, 1, 0), Chunk("MTrk", good)}), 12},
        {"no track chunk", Header(0, 1, 96), 14},
        {"only an alien chunk", Cat({Header(0, 1, 96), Chunk("Junk", {1, 2})}), 24},
        {"track length past the end", Cat({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'k'}, U32BE(100), good}), 14},
        {"chunk header cut off", Cat({Header(1, 2, 96), Chunk("MTrk", good), Bytes{'M', 'T', 'r'}}),
         14 + 8 + good.size()},
        {"delta time of 5 bytes", file0(Cat({Bytes{0x80, 0x80, 0x80, 0x80, 0x00, 0xB0, 7, 1}, EndOfTrack()})), 22},
        {"delta time cut off", file0({0x00, 0xB0, 7, 1, 0x81}), 26},
        {"status byte in place of a key", file0(Cat({Bytes{0x00, 0x90, 0x90, 0x3C}, EndOfTrack()})), 22},
        {"status byte in place of a controller number", file0(Cat({Bytes{0x00, 0xB0, 0xB0, 0x07}, EndOfTrack()})), 22},
        {"status byte in place of a program", file0(Cat({Bytes{0x00, 0xC0, 0x90, 0x3C, 0x40}, EndOfTrack()})), 22},
        {"level cut off by the end of its track", Smf(1, 96, {{0x00, 0xB0, 0x07}, good}), 22},
        {"note-on cut off by the end of its track", Smf(1, 96, {{0x00, 0x90, 0x3C}, good}), 22},
        {"meta event cut off after 0xFF", file0({0x00, 0xFF}), 22},
        {"meta length past the track", Smf(1, 96, {{0x00, 0xFF, 0x01, 0x10, 'a'}, good}), 22},
        {"meta length field cut off", file0({0x00, 0xFF, 0x01, 0x81}), 22},
        {"sysex length past the track", Smf(1, 96, {{0x00, 0xF0, 0x05, 0x7E, 0xF7}, good}), 22},
        {"escape length past the track", Smf(1, 96, {{0x00, 0xF7, 0x05, 0x7E}, good}), 22},
        {"tempo of 0 microseconds", file0(Cat({Tempo(0, 0), EndOfTrack()})), 22},
        {"first tempo above 32767 beats per minute", file0(Cat({Tempo(0, 1831), EndOfTrack()})), 22},
        {"time signature numerator 0", file0(Cat({Meta(0, 0x58, {0, 2, 24, 8}), EndOfTrack()})), 22},
        {"time signature exponent 8", file0(Cat({Meta(0, 0x58, {4, 8, 24, 8}), EndOfTrack()})), 22},
        {"bar longer than 32767 ticks", file0(Cat({Meta(0, 0x58, {43, 0, 24, 8}), EndOfTrack()})), 22},
        {"running time beyond 2^31 - 1", Smf(0, 192, {Cat({manyDeltas, EndOfTrack()})}), 22 + 8 * 7},
        {"time beyond 2^31 - 1 ticks at division 1", Smf(0, 1, {Cat({Ev(0x0FFFFFFF, {0xB0, 7, 1}), EndOfTrack()})}),
         22},
        {"note longer than the length words hold",
         Smf(0, 192, {Cat({Ev(0, {0x90, 60, 1}), Ev(0x0FFFFFFF, {0xB0, 7, 1}), Ev(0x0FFFFFFF, {0xB0, 7, 1}),
                           Ev(10, {0x80, 60, 0}), EndOfTrack()})}),
         22 + 4 + 7 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case must not depend on a tempo or signature that an earlier file left behind before
        // it was refused.
        ResetFrameState();
        const ReadOutcome r = ReadSmf(c.file);
        EXPECT_EQ(r.result, -1);
        // The text goes into the log line, so a refusal has to give a reason as well as a
        // position.
        EXPECT_FALSE(r.failure.what.empty());
        EXPECT_EQ(r.failure.position, c.position) << r.failure.what;
    }
}

TEST_F(SmfReaderTest, EveryPrefixOfAFileIsRefusedOrReadCleanly) {
    const Bytes file = RichFile();
    // Goes up to and including the whole length, and starts with the empty file. Each cut falls
    // somewhere in a header, a delta time, a message or a length field.
    for (std::size_t n = 0; n <= file.size(); ++n) {
        SCOPED_TRACE(n);
        ResetFrameState();
        const ReadOutcome r = ReadSmf(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
        if (n < 22) {
            EXPECT_EQ(r.result, -1);   // no whole header and track chunk header
        }
        // A cut right behind the conductor track leaves one whole track of the two declared and
        // can be read; a cut inside a chunk is refused. The loop does not fix which happens where,
        // it checks what must hold for a file that was read.
        if (r.result == -1) continue;
        ASSERT_GT(r.result, 0);
        // A result beyond the prefix would mean that bytes past the end of the data were counted.
        EXPECT_LE(static_cast<std::size_t>(r.result), n);
        // Whatever was read closes each of its tracks with exactly one end event.
        for (std::size_t t = 0; t < r.layout.blocks.size(); ++t) {
            const std::vector<MidiEvent> block = r.Block(t);
            ASSERT_FALSE(block.empty());
            EXPECT_EQ(block.back().Status, 0xF1);
            EXPECT_EQ(std::count_if(block.begin(), block.end(), [](const MidiEvent& e) { return e.Status == 0xF1; }),
                      1);
        }
    }
    // Makes sure that the file is accepted as a whole, so that the loop did not pass merely by
    // refusing all of it.
    EXPECT_EQ(ReadSmf(file).result, static_cast<std::int32_t>(file.size()));
}

// ---------------------------------------------------------------- the program's entry

TEST_F(SmfReaderTest, LoadMidifileShowsItsMessageOnlyForARefusedFile) {
    CurrentFileName = "/music/song.mid";
    std::vector<MidiEvent> events(11);
    const Bytes good = Smf(0, 192, {EndOfTrack()});
    EXPECT_EQ(LoadMidifile(good, events, MidiMetaEvents, false), static_cast<std::int32_t>(good.size()));
    EXPECT_TRUE(Fake().dialogs.messages.empty());

    // The track claims 0x1000 bytes and the file ends right behind that number, which is enough
    // for a refusal.
    const Bytes bad = Cat({Header(0, 1, 96), Bytes{'M', 'T', 'r', 'k'}, U32BE(0x1000)});
    EXPECT_EQ(LoadMidifile(bad, events, MidiMetaEvents, false), -1);
    // One message here and none before shows that a file that was read adds nothing and that a
    // refusal is reported once.
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_EQ(Fake().dialogs.messages[0].text, "! Error in Midifile Data !");
    EXPECT_EQ(Fake().dialogs.messages[0].buttons.size(), 1u);   // OK only
}

TEST_F(SmfReaderTest, PartImportRecordsEveryTrackBlockInTheImportHeaders) {
    ResetModelState();
    DestinationPartCount = 3;
    // Dim takes the highest indices, so this leaves a table of one part and one slot, too small
    // for three tracks.
    ImpHeaders.Dim(0, 0);
    // This has to be the import buffer itself, because the entry fills the headers only for that
    // list.
    ImpEvents.assign(11, MidiEvent{});
    const Bytes file = Smf(1, 96, {Cat({Ev(0, {0x90, 60, 100}), Ev(96, {0x80, 60, 0}), EndOfTrack()}),
                                   EndOfTrack(),
                                   Cat({Ev(0, {0x91, 64, 90}), Ev(48, {0x81, 64, 0}), EndOfTrack()})});
    ASSERT_GT(LoadMidifile(file, ImpEvents, MidiMetaEvents, true), 0);
    // The table was too small: it is made anew for the destination's parts and the file's tracks.
    EXPECT_EQ(ImpHeaders.LastPart(), 3);
    EXPECT_EQ(ImpHeaders.LastSlot(), 3);
    std::int32_t next = 0;
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        // The headers repeat the layout of the reader in row 0: each track starts where the one
        // before it ended, end events included.
        EXPECT_EQ(ImpHeaders(0, t).FirstEvent, next);
        EXPECT_GE(ImpHeaders(0, t).EventCount, 1);
        next += ImpHeaders(0, t).EventCount;
    }
    EXPECT_EQ(ImpHeaders(0, 1).EventCount, 1);   // only its end event
    // Another list than the import buffer's leaves the headers alone.
    const TrackHeader before = ImpHeaders(0, 0);
    std::vector<MidiEvent> other(11);
    // The part import flag is set here too, so it is the list passed in that makes the difference.
    // This file's first block would have two events, its open note and the end event.
    ASSERT_GT(LoadMidifile(Smf(0, 96, {Cat({Ev(5, {0x90, 1, 1}), EndOfTrack()})}), other, MidiMetaEvents, true), 0);
    EXPECT_EQ(ImpHeaders(0, 0).FirstEvent, before.FirstEvent);
    EXPECT_EQ(ImpHeaders(0, 0).EventCount, before.EventCount);
}

TEST_F(SmfReaderTest, LogLineNamesTheFileTheFaultAndItsOffsetInHex) {
    // The offset is written in capital hex digits without leading zeros: 10 gives 0xA.
    EXPECT_EQ(MidifileErrorLogText("/music/song.mid", MidifileFailure{"track count 0", 10}),
              "Load Midifile, error loading /music/song.mid ,track count 0, Position in Midifile: 0xA");
    EXPECT_EQ(MidifileErrorLogText("a.mid", MidifileFailure{"x", 0x1B2C}),
              "Load Midifile, error loading a.mid ,x, Position in Midifile: 0x1B2C");
}

// ---------------------------------------------------------------- ReadVarLength

TEST(ReadVarLength, ReadsQuantitiesOfOneToFourBytes) {
    // Here extra is the number of bytes beyond the first, so a caller moves on by extra + 1. On
    // failure the value is -1, which no valid quantity can give, and extra is 0.
    struct Case {
        const char* what;
        Bytes bytes;
        std::int32_t position;
        std::int32_t value;
        std::int16_t extra;
    };
    // 0xC0 0x00 has 0x40 in its upper seven bits, which gives 0x40 * 128 = 0x2000. Four bytes hold
    // 28 bits, hence 0x0FFFFFFF as the largest value; a fourth byte with its top bit set is
    // refused. Positions outside the data count as failures, the negative one included.
    const Case cases[] = {
        {"one byte", {0x00}, 0, 0, 0},
        {"one byte, largest", {0x7F}, 0, 0x7F, 0},
        {"two bytes", {0x81, 0x00}, 0, 0x80, 1},
        {"at a position", {0xAA, 0xC0, 0x00}, 1, 0x2000, 1},
        {"four bytes, largest", {0xFF, 0xFF, 0xFF, 0x7F}, 0, 0x0FFFFFFF, 3},
        {"five bytes", {0x80, 0x80, 0x80, 0x80, 0x00}, 0, -1, 0},
        {"cut off", {0x81, 0x80}, 0, -1, 0},
        {"position at the end", {0x00}, 1, -1, 0},
        {"position past the end", {0x00}, 7, -1, 0},
        {"negative position", {0x00}, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 99, so the function has to write extra even when it fails.
        std::int16_t extra = 99;
        EXPECT_EQ(ReadVarLength(c.bytes, c.position, extra), c.value);
        EXPECT_EQ(extra, c.extra);
    }
}

// ---------------------------------------------------------------- GetMidifileInfo

MidiMetaEvent Record(std::uint8_t type, const std::string& data) {
    // The length goes into a single byte, which is a valid length field up to 127. The longer name
    // below is therefore put together by hand.
    return MidiMetaEvent{0, Str({0xFF, type, static_cast<int>(data.size())}) + data};
}

TEST(GetMidifileInfo, FindsTheNameTempoAndTimeSignature) {
    struct Case {
        const char* what;
        std::vector<MidiMetaEvent> records;
        std::uint8_t sourceModel;
        int length;
        std::string name;
    };
    // 0x075300 is 480,000 microseconds, which gives 125 beats per minute. Placed among the names,
    // it also shows that records of other types are passed over.
    const MidiMetaEvent tempo = MidiMetaEvent{0, Str({0xFF, 0x51, 3, 0x07, 0x53, 0x00})};
    // The name found is cut or filled with blanks to the length asked for. A track name wins over
    // a text even when the text comes first. NONAME, in capitals or not, is kept only if nothing
    // better turns up. Records that are empty or do not begin with 0xFF, tagged ones among them,
    // are ignored, and an empty one does not end the search.
    const Case cases[] = {
        {"no usable name", {tempo, MidiMetaEvent{}, MidiMetaEvent{0, Str({0xF0, 1, 0xF7})}}, 0, 16,
         "Song            "},
        {"NONAME leaves the search open", {Record(3, "NoName"), Record(1, "Hello")}, 0, 8, "Hello   "},
        {"NONAME alone replaces the default", {Record(3, "NONAME")}, 0, 8, "NONAME  "},
        {"track name before text", {Record(1, "Title"), Record(3, "Bass")}, 0, 6, "Bass  "},
        {"cut to the length", {Record(3, "Melody")}, 0, 4, "Melo"},
        {"markers count for the Korg PA-80/60 only", {Record(6, "Mark")}, 13, 6, "Mark  "},
        {"markers do not count otherwise", {Record(6, "Mark")}, 33, 6, "Song  "},
        {"tagged names are invisible", {MidiMetaEvent{0, Str({0x80, 3, 4}) + "Drum"}, Record(1, "Text")}, 0, 6,
         "Text  "},
        {"a long name with a two-byte length", {MidiMetaEvent{0, Str({0xFF, 3, 0x81, 0x00}) + std::string(128, 'n')}},
         0, 3, "nnn"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetFrameState();
        // The model is read from the global and is not a parameter, so it has to be set after the
        // reset and before the call.
        SourceModel = c.sourceModel;
        EXPECT_EQ(GetMidifileInfo(c.records, "Song", c.length), c.name);
    }
    ResetFrameState();
    // Two tempos and two signatures, each pair with different values, so taking the last instead
    // of the first would show: the second tempo is 1,000,000 microseconds, or 60.
    const std::vector<MidiMetaEvent> records = {Record(3, "Bass"), tempo, Record(0x58, Str({4, 2, 24, 8})),
                                                MidiMetaEvent{0, Str({0xFF, 0x51, 3, 0x0F, 0x42, 0x40})},
                                                Record(0x58, Str({3, 3, 24, 8}))};
    std::int16_t bpm = 0;
    std::int32_t signature = 0;
    EXPECT_EQ(GetMidifileInfo(records, "x", 16, &bpm, &signature), "Bass            ");
    EXPECT_EQ(bpm, 125);   // 480000 microseconds, the first tempo
    // The numerator is in the high byte and the exponent of the denominator in the low one: 4 *
    // 256 + 2 = 1026 for 4/4.
    EXPECT_EQ(signature, 1026);
    EXPECT_EQ(GetMidifileInfo(records, "x"), "Bass            ");   // 16 characters when omitted

    // Halves up; a tempo of 0 microseconds, or one too fast for 16 bits, is no tempo.
    struct TempoCase {
        const char* what;
        std::vector<MidiMetaEvent> records;
        std::int16_t bpm;
    };
    const auto tempoRecord = [](std::uint32_t us) {
        // Splits the microseconds into three bytes, the highest first.
        return MidiMetaEvent{0, Str({0xFF, 0x51, 3, int(us >> 16), int((us >> 8) & 0xFF), int(us & 0xFF)})};
    };
    // An unusable tempo does not stop the search, and the next one counts: 0 cannot be divided by,
    // and 8 microseconds would give 7,500,000 beats per minute. With no usable tempo at all, the
    // caller's variable is not written.
    const TempoCase tempoCases[] = {
        {"62.5 rounds up", {tempoRecord(960000)}, 63},
        {"96.394 rounds down", {tempoRecord(622442)}, 96},
        {"0 microseconds is skipped", {tempoRecord(0), tempoRecord(625000)}, 96},
        {"too fast is skipped", {tempoRecord(8), tempoRecord(1000000)}, 60},
        {"no tempo leaves the value", {tempoRecord(0)}, -5},
    };
    for (const TempoCase& c : tempoCases) {
        SCOPED_TRACE(c.what);
        // A tempo cannot be negative, so -5 afterwards means that nothing was written.
        bpm = -5;
        GetMidifileInfo(c.records, "x", 1, &bpm);
        EXPECT_EQ(bpm, c.bpm);
    }
}

// ---------------------------------------------------------------- the public conformance set

std::vector<std::filesystem::path> ConformanceFiles() {
    std::vector<std::filesystem::path> files;
    const char* env = std::getenv("QV_TESTDATA_DIR");
    // The environment variable takes precedence over the folder set at build time; an empty value
    // counts as not set.
    const std::filesystem::path folder = std::filesystem::path(env != nullptr && *env ? env : QV_TESTDATA_DIR) / "smf";
    std::error_code ec;
    // With the error code, a missing folder gives false instead of an exception. The list is then
    // empty and the test that uses it is skipped.
    if (!std::filesystem::is_directory(folder, ec)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".mid") files.push_back(entry.path());
    // The order in which a folder lists its files is not defined, so they are sorted to give the
    // same order everywhere.
    std::sort(files.begin(), files.end());
    return files;
}

Bytes ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives no bytes. The callers notice this through their own
    // checks, as the reader refuses an empty file.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file of the set, read or refused. Read: its tracks, its notes (count, the first
// keys in file order, the time of the first) and whether they are the set's usual run of
// quarter notes (192 of ours each, one right after the other in each track). Refused: the
// reason the reader gives. The stray status bytes of the "illegal message" files are read
// as single bytes that hold nothing; the data bytes written behind F1, F2 and F3 are then
// read as delta times and skipped data bytes, so the scale starts late, and in the F1 and
// F3 files it loses its first note to the skip.
TEST_F(SmfReaderTest, ConformanceFilesGiveTheNotesTheyHoldOrTheReasonTheyAreRefused) {
    const auto files = ConformanceFiles();
    if (files.empty()) GTEST_SKIP() << "no conformance set";
    const std::vector<int> scale = {60, 62, 64, 65, 67, 69, 71, 72};
    const std::vector<int> chord = {60, 64, 67, 72};
    const std::vector<int> tail = {62, 64, 65, 67, 69, 71, 72};
    // One row per file. For a refused file the fields from tracks on are not looked at.
    struct Row {
        const char* file;
        const char* refusal;   // nullptr: read
        std::size_t tracks;
        int notes;
        // The length of this list also says how many keys are compared. An empty one compares
        // none, and notes still has to match.
        std::vector<int> firstKeys;
        std::int32_t firstTime;
        // True if each note lasts 192 ticks and starts where the one before it in the same track
        // ended. Chords cannot meet this, as their notes start together.
        bool quarterSteps;
    };
    const Row rows[] = {
        {"test-2-tracks-type-0.mid", nullptr, 2, 16, scale, 192, true},
        {"test-2-tracks-type-1.mid", nullptr, 2, 16, scale, 192, true},
        {"test-2-tracks-type-2.mid", nullptr, 2, 16, scale, 192, true},
        {"test-all-gm-percussion.mid", nullptr, 1, 183, {27, 27, 27, 28}, 0, false},
        {"test-all-gm-sounds.mid", nullptr, 1, 512, chord, 0, false},
        {"test-all-gm2-sounds.mid", nullptr, 1, 1060, chord, 0, false},
        {"test-all-gs-sounds.mid", nullptr, 1, 5044, chord, 0, false},
        {"test-all-microsoft-gs-wavetable-synth-sounds.mid", nullptr, 1, 904, chord, 0, false},
        {"test-all-xg-sounds.mid", nullptr, 1, 4560, chord, 0, false},
        {"test-c-major-scale.mid", nullptr, 1, 8, scale, 0, true},
        {"test-control-00-20-bank-select.mid", nullptr, 1, 8, {60, 64, 67, 72, 60, 64, 67, 72}, 0, false},
        {"test-control-40-damper.mid", nullptr, 1, 8, {60, 64, 67, 72, 60, 64, 67, 72}, 0, false},
        {"test-control-41-portamento.mid", nullptr, 1, 8, {60, 64, 67, 72, 60, 64, 67, 72}, 0, false},
        {"test-control-54-portamento-control.mid", nullptr, 1, 1, {60}, 0, false},
        {"test-control-7c-omni-mode-off.mid", nullptr, 1, 0, {}, 0, false},
        {"test-control-7d-omni-mode-on.mid", nullptr, 1, 0, {}, 0, false},
        {"test-control-7e-mono-mode-on.mid", nullptr, 1, 0, {}, 0, false},
        {"test-control-7f-poly-mode-on.mid", nullptr, 1, 0, {}, 0, false},
        {"test-corrupt-file-extra-byte.mid", nullptr, 1, 8, scale, 0, true},
        {"test-corrupt-file-missing-byte.mid", "chunk claims 246 bytes, 245 left", 0, 0, {}, 0, false},
        {"test-empty-file.mid", "has no header", 0, 0, {}, 0, false},
        {"test-empty.mid", nullptr, 1, 0, {}, 0, false},
        {"test-gm2-doggy-78-00-38-4c.mid", nullptr, 1, 3, {76, 76, 76}, 0, true},
        {"test-gm2-doggy-79-01-7b.mid", nullptr, 1, 3, {60, 60, 60}, 0, true},
        {"test-gs-doggy-01-00-7b.mid", nullptr, 1, 3, {60, 60, 60}, 0, true},
        {"test-illegal-message-all.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-f1-xx.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-f2-xx-xx.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-f3-xx.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-f4.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-f5.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-f6.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-f8.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-f9.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-fa.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-fb.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-fc.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-fd.mid", nullptr, 1, 8, scale, 0, true},
        {"test-illegal-message-fe.mid", nullptr, 1, 8, scale, 0, true},
        {"test-karaoke-kar.mid", nullptr, 3, 29, {64, 62, 60, 62}, 0, false},
        {"test-multichannel-chords-0.mid", nullptr, 1, 24, {60, 64, 67, 62, 65, 69}, 0, false},
        {"test-multichannel-chords-1.mid", nullptr, 3, 24, scale, 0, true},
        {"test-multichannel-chords-2.mid", nullptr, 2, 24, {60, 64, 62, 65, 64, 67}, 0, false},
        {"test-multichannel-chords-3.mid", nullptr, 3, 24, scale, 0, true},
        {"test-non-midi-track.mid", nullptr, 1, 8, scale, 0, true},
        {"test-not-a-midi-file.mid", "no MThd header", 0, 0, {}, 0, false},
        {"test-note-on-velocity.mid", nullptr, 1, 9, {60, 60, 60, 60, 60, 60, 60, 60, 60}, 0, true},
        {"test-rpn-00-00-pitch-bend-range.mid", nullptr, 1, 5, {60, 60, 60, 60, 60}, 0, false},
        {"test-rpn-00-01-fine-tuning.mid", nullptr, 1, 25, {64, 64, 65, 65}, 0, true},
        {"test-rpn-00-02-coarse-tuning.mid", nullptr, 1, 8, {60, 60, 60, 60}, 0, true},
        {"test-rpn-00-05-modulation-depth-range.mid", nullptr, 1, 5, {60, 60, 60, 60, 60}, 0, false},
        {"test-running-status-metaevent.mid", nullptr, 1, 8, scale, 0, true},
        {"test-running-status-sysex.mid", nullptr, 1, 8, scale, 0, true},
        {"test-silence-all-notes-off.mid", nullptr, 1, 0, {}, 0, false},
        {"test-silence-end-of-track.mid", nullptr, 1, 0, {}, 0, false},
        {"test-silence-text-metaevent.mid", nullptr, 1, 0, {}, 0, false},
        {"test-smpte-offset.mid", nullptr, 1, 8, scale, 0, true},
        {"test-sysex-7e-06-01-id-request.mid", nullptr, 1, 0, {}, 0, false},
        {"test-sysex-7e-09-01-gm1-enable.mid", nullptr, 1, 0, {}, 0, false},
        {"test-sysex-7e-09-02-gm-disable.mid", nullptr, 1, 0, {}, 0, false},
        {"test-sysex-7e-09-03-gm2-enable.mid", nullptr, 1, 0, {}, 0, false},
        {"test-sysex-7f-04-03-master-fine-tuning.mid", nullptr, 1, 5, {60, 60, 60, 60, 60}, 0, true},
        {"test-sysex-7f-04-04-master-coarse-tuning.mid", nullptr, 1, 8, {60, 60, 60, 60}, 0, true},
        {"test-sysex-7x-08-0x-scale-tuning.mid", nullptr, 1, 65, {60, 61, 62, 63, 64, 65}, 0, false},
        {"test-sysex-gs-40-1x-15-drum-part-change.mid", nullptr, 1, 8, {48, 52, 55, 60, 48, 52, 55, 60}, 0, false},
        {"test-sysex-gs-40-1x-4x-scale-tuning.mid", nullptr, 1, 3, {60, 60, 60}, 0, true},
        {"test-track-length.mid", nullptr, 1, 1, {60}, 0, false},
        {"test-vlq-2-byte.mid", nullptr, 1, 8, scale, 0, true},
        {"test-vlq-3-byte.mid", nullptr, 1, 8, scale, 0, true},
        {"test-vlq-4-byte.mid", nullptr, 1, 8, scale, 0, true},
        {"test-xg-doggy-40-00-30.mid", nullptr, 1, 3, {60, 60, 60}, 0, true},
        {"test-xg-doggy-7e-00-00-54.mid", nullptr, 1, 3, {84, 84, 84}, 0, true},
    };
    // Every file of the folder has its row, and every row its file.
    std::set<std::string> named;
    for (const Row& row : rows) named.insert(row.file);
    std::set<std::string> present;
    for (const auto& path : files) present.insert(path.filename().string());
    // The two sets must be equal: a new file in the folder needs a row, and a missing file is
    // reported here by its name.
    EXPECT_EQ(present, named);

    const std::filesystem::path folder = files.front().parent_path();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // The comparison of the sets has reported this file already, so it is left out instead of
        // failing again as an empty file.
        if (present.count(row.file) == 0) continue;
        ResetFrameState();
        const Bytes file = ReadWholeFile(folder / row.file);
        const ReadOutcome r = ReadSmf(file);
        if (row.refusal != nullptr) {
            EXPECT_EQ(r.result, -1);
            // The row holds a part of the reason, so the rest of the wording can change without
            // touching the table.
            EXPECT_NE(r.failure.what.find(row.refusal), std::string::npos) << r.failure.what;
            continue;
        }
        ASSERT_GT(r.result, 0) << r.failure.what << " at 0x" << std::hex << r.failure.position;
        EXPECT_LE(static_cast<std::size_t>(r.result), file.size());
        // None of these files has a level above 127, so a count here would mean that the reader
        // lost its place.
        EXPECT_EQ(r.layout.clampedValues, 0u);
        ASSERT_EQ(r.layout.blocks.size(), row.tracks);
        EXPECT_EQ(r.layout.declaredTracks, row.tracks);
        std::vector<int> keys;
        // Optional, because 0 is a valid start time and must be told apart from no note seen yet.
        std::optional<std::int32_t> firstTime;
        int notes = 0;
        for (std::size_t t = 0; t < r.layout.blocks.size(); ++t) {
            const std::vector<MidiEvent> block = r.Block(t);
            EXPECT_EQ(block.back().Status, 0xF1);
            EXPECT_EQ(std::count_if(block.begin(), block.end(), [](const MidiEvent& e) { return e.Status == 0xF1; }), 1);
            // Starts anew for each track, as tracks run side by side and the first note of one
            // does not follow the last note of another.
            std::optional<std::int32_t> nextInTrack;
            for (const MidiEvent& e : block) {
                // The high half of the status is the kind of message and the low half the channel,
                // so this takes note-ons on all channels. Notes ended by velocity 0 are not
                // counted twice, since the reader stores their starts alone.
                if ((e.Status & 0xF0) != 0x90) continue;
                ++notes;
                if (keys.size() < row.firstKeys.size()) keys.push_back(e.Data1);
                if (!firstTime) firstTime = e.Time;
                if (row.quarterSteps) {
                    EXPECT_EQ(NoteLength(e), 192) << "key " << int(e.Data1) << " at " << e.Time;
                    if (nextInTrack) {
                        EXPECT_EQ(e.Time, *nextInTrack) << "key " << int(e.Data1);
                    }
                    // The next note in this track must start here. A gap or an overlap of a single
                    // tick fails the row.
                    nextInTrack = e.Time + 192;
                }
            }
        }
        EXPECT_EQ(notes, row.notes);
        // A file with too few notes fails here too, because the list of keys is then shorter than
        // the row's.
        EXPECT_EQ(keys, row.firstKeys);
        // A file without notes counts as 0, which is what its row holds.
        EXPECT_EQ(firstTime.value_or(0), row.firstTime);
    }

    // What the notes alone do not show: the chord file puts each voice on its own channel,
    // and the sysex file's identity request stays as a record while GM on is dropped.
    const ReadOutcome chords = ReadSmf(ReadWholeFile(folder / "test-multichannel-chords-0.mid"));
    ASSERT_GT(chords.result, 0);
    std::map<int, int> perChannel;
    for (const MidiEvent& e : chords.Block(0))
        if ((e.Status & 0xF0) == 0x90) ++perChannel[e.Status & 0x0F];
    // 24 notes in one track fall into three voices of eight, on channels 0, 1 and 2.
    EXPECT_EQ(perChannel, (std::map<int, int>{{0, 8}, {1, 8}, {2, 8}}));
    const ReadOutcome sysex = ReadSmf(ReadWholeFile(folder / "test-running-status-sysex.mid"));
    bool found = false;
    // Looks for the record anywhere in the list, so its place among the other records is not
    // fixed.
    for (const auto& rec : sysex.Records()) found = found || rec.Text == Str({0xF0, 5, 0x7E, 0x7F, 6, 1, 0xF7});
    EXPECT_TRUE(found);
}

// ---------------------------------------------------------------- fuzz seeds

// The fuzz target's seed corpus comes from these builders. With QV_WRITE_SMF_CORPUS set the
// test writes the seeds; otherwise it checks that the stored seeds are the current ones.
TEST(SmfReaderCorpus, SeedsComeFromTheBuilders) {
    // This test does not use the fixture, so it starts with whatever state is there and resets the
    // frame state itself before it reads a seed.
    const Bytes track = Cat({Ev(0, {0x90, 60, 100}), Ev(96, {0x80, 60, 0}), EndOfTrack()});
    // The names are the file names in the corpus folder. After a change to a builder or to this
    // table, the stored files differ and have to be written anew. Files in the folder that are not
    // named here are not noticed.
    const std::map<std::string, Bytes> seeds = {
        {"rich_format1.mid", RichFile()},
        {"format0_notes.mid", Smf(0, 480, {track})},
        {"format2_two_patterns.mid", Smf(2, 96, {track, track})},
        {"casm_after_tracks.mid", Cat({Smf(0, 1920, {track}), Chunk("CASM", {'C', 'S', 'E', 'G', 0, 0, 0, 0})})},
        {"sysex_escape_running.mid",
         Smf(0, 192, {Cat({Ev(0, {0x90, 60, 1}), Ev(0, {0xF0, 2, 0x41, 0xF7}), Ev(0, {60, 0}),
                           Ev(0, {0xF7, 1, 0xFA}), Meta(0, 0x00, {}), EndOfTrack()})})},
        {"stray_status_and_high_levels.mid",
         Smf(0, 96, {Cat({Ev(0, {0xF1}), Bytes{0x7F, 0x00}, Ev(0, {0xBD, 0x0B, 0xE5}), Ev(0, {0xF8}),
                          Ev(0, {0x07, 0x90}), Ev(0, {0x9D, 60, 0xC8}), Ev(96, {0x8D, 60, 0}), EndOfTrack()})})},
        {"tempo_signature_texts.mid",
         Smf(1, 192, {Cat({Tempo(0, 500000), Meta(0, 0x58, {4, 2, 24, 8}), TextMeta(0, 3, "Name"),
                           TextMeta(0, 1, "CASM AccMode"), TextMeta(0, 6, "Main A"), EndOfTrack(700)})})},
    };
    const std::filesystem::path folder = std::filesystem::path(QV_TEST_SOURCE_DIR) / "midifile/corpus/smf_reader";
    // Being set is enough; the variable's value is not looked at, so 0 also starts the writing.
    const bool write = std::getenv("QV_WRITE_SMF_CORPUS") != nullptr;
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        if (write) {
            std::filesystem::create_directories(folder);
            // The stream is a temporary and is closed at the end of the statement, so the
            // comparison below reads a finished file.
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // Runs after writing as well, so a seed that could not be written fails here. Without the
        // variable, a missing file reads as empty and fails in the same way.
        EXPECT_EQ(ReadWholeFile(folder / name), bytes);
        ResetFrameState();
        // A seed has to be accepted by the reader, so that the fuzzer starts from files that reach
        // the parsing of events and not from early refusals.
        EXPECT_GT(ReadSmf(bytes).result, 0);
    }
}

}  // namespace
}  // namespace qv
