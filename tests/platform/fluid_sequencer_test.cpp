#include "platform/fluid_sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/fake_platform.h"
#include "support/temp_folder.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Standard MIDI File pieces, written by hand --------------------------------------------

Bytes Variable(std::uint32_t value) {
    Bytes out{static_cast<std::uint8_t>(value & 0x7F)};
    while (value >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

// A track from (delta, event bytes) pairs; the end-of-track event comes after the last delta.
Bytes Track(const std::vector<std::pair<std::uint32_t, Bytes>>& events, std::uint32_t endDelta) {
    Bytes body;
    for (const auto& [delta, bytes] : events) {
        const Bytes d = Variable(delta);
        body.insert(body.end(), d.begin(), d.end());
        body.insert(body.end(), bytes.begin(), bytes.end());
    }
    const Bytes d = Variable(endDelta);
    body.insert(body.end(), d.begin(), d.end());
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    Bytes chunk{'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(static_cast<std::uint8_t>(body.size() >> shift));
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

Bytes Smf(std::uint16_t division, const std::vector<Bytes>& tracks) {
    Bytes out{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<std::uint8_t>(tracks.size() > 1 ? 1 : 0), 0,
              static_cast<std::uint8_t>(tracks.size()), static_cast<std::uint8_t>(division >> 8),
              static_cast<std::uint8_t>(division & 0xFF)};
    for (const Bytes& t : tracks) out.insert(out.end(), t.begin(), t.end());
    return out;
}

Bytes Tempo(std::uint32_t microsPerQuarter) {
    return {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microsPerQuarter >> 16),
            static_cast<std::uint8_t>(microsPerQuarter >> 8), static_cast<std::uint8_t>(microsPerQuarter)};
}

// Two bars of 4/4 at 192 ticks per quarter: 120 beats a minute for the first bar, 60 for the
// second, so 32 sixteenths in 2 + 4 = 6 seconds. A note at the start of each bar.
Bytes TwoTempoSong() {
    const Bytes conductor = Track({{0, Tempo(500000)}, {768, Tempo(1000000)}}, 768);
    const Bytes piano = Track({{0, {0xC0, 0x00}},
                               {0, {0x90, 60, 100}},
                               {192, {0x80, 60, 0}},
                               {576, {0x90, 64, 100}},
                               {192, {0x90, 64, 0}}},   // a note-on of velocity 0 ends it
                              576);
    return Smf(192, {conductor, piano});
}

// Wood-block hits on the drum channel, without reverb and chorus so that they end quickly:
// 240 beats a minute up to tick 384, then 120; hits at tick 192 (0.25 s) and tick 576
// (0.5 s + 0.5 s = 1.0 s); the file ends at tick 960 (2.0 s).
Bytes WoodBlockSong() {
    return Smf(192, {Track({{0, Tempo(250000)},
                            {0, {0xB9, 91, 0}},
                            {0, {0xB9, 93, 0}},
                            {192, {0x99, 76, 120}},
                            {48, {0x89, 76, 0}},
                            {144, Tempo(500000)},
                            {192, {0x99, 76, 120}},
                            {48, {0x89, 76, 0}}},
                           336)});
}

std::string WriteFile(const testing::TempFolder& folder, const std::string& name, const Bytes& bytes) {
    const std::string path = folder.File(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
}

float Peak(const std::vector<float>& samples, double fromSeconds, double toSeconds, int rate) {
    const auto from = static_cast<std::size_t>(fromSeconds * rate);
    const auto to = std::min(samples.size(), static_cast<std::size_t>(toSeconds * rate));
    float peak = 0;
    for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// The first sample louder than the threshold at or after a time, in seconds; -1 for none.
double Onset(const std::vector<float>& samples, double fromSeconds, float threshold, int rate) {
    for (auto i = static_cast<std::size_t>(fromSeconds * rate); i < samples.size(); ++i)
        if (std::fabs(samples[i]) > threshold) return static_cast<double>(i) / rate;
    return -1;
}

// Renders frames on a manual sequencer (in odd-sized pieces, as a driver might ask).
void RenderSeconds(FluidSequencer& sequencer, double seconds, int rate) {
    std::vector<float> left(1000), right(1000);
    auto frames = static_cast<std::int64_t>(std::llround(seconds * rate));
    while (frames > 0) {
        const int n = static_cast<int>(std::min<std::int64_t>(frames, 1000));
        ASSERT_TRUE(sequencer.RenderFrames(n, left.data(), right.data()));
        frames -= n;
    }
}

// Offline rendering --------------------------------------------------------------------

TEST(FluidSequencer, RendersAFileOfflineWithItsNotesWhereTheTempoMapPutsThem) {
    testing::TempFolder folder;
    const std::string path = WriteFile(folder, "wood.mid", WoodBlockSong());
    RenderedAudio audio;
    ASSERT_EQ(RenderMidiFile(path, kGeneralMidiSoundFont, 44100, 500, audio), kSequencerOk);
    const int rate = audio.sampleRate;
    ASSERT_EQ(rate, 44100);
    EXPECT_EQ(audio.left.size(), 2.5 * 44100);
    ASSERT_EQ(audio.right.size(), audio.left.size());

    const float loud = Peak(audio.left, 0, 2.5, rate);
    ASSERT_GT(loud, 0.01f);
    const float quiet = loud / 1000;
    EXPECT_LT(Peak(audio.left, 0, 0.249, rate), quiet) << "nothing sounds before the first hit";
    // Each hit starts within 2 ms of its time: the tempo change halves the pace in between.
    EXPECT_NEAR(Onset(audio.left, 0, quiet, rate), 0.25, 0.002);
    EXPECT_GT(Peak(audio.left, 0.25, 0.4, rate), loud / 4);
    EXPECT_LT(Peak(audio.left, 0.9, 0.999, rate), quiet) << "the first hit has died away";
    EXPECT_NEAR(Onset(audio.left, 0.9, quiet, rate), 1.0, 0.002);
    EXPECT_GT(Peak(audio.left, 1.0, 1.15, rate), loud / 4);
    EXPECT_LT(Peak(audio.left, 1.7, 2.5, rate), quiet) << "silence after the last hit";
    EXPECT_LT(Peak(audio.right, 1.7, 2.5, rate), quiet);
}

// A snare hit on a channel, its program 0 chosen first; with `rhythmMap` a GS message ("use for
// rhythm part", this map) for the channel ahead of it. Reverb and chorus off, so that the hit
// ends quickly.
Bytes SnareSong(std::uint8_t channel, std::optional<std::uint8_t> rhythmMap) {
    std::vector<std::pair<std::uint32_t, Bytes>> events = {{0, Tempo(500000)}};
    if (rhythmMap) {
        // Part 10 is block 0, parts 1 to 9 blocks 1 to 9, parts 11 to 16 blocks 10 to 15.
        const int block = channel == 9 ? 0 : channel < 9 ? channel + 1 : channel;
        const Bytes body = {0x40, static_cast<std::uint8_t>(0x10 + block), 0x15, *rhythmMap};
        const int sum = body[0] + body[1] + body[2] + body[3];
        events.push_back({0, {0xF0, 10, 0x41, 0x10, 0x42, 0x12, body[0], body[1], body[2], body[3],
                              static_cast<std::uint8_t>((128 - sum % 128) % 128), 0xF7}});
    }
    const auto on = [channel](std::uint8_t status) { return static_cast<std::uint8_t>(status | channel); };
    events.push_back({0, {on(0xB0), 91, 0}});
    events.push_back({0, {on(0xB0), 93, 0}});
    events.push_back({0, {on(0xC0), 0}});
    events.push_back({0, {on(0x90), 38, 110}});
    events.push_back({96, {on(0x80), 38, 0}});
    return Smf(192, {Track(events, 672)});
}

// A channel that the GS message makes a rhythm part plays the drum kits, as channel 9 does, and
// with map 0 it plays sounds again: this FluidSynth leaves the message to the player.
TEST(FluidSequencer, AChannelMadeARhythmPartPlaysDrumKits) {
    testing::TempFolder folder;
    const auto render = [&folder](const std::string& name, const Bytes& song) {
        RenderedAudio audio;
        EXPECT_EQ(RenderMidiFile(WriteFile(folder, name, song), kGeneralMidiSoundFont, 22050, 200, audio), kSequencerOk);
        return audio.left;
    };
    const std::vector<float> drums = render("drums.mid", SnareSong(9, std::nullopt));
    ASSERT_GT(Peak(drums, 0, 1.2, 22050), 0.01f);
    const auto difference = [&drums](const std::vector<float>& other) {
        float most = other.size() == drums.size() ? 0.0f : 1.0f;
        for (std::size_t i = 0; i < drums.size() && i < other.size(); ++i) most = std::max(most, std::fabs(drums[i] - other[i]));
        return most;
    };
    const float audible = Peak(drums, 0, 1.2, 22050) / 100;
    EXPECT_LT(difference(render("map2.mid", SnareSong(10, 2))), audible) << "channel 10 with drum map 2";
    EXPECT_LT(difference(render("map1.mid", SnareSong(3, 1))), audible) << "channel 3 with drum map 1";
    EXPECT_GT(difference(render("plain.mid", SnareSong(10, std::nullopt))), audible) << "channel 10 plays a piano";
    EXPECT_GT(difference(render("off.mid", SnareSong(9, 0))), audible) << "map 0: even channel 9 plays a piano";
}

TEST(FluidSequencer, PositionsFollowTheTempoMapExactly) {
    testing::TempFolder folder;
    const std::string path = WriteFile(folder, "song.mid", TwoTempoSong());
    constexpr int kRate = 48000;
    FluidSequencer sequencer(kGeneralMidiSoundFont, SequencerOutput::Manual, kRate);
    ASSERT_EQ(sequencer.Open(path, "midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.LengthSteps("midifile"), 32);
    EXPECT_EQ(sequencer.LengthMs("midifile"), 6000);
    EXPECT_EQ(sequencer.PositionSteps("midifile"), 0);
    EXPECT_EQ(sequencer.Mode("midifile"), "stopped");

    ASSERT_EQ(sequencer.Play("midifile", 0), kSequencerOk);
    // A sixteenth lasts 0.125 s in the first bar and 0.25 s in the second.
    struct Mark { double at; std::int32_t step; const char* mode; };
    const Mark marks[] = {
        {0.0, 0, "playing"},    {0.124, 0, "playing"}, {0.125, 1, "playing"}, {1.999, 15, "playing"},
        {2.0, 16, "playing"},   {2.249, 16, "playing"}, {2.25, 17, "playing"}, {5.999, 31, "playing"},
        {6.0, 32, "stopped"},   {6.5, 32, "stopped"},
    };
    double rendered = 0;
    for (const Mark& m : marks) {
        SCOPED_TRACE(m.at);
        RenderSeconds(sequencer, m.at - rendered, kRate);
        rendered = m.at;
        EXPECT_EQ(sequencer.PositionSteps("midifile"), m.step);
        EXPECT_EQ(sequencer.Mode("midifile"), m.mode);
    }

    // From a position to another: the play ends exactly there and stays there.
    ASSERT_EQ(sequencer.Play("midifile", 14, 18), kSequencerOk);
    EXPECT_EQ(sequencer.PositionSteps("midifile"), 14);
    RenderSeconds(sequencer, 0.25 + 0.5 - 1.0 / kRate, kRate);   // steps 14-15, then 16-17
    EXPECT_EQ(sequencer.PositionSteps("midifile"), 17);
    EXPECT_EQ(sequencer.Mode("midifile"), "playing");
    RenderSeconds(sequencer, 1.0 / kRate, kRate);
    EXPECT_EQ(sequencer.PositionSteps("midifile"), 18);
    EXPECT_EQ(sequencer.Mode("midifile"), "stopped");

    // A play while playing starts again; a stop keeps the place; a seek moves it.
    ASSERT_EQ(sequencer.Play("midifile", 4), kSequencerOk);
    RenderSeconds(sequencer, 0.3, kRate);
    ASSERT_EQ(sequencer.Play("midifile", 2), kSequencerOk);
    RenderSeconds(sequencer, 0.26, kRate);
    EXPECT_EQ(sequencer.PositionSteps("midifile"), 4);
    EXPECT_EQ(sequencer.Stop("midifile"), kSequencerOk);
    RenderSeconds(sequencer, 0.5, kRate);
    EXPECT_EQ(sequencer.PositionSteps("midifile"), 4);
    EXPECT_EQ(sequencer.Mode("midifile"), "stopped");
    EXPECT_EQ(sequencer.Seek("midifile", 30), kSequencerOk);
    EXPECT_EQ(sequencer.PositionSteps("midifile"), 30);
}

TEST(FluidSequencer, StopSilencesAtOnce) {
    testing::TempFolder folder;
    // One long organ chord that would sound for the whole 4 seconds, without reverb and chorus.
    const std::string path = WriteFile(
        folder, "organ.mid",
        Smf(192, {Track({{0, {0xC0, 19}}, {0, {0xB0, 91, 0}}, {0, {0xB0, 93, 0}}, {0, {0x90, 60, 110}},
                         {0, {0x90, 67, 110}}},
                        1536)}));
    constexpr int kRate = 44100;
    FluidSequencer sequencer(kGeneralMidiSoundFont, SequencerOutput::Manual, kRate);
    ASSERT_EQ(sequencer.Open(path, "midifile"), kSequencerOk);
    ASSERT_EQ(sequencer.Play("midifile", 0), kSequencerOk);
    std::vector<float> left(kRate / 2), right(kRate / 2);
    ASSERT_TRUE(sequencer.RenderFrames(kRate / 2, left.data(), right.data()));
    const float loud = Peak(left, 0.25, 0.5, kRate);
    ASSERT_GT(loud, 0.01f);
    ASSERT_EQ(sequencer.Stop("midifile"), kSequencerOk);
    ASSERT_TRUE(sequencer.RenderFrames(kRate / 2, left.data(), right.data()));
    // The voices stop within a few milliseconds, and the reverb is emptied: what is left of
    // it is 40 dB down at once (without the stop, the organ goes on at half its level).
    EXPECT_LT(Peak(left, 0.02, 0.5, kRate), loud / 100);
    EXPECT_LT(Peak(right, 0.02, 0.5, kRate), loud / 100);
    EXPECT_EQ(sequencer.Close("midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.Mode("midifile"), "not ready");
}

TEST(FluidSequencer, APlayFromTheMiddleSetsTheChannelsUpAndANewFileStartsAfresh) {
    testing::TempFolder folder;
    // A note in the second half (1.0-1.5 s at 120 beats a minute), with or without the
    // channel's volume set to 0 at the start; no reverb or chorus.
    auto song = [](bool muted) {
        std::vector<std::pair<std::uint32_t, Bytes>> events = {{0, {0xB0, 91, 0}}, {0, {0xB0, 93, 0}}};
        if (muted) events.push_back({0, {0xB0, 7, 0}});
        events.push_back({384, {0x90, 60, 100}});
        events.push_back({192, {0x80, 60, 0}});
        return Smf(192, {Track(events, 192)});
    };
    const std::string muted = WriteFile(folder, "muted.mid", song(true));
    const std::string plain = WriteFile(folder, "plain.mid", song(false));
    constexpr int kRate = 44100;
    FluidSequencer sequencer(kGeneralMidiSoundFont, SequencerOutput::Manual, kRate);
    std::vector<float> left(kRate), right(kRate);
    struct Case { const char* what; const std::string& path; bool sounds; };
    const Case cases[] = {
        {"the volume of 0 before the start holds", muted, false},
        {"the volume of the file before is forgotten", plain, true},
        {"muted again after the plain one", muted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sequencer.Open(c.path, "midifile"), kSequencerOk);
        ASSERT_EQ(sequencer.Play("midifile", 4), kSequencerOk);   // 0.5 s, after the volume
        ASSERT_TRUE(sequencer.RenderFrames(kRate, left.data(), right.data()));
        const float peak = Peak(left, 0.5, 1.0, kRate);
        if (c.sounds) {
            EXPECT_GT(peak, 0.01f);
        } else {
            EXPECT_LT(peak, 1e-4f);
        }
        EXPECT_EQ(sequencer.Close("midifile"), kSequencerOk);
    }
}

// The sequencer as the program uses it: real time, on whatever output there is --------

TEST(FluidSequencer, PlaysInRealTimeOnWhateverOutputThereIs) {
    testing::TempFolder folder;
    const std::string path = WriteFile(folder, "song.mid", TwoTempoSong());
    FluidSequencer sequencer;
    ASSERT_EQ(sequencer.Open(path, "midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.LengthSteps("midifile"), 32);

    ASSERT_EQ(sequencer.Play("midifile", 0), kSequencerOk);
    const std::string output = sequencer.OutputName();
    SCOPED_TRACE(output);
    EXPECT_TRUE(output == "pulseaudio" || output == "alsa" || output == "silent");
    EXPECT_EQ(sequencer.Mode("midifile"), "playing");
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::int32_t position = sequencer.PositionSteps("midifile").value_or(-1);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 0.3 s are 2.4 sixteenths at 120 beats a minute; allow for an output's buffering and a slow machine.
    EXPECT_GE(position, 1);
    EXPECT_LE(position, static_cast<std::int32_t>(elapsed / 0.125) + 1);
    EXPECT_EQ(sequencer.Mode("midifile"), "playing");

    EXPECT_EQ(sequencer.Seek("midifile", 24), kSequencerOk);
    EXPECT_EQ(sequencer.Mode("midifile"), "stopped");
    EXPECT_EQ(sequencer.PositionSteps("midifile"), 24);

    ASSERT_EQ(sequencer.Play("midifile", 8), kSequencerOk);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(sequencer.Stop("midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.Mode("midifile"), "stopped");
    const std::optional<std::int32_t> stoppedAt = sequencer.PositionSteps("midifile");
    ASSERT_TRUE(stoppedAt);
    EXPECT_GE(*stoppedAt, 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(sequencer.PositionSteps("midifile"), stoppedAt) << "a stopped device stays put";

    EXPECT_EQ(sequencer.Close("midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.Mode("midifile"), "not ready");
    EXPECT_EQ(sequencer.PositionSteps("midifile"), std::nullopt);
}

// Devices and aliases, and files that cannot play (no SoundFont is loaded for these) ----

TEST(FluidSequencer, KeepsOneDevicePerAlias) {
    testing::TempFolder folder;
    const std::string song = WriteFile(folder, "song.mid", TwoTempoSong());
    const std::string wood = WriteFile(folder, "wood.mid", WoodBlockSong());
    FluidSequencer sequencer("/nonexistent/none.sf2", SequencerOutput::Silent);
    ASSERT_EQ(sequencer.Open(song, "song"), kSequencerOk);
    // The alias in use keeps its file: the second open fails and changes nothing.
    EXPECT_EQ(sequencer.Open(wood, "song"), kSequencerAliasInUse);
    EXPECT_EQ(sequencer.LengthSteps("song"), 32);
    ASSERT_EQ(sequencer.Open(wood, "midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.LengthSteps("midifile"), 20);   // 960 ticks
    EXPECT_EQ(sequencer.LengthMs("midifile"), 2000);
    EXPECT_EQ(sequencer.Seek("song", 12), kSequencerOk);
    EXPECT_EQ(sequencer.Close("midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.PositionSteps("song"), 12);
    EXPECT_EQ(sequencer.Mode("midifile"), "not ready");

    struct Case { const char* what; std::int32_t result; };
    const Case unknown[] = {
        {"play", sequencer.Play("reset", 0)},
        {"seek", sequencer.Seek("reset", 0)},
        {"stop", sequencer.Stop("reset")},
        {"close", sequencer.Close("midifile")},
    };
    for (const Case& c : unknown) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, kSequencerNotOpen);
    }
    EXPECT_EQ(sequencer.LengthSteps("reset"), std::nullopt);

    // Positions outside the file; then the play that would sound, without its SoundFont.
    EXPECT_EQ(sequencer.Play("song", 33), kSequencerOutOfRange);
    EXPECT_EQ(sequencer.Play("song", -1), kSequencerOutOfRange);
    EXPECT_EQ(sequencer.Play("song", 8, 4), kSequencerOutOfRange);
    EXPECT_EQ(sequencer.Seek("song", 33), kSequencerOutOfRange);
    EXPECT_EQ(sequencer.Play("song", 0), kSequencerNoSound);
    EXPECT_EQ(sequencer.Mode("song"), "stopped");
    EXPECT_EQ(sequencer.OutputName(), "");
}

TEST(FluidSequencer, RefusesFilesItCannotPlay) {
    testing::TempFolder folder;
    const Bytes good = TwoTempoSong();
    auto patched = [&](std::size_t at, std::uint8_t value) {
        Bytes b = good;
        b.at(at) = value;
        return b;
    };
    const std::size_t firstEvent = 14 + 8;   // header, then the first track's chunk head
    struct Case { const char* what; Bytes bytes; };
    const Case cases[] = {
        {"empty", {}},
        {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'}},
        {"header only", Bytes(good.begin(), good.begin() + 14)},
        {"division in frames", patched(12, 0xE7)},
        {"division 0", [&] { Bytes b = patched(12, 0); b[13] = 0; return b; }()},
        {"header longer than the file", patched(7, 0xFF)},
        {"running status with none set", Smf(96, {Track({{0, {0x3C, 0x40}}}, 0)})},
        {"data byte with the top bit", Smf(96, {Track({{0, {0x90, 0x3C, 0xC0}}}, 0)})},
        {"real-time byte", Smf(96, {Track({{0, {0xF8}}}, 0)})},
        {"variable number of five bytes", Smf(96, {Track({{0, {0xFF, 0x01, 0x81, 0x81, 0x81, 0x81, 0x01}}}, 0)})},
        {"meta event longer than its track", patched(firstEvent + 3, 0x7F)},
        {"too long to count in 32 bits",
         Smf(1, {Track({{0x0FFFFFFF, {0xFF, 0x01, 0x00}}, {0x0FFFFFFF, {0xFF, 0x01, 0x00}}}, 0x0FFFFFFF)})},
    };
    FluidSequencer sequencer("/nonexistent/none.sf2", SequencerOutput::Silent);
    EXPECT_EQ(sequencer.Open(folder.File("missing.mid"), "midifile"), kSequencerFileNotFound);
    EXPECT_EQ(sequencer.Open(folder.Path(), "midifile"), kSequencerFileNotFound) << "a folder";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sequencer.Open(WriteFile(folder, "bad.mid", c.bytes), "midifile"), kSequencerBadFile);
        EXPECT_EQ(sequencer.Mode("midifile"), "not ready");
    }
    // Every prefix of a good file is refused or opened whole; never more than the whole.
    for (std::size_t n = 0; n <= good.size(); ++n) {
        SCOPED_TRACE(n);
        const std::string path = WriteFile(folder, "cut.mid", Bytes(good.begin(), good.begin() + n));
        const std::int32_t result = sequencer.Open(path, "midifile");
        ASSERT_TRUE(result == kSequencerOk || result == kSequencerBadFile);
        if (result == kSequencerOk) {
            EXPECT_LE(sequencer.LengthSteps("midifile").value_or(99), 32);
            sequencer.Close("midifile");
        }
        if (n == good.size()) {
            EXPECT_EQ(result, kSequencerOk);
        }
    }
}

// A public conformance set of Standard MIDI Files, where the test data folder is present.
TEST(FluidSequencer, OpensTheConformanceFilesOrRefusesThemCleanly) {
    const char* env = std::getenv("QV_TESTDATA_DIR");
    const std::filesystem::path folder =
        std::filesystem::path(env != nullptr && *env ? env : QV_TESTDATA_DIR) / "smf";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    if (std::filesystem::is_directory(folder, error))
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().extension() == ".mid") files.push_back(entry.path());
    if (files.empty()) GTEST_SKIP() << "no conformance set";
    std::sort(files.begin(), files.end());
    // Not a MIDI file, cut off, or holding status bytes no file may hold.
    const std::set<std::string> refused = {"test-empty-file.mid", "test-not-a-midi-file.mid",
                                           "test-corrupt-file-missing-byte.mid"};
    FluidSequencer sequencer("/nonexistent/none.sf2", SequencerOutput::Silent);
    for (const auto& path : files) {
        const std::string name = path.filename().string();
        SCOPED_TRACE(name);
        const bool refuse = refused.count(name) != 0 || name.rfind("test-illegal-message-", 0) == 0;
        const std::int32_t result = sequencer.Open(path.string(), "midifile");
        EXPECT_EQ(result, refuse ? kSequencerBadFile : kSequencerOk);
        if (result == kSequencerOk) {
            EXPECT_GE(sequencer.LengthMs("midifile").value_or(-1), 0);
            EXPECT_EQ(sequencer.Close("midifile"), kSequencerOk);
        }
    }
}

// The scripted stand-in -------------------------------------------------------------------

TEST(FakeSequencer, RecordsTheCommandsAndKeepsTheDevices) {
    ResetFakePlatform();
    Sequencer& sequencer = *Host().sequencer;
    EXPECT_EQ(sequencer.Open("/tmp/temp0.mid", "midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.Open("/tmp/temp1.mid", "midifile"), kSequencerAliasInUse);
    EXPECT_EQ(sequencer.Play("midifile", 0, 12), kSequencerOk);
    EXPECT_EQ(sequencer.Mode("midifile"), "playing");
    Fake().sequencer.devices["midifile"].positionSteps = 7;
    EXPECT_EQ(sequencer.PositionSteps("midifile"), 7);
    EXPECT_EQ(sequencer.Play("midifile", 4), kSequencerOk);
    EXPECT_EQ(sequencer.Stop("song"), kSequencerNotOpen);
    EXPECT_EQ(sequencer.Close("midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.Mode("midifile"), "not ready");
    const std::vector<std::string> expected = {
        "open /tmp/temp0.mid type sequencer alias midifile",
        "open /tmp/temp1.mid type sequencer alias midifile",
        "play midifile from 0 to 12 ",
        "status midifile mode",
        "status midifile position",
        "play midifile from 4 ",
        "stop song",
        "close midifile",
        "status midifile mode",
    };
    EXPECT_EQ(Fake().sequencer.commands, expected);
    EXPECT_EQ(Fake().sequencer.devices.count("midifile"), 0u);

    Fake().sequencer.playResult = kSequencerNoSound;
    EXPECT_EQ(sequencer.Open("/tmp/temp0.mid", "midifile"), kSequencerOk);
    EXPECT_EQ(sequencer.Play("midifile", 0), kSequencerNoSound);
    EXPECT_EQ(sequencer.Mode("midifile"), "stopped");
    ResetFakePlatform();
}

}  // namespace
}  // namespace qv
