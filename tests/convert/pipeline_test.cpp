#include "convert/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/fake_platform.h"
#include "convert/convert_state.h"
#include "convert/maker_module.h"
#include "converter/converter.h"
#include "engine_test_state.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"
#include "model/buffers.h"
#include "model/track_ops.h"
#include "support/temp_folder.h"
#include "work_tracks.h"

namespace qv {
namespace {

using testing::Control;
using testing::EventsOf;
using testing::KeysOf;
using testing::NoteOn;
using testing::Program;
using testing::ProgramsOf;
using testing::PutEvents;

// One converter call: which converter, the track and what else it was given.
struct ConverterCall {
    std::string kind;
    int model;
    int part;
    int chordGroup;
    int track;
    int destinationPart;   // -1 for source converters
    bool applyMap;
    bool operator==(const ConverterCall&) const = default;
};

// The source maker: its converters copy the import track into the work buffer, as the
// converter contract asks, and record each call.
class FakeSource : public MakerModule {
public:
    explicit FakeSource(std::vector<ConverterCall>& log) : log_(log) {}
    MakerId Maker() const override { return MakerId::Roland; }
    bool MapSourceDrumsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        return Copy("source drums", model, events, at, applyMap);
    }
    bool MapSourceSoundsToGs(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        return Copy("source sounds", model, events, at, applyMap);
    }

    // Notes the sound converter leaves out of track 2 of chord group 0 of every part, for want
    // of a sound, as a maker's converter hands them on.
    std::int32_t leftOutOfTrack2 = 0;

private:
    bool Copy(const char* kind, std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) {
        log_.push_back({kind, model, at.part, at.chordGroup, at.track, -1, applyMap});
        if (at.chordGroup == 0 && at.track == 2)
            for (int i = 0; i < leftOutOfTrack2; ++i) NotesWithoutSound.Add(at.part, at.chordGroup, NoteOn(96 * i, 120));
        EXPECT_EQ(&events, &ImpEvents);
        const int slot = ImpData.SlotOf(at.chordGroup, at.track);
        EventList list = EventsOf(ImpData, at.part, slot);
        return PutEvents(TmpData, at.part, slot, list);
    }
    std::vector<ConverterCall>& log_;
};

// The destination maker: its converters raise every program by one in place, so a part
// converted twice would show it; it records its finishing and sorting steps.
class FakeDestination : public MakerModule {
public:
    FakeDestination(std::vector<ConverterCall>& log, std::vector<std::string>& steps) : log_(log), steps_(steps) {}
    MakerId Maker() const override { return MakerId::Gem; }
    bool MapGsDrumsToDestination(std::uint8_t model, EventList& events, TrackAddress at, bool applyMap) override {
        return Convert("destination drums", model, events, at, -1, applyMap);
    }
    bool MapGsSoundsToDestination(std::uint8_t model, EventList& events, TrackAddress at, std::uint8_t part,
                                  bool midiFile, bool applyMap) override {
        EXPECT_FALSE(midiFile);
        return Convert("destination sounds", model, events, at, part, applyMap);
    }
    bool FinishConversion(const FinishContext& context) override {
        steps_.push_back("finish " + std::to_string(context.destinationModel) + " from " +
                         std::to_string(context.sourceModel));
        return true;
    }
    bool SortTracks(std::int16_t& flag, std::uint8_t model, std::uint8_t, std::uint8_t) override {
        steps_.push_back("sort " + std::to_string(model) + " flag " + std::to_string(flag));
        return true;
    }

private:
    bool Convert(const char* kind, std::uint8_t model, EventList& events, TrackAddress at, int part, bool applyMap) {
        log_.push_back({kind, model, at.part, at.chordGroup, at.track, part, applyMap});
        EXPECT_EQ(&events, &TmpEvents);
        const TrackHeader& h = TmpHeaders(at.part, TmpData.SlotOf(at.chordGroup, at.track));
        for (std::int32_t i = 0; i < h.EventCount; ++i) {
            MidiEvent& ev = TmpEvents[static_cast<std::size_t>(h.FirstEvent + i)];
            if ((ev.Status & 0xF0) == 0xC0) ++ev.Data1;
        }
        return true;
    }
    std::vector<ConverterCall>& log_;
    std::vector<std::string>& steps_;
};

constexpr std::uint8_t kSource = 6;        // a Roland source: one drum track
constexpr std::uint8_t kDestination = 16;  // a Generalmusic WK destination: one drum track

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override {
        // An error log of its own: tests running beside it write to the shared one.
        setenv("XDG_DATA_HOME", home_.Path().c_str(), 1);
        testing::ResetEngineState();
        ResetConverterState();
        ResetKorgState();
        auto fakeSource = std::make_unique<FakeSource>(calls_);
        source_ = fakeSource.get();
        RegisterMakerModule(std::move(fakeSource));
        RegisterMakerModule(std::make_unique<FakeDestination>(calls_, steps_));
        Engine.CurrentMapName = [] { return std::string("Studio map"); };
        Engine.ApplyReferenceMap = [this](const std::string& mode) { steps_.push_back("map " + mode); };
        RefMapApplyFlags[0] = kTrue;

        // Import buffer: two source parts (and the spare part slot), three chord groups of ten.
        ImpTrackStride = 10;
        ImpChordGroups = 3;
        ImpTracksPerChord = 5;
        SourcePartCount = 2;
        ImpHeaders.Dim(2, 29);
        ClearImpData();
        SourceTrackTypes = {0, 3, 4, 4, 4, 4, 4, 4, 4, 4};

        // Destination: drums, bass and three accompaniment tracks, four parts.
        TrackTypeDefaults = {0, 3, 4, 4, 4};
        TracksPerChord = 5;
        ChordGroups = 3;
        DestinationPartCount = 4;
        for (int p = 0; p <= StyleHeaders.LastPart(); ++p)
            for (int s = 0; s <= StyleHeaders.LastSlot(); ++s) StyleHeaders(p, s).TrackType = TrackTypeDefaults[s % 5];
        PartAssignment.fill(99);
        PartAssignment[0] = 0;
        PartAssignment[1] = 1;
        PartAssignment[2] = 0;   // source part 0 feeds two destination parts
        SourceTimeSignature = {3, 2, 4};
        SourceTempo = 96;
        DestinationTempo = 120;
        StyleName = "Waltz";

        // Source part 0: the major chord group only.
        ImpHeaders(0, 0).LengthBars = 2;
        PutEvents(ImpData, 0, 0, {Program(0, 0), NoteOn(0, 36), NoteOn(192, 38)});
        PutEvents(ImpData, 0, 1, {Control(0, 7, 90), Program(0, 33), NoteOn(0, 40), NoteOn(192, 43)});
        PutEvents(ImpData, 0, 2, {Program(0, 0), Control(0, 10, 30), NoteOn(0, 64), NoteOn(0, 67)});
        // Source part 1: a bass in each of the three chord groups.
        ImpHeaders(1, 0).LengthBars = 1;
        PutEvents(ImpData, 1, 1, {Program(0, 33), NoteOn(0, 48)});
        PutEvents(ImpData, 1, 11, {Program(0, 33), NoteOn(0, 51)});
        PutEvents(ImpData, 1, 21, {Program(0, 33), NoteOn(0, 58)});

        // A stale destination part that no source feeds.
        PutEvents(StyleData, 3, 0, {NoteOn(0, 36)});
        PutEvents(StyleData, 3, 12, {NoteOn(0, 60)});
    }
    void TearDown() override {
        ResetMakerRegistry();
        unsetenv("XDG_DATA_HOME");
    }

    testing::TempFolder home_;
    std::vector<ConverterCall> calls_;
    std::vector<std::string> steps_;
    FakeSource* source_ = nullptr;
};

TEST_F(Pipeline, ConvertsEveryPartThroughTheWorkBufferIntoTheStyle) {
    std::uint8_t source = kSource;
    std::uint8_t destination = kDestination;
    StyleConvertedSinceLoad = false;
    ASSERT_TRUE(ConvertStyle(source, destination));
    EXPECT_TRUE(StyleConvertedSinceLoad) << "a converted style's first save proposes the user's folder";
    EXPECT_EQ(source, kSource);
    ASSERT_TRUE(CheckStyleStructure());

    // Part 0: the major group as converted; minor and seventh filled from it, pitched
    // notes on the chord tones (E to E flat in minor, G to B flat in seventh above 48).
    EXPECT_EQ(KeysOf(StyleData, 0, 0), (std::vector<int>{36, 38}));
    EXPECT_EQ(KeysOf(StyleData, 0, 5), (std::vector<int>{36, 38}));
    EXPECT_EQ(KeysOf(StyleData, 0, 2), (std::vector<int>{64, 67}));
    EXPECT_EQ(KeysOf(StyleData, 0, 7), (std::vector<int>{63, 67}));
    EXPECT_EQ(KeysOf(StyleData, 0, 12), (std::vector<int>{64, 70}));
    EXPECT_EQ(KeysOf(StyleData, 0, 6), (std::vector<int>{39, 43}));
    // The first program and controllers went into the headers (program raised once by
    // the destination converter), not into the tracks.
    for (int group = 0; group < 3; ++group) {
        SCOPED_TRACE(group);
        const TrackHeader& bass = StyleHeaders(0, 5 * group + 1);
        EXPECT_EQ(bass.Sound, 34);
        EXPECT_EQ(bass.Volume, 90);
        EXPECT_EQ(StyleHeaders(0, 5 * group + 2).Pan, 30);
        EXPECT_TRUE(ProgramsOf(StyleData, 0, 5 * group + 1).empty());
        EXPECT_EQ(bass.LengthBars, 2);
        EXPECT_EQ(bass.LengthTicks, 2 * 576);
    }
    // Part 1 keeps its own three chord groups.
    EXPECT_EQ(KeysOf(StyleData, 1, 1), (std::vector<int>{48}));
    EXPECT_EQ(KeysOf(StyleData, 1, 6), (std::vector<int>{51}));
    EXPECT_EQ(KeysOf(StyleData, 1, 11), (std::vector<int>{58}));
    EXPECT_EQ(StyleHeaders(1, 1).LengthBars, 1);
    // Part 2 is a second copy of source part 0, not converted a second time.
    for (int slot = 0; slot < 15; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(KeysOf(StyleData, 2, slot), KeysOf(StyleData, 0, slot));
        EXPECT_EQ(StyleHeaders(2, slot).Sound, StyleHeaders(0, slot).Sound);
    }
    // Part 3 had no source: every track of every chord group is empty.
    for (int slot = 0; slot < 15; ++slot) EXPECT_EQ(StyleHeaders(3, slot).EventCount, 1) << slot;

    EXPECT_EQ(DestinationTimeSignature.Numerator, 3);
    EXPECT_EQ(DestinationTimeSignature.Denominator, 4);
    EXPECT_EQ(DestinationTempo, 96);
    EXPECT_EQ(StyleSlotNames[0], "Waltz");
    EXPECT_EQ(StyleConverterWindow.mLastPlayIndex, -1);
    EXPECT_EQ(steps_, (std::vector<std::string>{"finish 16 from 6", "sort 16 flag -1", "map From Conversion"}));
    EXPECT_EQ(Fake().feedback.beeps, 1);
    EXPECT_TRUE(Fake().dialogs.messages.empty()) << "a conversion that worked shows no message";
    ASSERT_FALSE(Fake().feedback.pointerHistory.empty());
    EXPECT_EQ(Fake().feedback.pointerHistory.front(), 11);
    EXPECT_EQ(Fake().feedback.pointer, 0);
    EXPECT_FALSE(ConversionRunning());
}

TEST_F(Pipeline, CallsEachConverterPerTrackWithItsArguments) {
    std::uint8_t source = kSource;
    std::uint8_t destination = kDestination;
    ASSERT_TRUE(ConvertStyle(source, destination));

    std::vector<ConverterCall> expected;
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 3; ++c)
            for (int t = 0; t < 10; ++t)
                expected.push_back({t == 0 ? "source drums" : "source sounds", kSource, p, c, t, -1, true});
    // Destination parts 0 and 1 convert their source parts; part 2 reuses part 0's.
    for (int p = 0; p < 2; ++p)
        for (int c = 0; c < 3; ++c)
            for (int t = 0; t < 5; ++t)
                expected.push_back({t == 0 ? "destination drums" : "destination sounds", kDestination, p, c, t,
                                    t == 0 ? -1 : p, true});
    EXPECT_EQ(calls_, expected);
    // The window kept responding: one yield per track of both sides (three destination parts).
    EXPECT_EQ(Fake().feedback.yields, 2 * 3 * 10 + 3 * 3 * 5);
}

TEST_F(Pipeline, WithoutAReferenceMapTheConvertersScaleAndNoMapIsApplied) {
    Engine.CurrentMapName = [] { return std::string(); };
    std::uint8_t source = kSource;
    std::uint8_t destination = kDestination;
    ASSERT_TRUE(ConvertStyle(source, destination));
    EXPECT_TRUE(std::none_of(calls_.begin(), calls_.end(), [](const ConverterCall& c) { return c.applyMap; }));
    EXPECT_EQ(std::count(steps_.begin(), steps_.end(), "map From Conversion"), 0);
}

// A window event handled while the pipeline yields starts another conversion.
class ReenteringFeedback : public FakeFeedback {
public:
    void YieldEvents() override {
        FakeFeedback::YieldEvents();
        if (tried) return;
        tried = true;
        std::uint8_t source = kSource;
        std::uint8_t destination = kDestination;
        nestedResult = ConvertStyle(source, destination);
        runningInside = ConversionRunning();
    }
    bool tried = false;
    bool nestedResult = true;
    bool runningInside = false;
};

TEST_F(Pipeline, RefusesASecondConversionWhileOneYields) {
    ReenteringFeedback feedback;
    Platform services;
    services.feedback = &feedback;
    InstallPlatform(services);
    std::uint8_t source = kSource;
    std::uint8_t destination = kDestination;
    const bool outer = ConvertStyle(source, destination);
    InstallFakePlatform();

    ASSERT_TRUE(feedback.tried);
    EXPECT_FALSE(feedback.nestedResult);
    EXPECT_TRUE(feedback.runningInside);
    EXPECT_TRUE(outer);
    EXPECT_FALSE(ConversionRunning());
    // The refused call converted nothing: every source track was converted exactly once.
    EXPECT_EQ(std::count_if(calls_.begin(), calls_.end(), [](const ConverterCall& c) { return c.part == 0 && c.track == 0 && c.chordGroup == 0 && c.destinationPart == -1 && c.kind == "source drums"; }), 1);
    EXPECT_NE(testing::ErrorLogText().find("ConvertStyle: refused, a conversion is already running"), std::string::npos);
}

TEST_F(Pipeline, ReportsAMissingConverterButConvertsWhatItCan) {
    UnregisterMakerModule(MakerId::Gem);
    std::uint8_t source = kSource;
    std::uint8_t destination = kDestination;
    EXPECT_FALSE(ConvertStyle(source, destination));
    EXPECT_NE(testing::ErrorLogText().find("ConvertStyle: no destination track converter for model 16"),
              std::string::npos);
    // The user is told, with the first step that failed and where the log is.
    ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
    EXPECT_NE(Fake().dialogs.messages[0].text.find("no destination track converter for model 16"), std::string::npos);
    EXPECT_NE(Fake().dialogs.messages[0].text.find(ErrorLogPath()), std::string::npos);
    // The parts still arrive, in GS numbering.
    EXPECT_EQ(KeysOf(StyleData, 0, 1), (std::vector<int>{40, 43}));
    EXPECT_EQ(StyleHeaders(0, 1).Sound, 33);
    EXPECT_EQ(DestinationTempo, 96);
}

// A style of start settings alone converts to a style of start settings: the parts arrive
// empty with their sounds, the conversion is whole, and the user learns why nothing plays.
// Where the parts that feed the destination hold one note, nothing is said.
TEST_F(Pipeline, ASourceWithoutNotesConvertsToAStyleWithoutNotesAndSaysSo) {
    MessageTexts[218] = "no notes to convert";
    struct Case {
        const char* what;
        bool note;       // source part 1 keeps one note
        bool part1Fed;   // source part 1 feeds destination part 1
        bool told;
    };
    const Case cases[] = {{"no note at all", false, true, true},
                          {"a note in a part that feeds", true, true, false},
                          {"a note in a part that feeds nothing", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearImpData();
        PutEvents(ImpData, 0, 1, {Control(0, 7, 90), Program(0, 33)});
        PutEvents(ImpData, 1, 2, {Program(0, 0)});
        if (c.note) PutEvents(ImpData, 1, 3, {NoteOn(96, 60)});
        PartAssignment[1] = c.part1Fed ? 1 : 99;
        Fake().dialogs.messages.clear();
        std::uint8_t source = kSource;
        std::uint8_t destination = kDestination;
        EXPECT_TRUE(ConvertStyle(source, destination));
        ASSERT_TRUE(CheckStyleStructure());
        EXPECT_EQ(StyleHeaders(0, 1).Sound, 34) << "the start settings arrive";
        EXPECT_EQ(StyleHeaders(0, 1).EventCount, 1);
        ASSERT_EQ(Fake().dialogs.messages.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(Fake().dialogs.messages[0].text, "no notes to convert");
        }
    }
    MessageTexts[218].clear();
}

// Notes a source converter leaves out because the GS form has no sound for them are counted
// from the conversion's start and told once, with the destination and where the log names
// each track; a conversion that leaves none out says nothing.
TEST_F(Pipeline, TellsTheNotesASourceConverterLeavesOutForWantOfASound) {
    MessageTexts[199] = "%1 notes play sounds the %2 lacks.";
    MessageTexts[205] = "The log names them:";
    if (ModelNames.size() <= kDestination) ModelNames.resize(kDestination + 1);
    ModelNames[kDestination] = "WK 4 ";
    for (const std::int32_t left : {3, 0}) {
        SCOPED_TRACE(left);
        source_->leftOutOfTrack2 = left;
        for (int i = 0; i < 5; ++i) NotesWithoutSound.Add(0, 0, NoteOn(1000 + i, 120));   // another conversion's
        Fake().dialogs.messages.clear();
        std::uint8_t source = kSource;
        std::uint8_t destination = kDestination;
        ASSERT_TRUE(ConvertStyle(source, destination));
        if (left == 0) {
            EXPECT_TRUE(Fake().dialogs.messages.empty());
            continue;
        }
        ASSERT_EQ(Fake().dialogs.messages.size(), 1u);
        EXPECT_EQ(Fake().dialogs.messages[0].text,
                  "6 notes play sounds the WK 4 lacks.\r\nThe log names them:\r\n" + ErrorLogPath());
    }
    MessageTexts[199].clear();
    MessageTexts[205].clear();
}

// The notes the destination finds no track for are told as notes of the source, each once.
// Source part 1 plays eight pitched tracks of unrelated sounds, each on a channel of its own,
// into three pitched tracks and a bass: the regrouping leaves some out in each chord group it
// fills. The same tracks in three chord groups are one set of notes where the import shared
// their channels among the groups (the minor and seventh groups then hold the major notes moved
// to their chord tones), and three where each group is a recording of its own. A note the
// source converter moved from a shared channel eight channels down, as it does for an effects
// sound, stays a note of that channel.
TEST_F(Pipeline, TellsEachLeftOutNoteOfTheSourceOnce) {
    MessageTexts[204] = " notes find no track.";
    SourceModel = kSource;
    const std::uint8_t programs[] = {33, 0, 16, 24, 40, 56, 112, 120};
    // Track t plays on channel 8 + t - 1 (channels 9 to 16), or, `movedDown`, eight channels
    // lower from the second track on (channel 9 stays where it is).
    const auto fillGroups = [&programs](int groups, bool movedDown = false) {
        for (int g = 0; g < 3; ++g)
            for (int t = 1; t <= 8; ++t) {
                EventList track;
                if (g < groups) {
                    const int played = 7 + t;
                    const int onChannel = movedDown && played > 8 ? played - 8 : played;
                    const auto channel = static_cast<std::uint8_t>(0x90 | onChannel);
                    const auto key = static_cast<std::uint8_t>(40 + t - g);
                    const std::uint8_t program = programs[t - 1];
                    track = {Program(0, program), testing::Ev(0, channel, key, 100, 96),
                             Program(96, static_cast<std::uint8_t>(program + 1)), testing::Ev(96, channel, 60, 100, 96)};
                }
                ASSERT_TRUE(PutEvents(ImpData, 1, 10 * g + t, track));
            }
    };
    // The count the conversion tells, 0 when it tells none; the log's last line on the notes
    // left out gives the same count.
    const auto told = [] {
        Fake().dialogs.messages.clear();
        std::uint8_t source = kSource;
        std::uint8_t destination = kDestination;
        const std::size_t logStart = testing::ErrorLogText().size();
        EXPECT_TRUE(ConvertStyle(source, destination));
        const std::string log = testing::ErrorLogText().substr(logStart);
        if (Fake().dialogs.messages.empty()) {
            EXPECT_EQ(log.find("In all "), std::string::npos) << log;
            return 0;
        }
        const std::string& text = Fake().dialogs.messages[0].text;
        EXPECT_NE(text.find(MessageTexts[204]), std::string::npos) << text;
        const int count = std::atoi(text.c_str());
        EXPECT_NE(log.find("In all " + std::to_string(count) + " notes of the source find no track of the destination, "
                           "each counted once"),
                  std::string::npos)
            << log;
        return count;
    };
    constexpr std::uint16_t kTrackChannels = 0xFF00;   // channels 9 to 16

    // One chord group: what its log lines count.
    fillGroups(1);
    const std::size_t logBefore = testing::ErrorLogText().size();
    const int oneGroup = told();
    ASSERT_GT(oneGroup, 0) << "the regrouping leaves nothing out";
    const std::string log = testing::ErrorLogText().substr(logBefore);
    int logged = 0;
    for (std::size_t at = log.find("[part 1, chord group 0, "); at != std::string::npos;
         at = log.find("[part 1, chord group 0, ", at + 1)) {
        const std::size_t line = log.rfind('\n', at) + 1;
        const std::string text = log.substr(line, at - line);
        const std::size_t its = text.find("and its ");
        logged += its != std::string::npos ? std::atoi(text.c_str() + its + 8)
                                           : std::atoi(text.c_str() + text.find(" on, ") + 5);
    }
    EXPECT_EQ(oneGroup, logged) << log;

    struct Case {
        const char* what;
        std::uint8_t recordedFor;   // the source model whose import shared the channels; 0: none
        std::vector<int> fedBy;     // the destination parts source part 1 feeds
        int told;
        bool movedDown = false;     // the notes of channels 10 to 16 on channels 2 to 8
    };
    const Case cases[] = {
        {"one recording in every chord group", kSource, {1}, oneGroup},
        {"one recording, moved eight channels down", kSource, {1}, oneGroup, true},
        {"every chord group a recording of its own", 0, {1}, 3 * oneGroup},
        {"channels another model's import shared", 7, {1}, 3 * oneGroup},
        {"one recording that feeds two destination parts", kSource, {1, 3}, oneGroup},
        {"groups of their own that feed two destination parts", 0, {1, 3}, 3 * oneGroup},
        {"a part that feeds no destination part", kSource, {}, 0},
        {"groups of their own in a part that feeds nothing", 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fillGroups(3, c.movedDown);
        ImportChannelRecordings = ChannelRecordings{};
        if (c.recordedFor != 0) ImportChannelRecordings.Record(c.recordedFor, 1, kTrackChannels);
        PartAssignment[1] = PartAssignment[3] = kUnusedPart;
        for (const int p : c.fedBy) PartAssignment[static_cast<std::size_t>(p)] = 1;
        EXPECT_EQ(told(), c.told);
    }
    MessageTexts[204].clear();
}

TEST_F(Pipeline, ReportsAPartThatCannotBeCopied) {
    // A track of more events than a style track keeps.
    EventList notes;
    for (int i = 0; i < 4098; ++i) notes.push_back(NoteOn(i * 2, 60, 1));
    PutEvents(ImpData, 1, 2, notes);
    // A long part is no failure: 100 bars of 3/4 hold 57,600 ticks.
    ImpHeaders(0, 0).LengthBars = 100;
    std::uint8_t source = kSource;
    std::uint8_t destination = kDestination;
    EXPECT_FALSE(ConvertStyle(source, destination));
    const std::string log = testing::ErrorLogText();
    EXPECT_NE(log.find("CopyTmpDataToStyleData, File: "), std::string::npos);
    EXPECT_NE(log.find("ConvertStyle: part 1 could not be copied into the style"), std::string::npos);
    // The other parts are converted all the same.
    EXPECT_EQ(KeysOf(StyleData, 2, 1), (std::vector<int>{40, 43}));
    EXPECT_EQ(StyleHeaders(2, 1).LengthTicks, 100 * 576);
    ASSERT_TRUE(CheckStyleStructure());
}

TEST_F(Pipeline, MidiFilePartsSkipConversionAndTakeTheDestinationModel) {
    // The MIDI import left its parts in the work buffer; no GM conversion is asked for.
    TmpHeaders.Dim(2, 29);
    ClearTmpData();
    PutEvents(TmpData, 0, 1, {Program(0, 33), NoteOn(0, 40, 96)});
    PutEvents(TmpData, 1, 1, {Program(0, 34), NoteOn(0, 41, 96)});
    ImportPartFound[0] = true;   // part 1 was not found and keeps its old content
    PutEvents(StyleData, 1, 1, {NoteOn(0, 70)});
    BarTicks = 576;
    std::uint8_t source = 28;
    std::uint8_t destination = kDestination;
    ASSERT_TRUE(ConvertStyle(source, destination));
    EXPECT_EQ(source, kDestination);
    EXPECT_TRUE(calls_.empty());
    EXPECT_EQ(KeysOf(StyleData, 0, 1), (std::vector<int>{40}));
    EXPECT_EQ(StyleHeaders(0, 1).Sound, 33);
    EXPECT_EQ(KeysOf(StyleData, 1, 1), (std::vector<int>{70}));
    // No sorting, no reference map after a MIDI-file source.
    EXPECT_EQ(steps_, (std::vector<std::string>{"finish 16 from 28"}));
}

TEST(TechnicsStyleNameTest, DropsTrailingDigitsWhileFiveCharactersRemainThenOneUnderscore) {
    struct Case {
        const char* composer;
        const char* name;
    };
    const Case cases[] = {
        {"SAMBA12", "SAMBA"}, {"POP_1", "POP"}, {"ABC12", "ABC1"}, {"  BALLAD  ", "BALLAD"}, {"1234567", "1234"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.composer);
        EXPECT_EQ(TechnicsStyleName(c.composer), c.name);
    }
}

// A note the clean-up takes out of a destination chord group that the source lacks (the
// destination's own version of the source's major group) is lost in that group alone: the
// major group still plays it. It is told as a note of the group it left, a note of a group
// the source has as a note of that group.
TEST_F(Pipeline, ANoteTakenOutIsToldInTheChordGroupItLeft) {
    struct Case {
        const char* what;
        std::int16_t sourceGroups;
        std::uint8_t slot;       // of the destination part (five tracks per chord group)
        int toldInGroup;
    };
    const Case cases[] = {
        {"the major group of a one-group source", 1, 3, 0},
        {"the seventh group of a one-group source", 1, 12, 2},
        {"the minor group of a one-group source", 1, 7, 1},
        {"the seventh group of a three-group source", 3, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpChordGroups = c.sourceGroups;
        NotesPlayedAsOne.Clear();
        NotesThatCannotSound.Clear();
        std::array<bool, 256> fed{};
        fed[0] = true;
        TellNotesTakenOut({{BufferKind::Style, 2, c.slot, NoteOn(96, 70), NoteRemoval::Repeat}}, fed);
        for (int group = 0; group < 3; ++group)
            EXPECT_EQ(NotesPlayedAsOne.CountIn(0, static_cast<std::uint8_t>(group), 2), group == c.toldInGroup ? 1 : 0)
                << "group " << group;
        EXPECT_EQ(NotesThatCannotSound.Count(), 0);
    }
}

// A track whose notes the destination's finishing replaced by those of the track it was copied
// from (an SFF version folded into its major version) lost nothing by the clean-up: the chords
// it served play the other track's notes. Its neighbour's loss is told as before.
TEST_F(Pipeline, ANoteTakenOutOfATrackReplacedAfterwardsIsNoLoss) {
    ImpChordGroups = 1;
    NotesPlayedAsOne.Clear();
    StyleTracksReplaced = {{2, 12}};
    std::array<bool, 256> fed{};
    fed[0] = true;
    const std::size_t logSize = testing::ErrorLogText().size();
    TellNotesTakenOut({{BufferKind::Style, 2, 12, NoteOn(96, 70), NoteRemoval::Repeat},
                       {BufferKind::Style, 2, 13, NoteOn(192, 72), NoteRemoval::Repeat}},
                      fed);
    EXPECT_EQ(NotesPlayedAsOne.CountIn(0, 2, 2), 1);
    const std::string log = testing::ErrorLogText().substr(logSize);
    EXPECT_EQ(log.find("slot 12]"), std::string::npos) << log;
    EXPECT_NE(log.find("slot 13]"), std::string::npos) << log;
    StyleTracksReplaced.clear();
}

}  // namespace
}  // namespace qv
