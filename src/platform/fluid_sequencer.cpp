#include "platform/fluid_sequencer.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <span>
#include <thread>
#include <utility>

#include "common/byte_cursor.h"

namespace qv {
namespace {

// The largest file the sequencer opens. A song's Standard MIDI File is a few hundred KB; the
// limit bounds the event list a hostile file can make (32 bytes for every 2 bytes of file).
constexpr std::uint64_t kMaxFileBytes = 8u << 20;
// FluidSynth renders in blocks of 64 frames; events are sent at the start of the block
// they fall into, so they are never more than 1.5 ms early.
constexpr int kBlockFrames = 64;
// The silent output wakes this often (frames), which is also how finely its position moves.
constexpr int kSilentFrames = 256;
// An offline rendering longer than this is refused (the helper keeps it all in memory).
constexpr double kMaxRenderSeconds = 30.0 * 60.0;

// One event of the file to send to the synthesizer, at its place in the merged tracks.
struct SongEvent {
    std::int64_t tick = 0;
    double seconds = 0;
    std::uint8_t status = 0;        // channel message status, or 0xF0 for a system exclusive
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    std::uint32_t sysexAt = 0;      // the message's bytes in Song::sysex, without F0 and F7
    std::uint32_t sysexLength = 0;
};

// From its first tick on, a tempo holds secondsPerTick until the next one.
struct TempoSegment {
    std::int64_t tick = 0;
    double seconds = 0;
    double secondsPerTick = 0;
};

struct Song {
    int division = 0;               // ticks per quarter note
    std::int64_t totalTicks = 0;    // the latest track end, end-of-track events included
    std::vector<SongEvent> events;  // in time order; tracks in file order within a tick
    std::vector<char> sysex;
    std::vector<TempoSegment> tempo;

    double SecondsAt(std::int64_t tick) const {
        auto it = std::upper_bound(tempo.begin(), tempo.end(), tick,
                                   [](std::int64_t t, const TempoSegment& s) { return t < s.tick; });
        const TempoSegment& s = *std::prev(it);   // tempo[0] starts at tick 0
        return s.seconds + static_cast<double>(tick - s.tick) * s.secondsPerTick;
    }
    std::int64_t TickAt(double seconds) const {
        auto it = std::upper_bound(tempo.begin(), tempo.end(), seconds,
                                   [](double t, const TempoSegment& s) { return t < s.seconds; });
        const TempoSegment& s = it == tempo.begin() ? tempo.front() : *std::prev(it);
        // The small allowance keeps a time computed from a tick from reading as the tick before.
        const double ticks = (seconds - s.seconds) / s.secondsPerTick + 1e-6;
        return s.tick + (ticks > 0 ? static_cast<std::int64_t>(ticks) : 0);
    }
    std::int64_t TickOfStep(std::int32_t step) const { return std::int64_t{step} * division / 4; }
    std::int32_t StepOfTick(std::int64_t tick) const {
        return static_cast<std::int32_t>(tick * 4 / division);
    }
    std::int32_t LengthSteps() const { return StepOfTick(totalTicks); }
};

// Reading a file ------------------------------------------------------------------------

struct BadSong {};   // never leaves ParseSong
void Require(bool ok) {
    if (!ok) throw BadSong{};
}

// A variable-length number: at most four bytes of seven bits.
std::uint32_t ReadVariable(ByteCursor& in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = in.U8();
        Require(in.Ok());
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80)) return value;
    }
    throw BadSong{};
}

struct TempoChange {
    std::int64_t tick;
    std::uint32_t microsPerQuarter;
};

// Reads one track; each pass eats at least two bytes, so the walk ends with the chunk.
std::int64_t ReadTrack(ByteCursor in, Song& song, std::vector<TempoChange>& tempos) {
    std::int64_t tick = 0;
    std::uint8_t running = 0;
    while (in.Left() > 0) {
        tick += ReadVariable(in);
        const std::uint8_t first = in.U8();
        Require(in.Ok());
        if (first == 0xFF) {                                   // meta event
            const std::uint8_t type = in.U8();
            const std::uint32_t length = ReadVariable(in);
            Require(length <= in.Left());
            const std::span<const std::uint8_t> data = in.Bytes(length);
            if (type == 0x2F) return tick;                     // end of track
            if (type == 0x51 && length >= 3) {
                const std::uint32_t micros = (std::uint32_t{data[0]} << 16) | (data[1] << 8) | data[2];
                if (micros > 0) tempos.push_back({tick, micros});
            }
            continue;
        }
        if (first == 0xF0 || first == 0xF7) {                  // system exclusive, or an escape
            const std::uint32_t length = ReadVariable(in);
            Require(length <= in.Left());
            std::span<const std::uint8_t> data = in.Bytes(length);
            if (first == 0xF0) {
                if (!data.empty() && data.back() == 0xF7) data = data.first(data.size() - 1);
                Require(song.sysex.size() + data.size() <= std::numeric_limits<std::uint32_t>::max());
                SongEvent e;
                e.tick = tick;
                e.status = 0xF0;
                e.sysexAt = static_cast<std::uint32_t>(song.sysex.size());
                e.sysexLength = static_cast<std::uint32_t>(data.size());
                song.sysex.insert(song.sysex.end(), data.begin(), data.end());
                song.events.push_back(e);
            }
            continue;
        }
        SongEvent e;
        e.tick = tick;
        if (first & 0x80) {
            Require(first < 0xF0);                             // no real-time bytes in a file
            e.status = running = first;
            e.data1 = in.U8();
        } else {
            Require(running != 0);                             // running status with none set
            e.status = running;
            e.data1 = first;
        }
        const std::uint8_t kind = e.status & 0xF0;
        if (kind != 0xC0 && kind != 0xD0) e.data2 = in.U8();
        Require(in.Ok() && e.data1 < 0x80 && e.data2 < 0x80);
        song.events.push_back(e);
    }
    return tick;   // a track without its end event ends with its chunk
}

// Parses a whole file image into a song; false when it is not a file this sequencer plays.
bool ParseSong(std::span<const std::uint8_t> image, Song& song) {
    try {
        ByteCursor in(image);
        Require(in.U32BE() == 0x4D546864);                     // "MThd"
        const std::uint32_t headerLength = in.U32BE();
        Require(in.Ok() && headerLength >= 6 && headerLength <= in.Left());
        ByteCursor header = in.Sub(headerLength);
        header.U16BE();                                        // format: every one plays the same
        header.U16BE();                                        // track count: the chunks tell
        song.division = header.U16BE();
        // A division in frames per second (top bit set) has no quarter notes to count in.
        Require(song.division > 0 && song.division < 0x8000);

        std::vector<TempoChange> tempos;
        int tracks = 0;
        while (in.Left() >= 8) {
            const std::uint32_t id = in.U32BE();
            const std::uint32_t length = in.U32BE();
            // Real files sometimes state a last chunk a little longer than what is left.
            ByteCursor body = in.Sub(std::min<std::size_t>(length, in.Left()));
            if (id != 0x4D54726B) continue;                    // not "MTrk": skipped
            ++tracks;
            song.totalTicks = std::max(song.totalTicks, ReadTrack(body, song, tempos));
        }
        Require(tracks > 0);
        // Positions are 32-bit counts of sixteenths.
        Require(song.totalTicks * 4 / song.division <= std::numeric_limits<std::int32_t>::max());

        std::stable_sort(song.events.begin(), song.events.end(),
                         [](const SongEvent& a, const SongEvent& b) { return a.tick < b.tick; });
        std::stable_sort(tempos.begin(), tempos.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        song.tempo.push_back({0, 0.0, 0.5 / song.division});   // 120 beats a minute until told
        for (const TempoChange& t : tempos) {
            const double perTick = t.microsPerQuarter / 1e6 / song.division;
            TempoSegment& last = song.tempo.back();
            if (t.tick == last.tick) {
                last.secondsPerTick = perTick;                 // the last of one tick holds
            } else {
                song.tempo.push_back({t.tick, song.SecondsAt(t.tick), perTick});
            }
        }
        for (SongEvent& e : song.events) e.seconds = song.SecondsAt(e.tick);
        return true;
    } catch (const BadSong&) {
        return false;
    }
}

std::int32_t LoadSong(const std::string& path, Song& song) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return kSequencerFileNotFound;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return kSequencerFileNotFound;
    const std::streamoff size = file.tellg();
    if (size < 0) return kSequencerFileNotFound;
    if (static_cast<std::uint64_t>(size) > kMaxFileBytes) return kSequencerBadFile;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(image.data()), size)) return kSequencerFileNotFound;
    return ParseSong(image, song) ? kSequencerOk : kSequencerBadFile;
}

// FluidSynth's own messages would only repeat on the terminal what the results say.
void QuietFluidLog(int, const char*, void*) {}
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

// Playing --------------------------------------------------------------------------------

struct FluidSequencer::Impl {
    struct Device {
        std::shared_ptr<const Song> song;
        bool playing = false;
        std::int64_t positionTick = 0;  // while stopped
        // While playing: the song's time in frames, where the play started and ends, the
        // end's tick and the next event to send.
        std::int64_t cursor = 0;
        std::int64_t startFrame = 0;
        std::int64_t endFrame = 0;
        std::int64_t startTick = 0;
        std::int64_t endTick = 0;
        std::size_t next = 0;
        // The audio thread has still to set the channels up for the start (and, for a play
        // that interrupts one, release the notes of that first).
        bool starting = false;
        bool releaseFirst = false;
    };

    // Silencing runs in the audio thread, between blocks: the voices are cut in one block, and
    // in the next, when nothing sounds, the synthesizer is reset, which also empties the reverb
    // and chorus. (A reset in the same block as the cut would lose the cut.) A play that
    // starts meanwhile waits for the block after the reset.
    enum class Hush { None, CutVoices, Reset };

    std::string soundFont;
    SequencerOutput output;
    int sampleRate;

    // Made once by Start; the synthesizer is safe to call from both threads.
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_audio_driver_t* driver = nullptr;
    std::string outputName;
    std::thread silentThread;
    std::mutex silentMutex;
    std::condition_variable silentWake;
    bool silentQuit = false;

    // The devices, shared with the audio thread.
    std::mutex mutex;
    std::map<std::string, Device> devices;
    Hush hush = Hush::None;

    Impl(std::string font, SequencerOutput out, int rate)
        : soundFont(std::move(font)), output(out), sampleRate(rate > 0 ? rate : 44100) {}

    ~Impl() {
        if (driver) delete_fluid_audio_driver(driver);   // waits for its thread
        if (silentThread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(silentMutex);
                silentQuit = true;
            }
            silentWake.notify_all();
            silentThread.join();
        }
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }

    bool Start() {
        if (synth) return true;
        static std::once_flag quiet;
        std::call_once(quiet, [] {
            for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
                fluid_set_log_function(level, &QuietFluidLog, nullptr);
        });
        fluid_settings_t* made = new_fluid_settings();
        if (!made) return false;
        fluid_settings_setnum(made, "synth.sample-rate", sampleRate);
        // Every sample in memory at once: nothing is read from disk while a file plays.
        fluid_settings_setint(made, "synth.dynamic-sample-loading", 0);
        fluid_synth_t* madeSynth = new_fluid_synth(made);
        if (!madeSynth || fluid_synth_sfload(madeSynth, soundFont.c_str(), 1) == FLUID_FAILED) {
            if (madeSynth) delete_fluid_synth(madeSynth);
            delete_fluid_settings(made);
            return false;
        }
        settings = made;
        synth = madeSynth;
        StartOutput();
        return true;
    }

    void StartOutput() {
        if (output == SequencerOutput::Manual) {
            outputName = "manual";
            return;
        }
        if (output == SequencerOutput::Automatic) {
            // ALSA's library prints why a device is missing; the silent output covers for it.
            snd_lib_error_set_handler(&QuietAlsaError);
            for (const char* name : {"pulseaudio", "alsa"}) {
                fluid_settings_setstr(settings, "audio.driver", name);
                driver = new_fluid_audio_driver2(settings, &Impl::DriverCallback, this);
                if (driver) {
                    outputName = name;
                    break;
                }
            }
            snd_lib_error_set_handler(nullptr);
            if (driver) return;
        }
        outputName = "silent";
        silentThread = std::thread([this] { RunSilentOutput(); });
    }

    // The audio driver's thread asks for the next frames here.
    static int DriverCallback(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
        Impl& self = *static_cast<Impl*>(data);
        if (nout < 2) return FLUID_FAILED;
        for (int at = 0; at < len; at += kBlockFrames) {
            const int n = std::min(kBlockFrames, len - at);
            self.Advance(n);
            std::array<float*, 2> dry{out[0] + at, out[1] + at};
            if (nfx >= 4) {
                std::array<float*, 4> wet{fx[0] + at, fx[1] + at, fx[2] + at, fx[3] + at};
                fluid_synth_process(self.synth, n, 4, wet.data(), 2, dry.data());
            } else {
                // Drivers without effect buffers take the reverb and chorus mixed into the dry ones.
                std::array<float*, 4> wet{dry[0], dry[1], dry[0], dry[1]};
                fluid_synth_process(self.synth, n, 4, wet.data(), 2, dry.data());
            }
        }
        return FLUID_OK;
    }

    // Renders frames into two buffers (cleared first): what the manual and silent outputs play.
    void Render(int frames, float* left, float* right) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        float* out[2] = {left, right};
        DriverCallback(this, frames, 0, nullptr, 2, out);
    }

    // Without an audio device: render in real time and throw the sound away.
    void RunSilentOutput() {
        std::vector<float> left(kSilentFrames), right(kSilentFrames);
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(kSilentFrames) / sampleRate));
        auto due = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(silentMutex);
        while (!silentQuit) {
            lock.unlock();
            Render(kSilentFrames, left.data(), right.data());
            lock.lock();
            due += period;
            const auto now = std::chrono::steady_clock::now();
            // After a stall (a suspended machine, a busy debugger) go on from now instead of racing.
            if (due + std::chrono::milliseconds(200) < now) due = now;
            silentWake.wait_until(lock, due, [this] { return silentQuit; });
        }
    }

    // Sends the events due in the next frames of every playing device and moves it on.
    void Advance(int frames) {
        std::lock_guard<std::mutex> lock(mutex);
        const bool hushing = hush != Hush::None;
        if (hush == Hush::CutVoices) {
            const int channels = fluid_synth_count_midi_channels(synth);
            for (int c = 0; c < channels; ++c) fluid_synth_all_sounds_off(synth, c);
            hush = AnySounding() ? Hush::None : Hush::Reset;
        } else if (hush == Hush::Reset) {
            if (!AnySounding()) fluid_synth_system_reset(synth);
            hush = Hush::None;
        }
        for (auto& [alias, d] : devices) {
            if (!d.playing || (d.starting && hushing)) continue;
            const Song& song = *d.song;
            if (d.starting) {
                if (d.releaseFirst) NotesOff();
                // Programs, controllers and system exclusives before the start set the
                // channels up as they would be there; its notes are left out.
                std::size_t next = 0;
                for (; next < song.events.size() && song.events[next].tick < d.startTick; ++next) {
                    const std::uint8_t kind = song.events[next].status & 0xF0;
                    if (kind != 0x80 && kind != 0x90 && kind != 0xA0) Send(song, song.events[next]);
                }
                d.next = next;
                d.starting = d.releaseFirst = false;
            }
            const std::int64_t blockEnd = d.cursor + frames;
            const bool ends = blockEnd >= d.endFrame;
            while (d.next < song.events.size()) {
                const SongEvent& e = song.events[d.next];
                // A block that reaches the end sends all that comes before it.
                if (e.tick >= d.endTick || (!ends && FrameOf(e.seconds) >= blockEnd)) break;
                Send(song, e);
                ++d.next;
            }
            d.cursor = blockEnd;
            if (ends) {
                // The end of the play: notes still held die away as if released there.
                d.playing = false;
                d.positionTick = d.endTick;
                NotesOff();
            }
        }
    }

    std::int64_t FrameOf(double seconds) const { return std::llround(seconds * sampleRate); }

    void Send(const Song& song, const SongEvent& e) {
        const int channel = e.status & 0x0F;
        switch (e.status & 0xF0) {
        case 0x80: fluid_synth_noteoff(synth, channel, e.data1); break;
        case 0x90: fluid_synth_noteon(synth, channel, e.data1, e.data2); break;
        case 0xA0: fluid_synth_key_pressure(synth, channel, e.data1, e.data2); break;
        case 0xB0: fluid_synth_cc(synth, channel, e.data1, e.data2); break;
        case 0xC0: fluid_synth_program_change(synth, channel, e.data1); break;
        case 0xD0: fluid_synth_channel_pressure(synth, channel, e.data1); break;
        case 0xE0: fluid_synth_pitch_bend(synth, channel, e.data1 | (e.data2 << 7)); break;
        case 0xF0:
            if (e.sysexLength > 0) {
                const char* bytes = song.sysex.data() + e.sysexAt;
                fluid_synth_sysex(synth, bytes, static_cast<int>(e.sysexLength), nullptr, nullptr, nullptr, 0);
                UseForRhythmPart(std::span<const char>(bytes, e.sysexLength));
            }
            break;
        default: break;
        }
    }

    // The GS message "use for rhythm part" (41 dev 42 12 40 1x 15 map, checksum): a map of 1 or
    // 2 makes the part's channel play drum kits, 0 melodic sounds. This FluidSynth leaves the
    // message unanswered, and a play file that keeps a second drum track on a channel of its
    // own needs it. The channel keeps its program number, now chosen among the kits (or among
    // the sounds of bank 0); a reset gives every channel back its General MIDI kind.
    void UseForRhythmPart(std::span<const char> message) {
        const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(message[i]); };
        if (message.size() != 9 || at(0) != 0x41 || at(2) != 0x42 || at(3) != 0x12 || at(4) != 0x40 ||
            (at(5) & 0xF0) != 0x10 || at(6) != 0x15 || at(7) > 2)
            return;
        int sum = 0;
        for (std::size_t i = 4; i < 9; ++i) sum += at(i);
        if (sum % 128 != 0) return;   // a message damaged on its way: the device ignores it too
        // Part 10 has block 0, parts 1 to 9 blocks 1 to 9, parts 11 to 16 blocks 10 to 15.
        const int block = at(5) & 0x0F;
        const int channel = block == 0 ? 9 : block < 10 ? block - 1 : block;
        if (channel >= fluid_synth_count_midi_channels(synth)) return;
        const bool drums = at(7) != 0;
        fluid_synth_set_channel_type(synth, channel, drums ? CHANNEL_TYPE_DRUM : CHANNEL_TYPE_MELODIC);
        int font = 0;
        int bank = 0;
        int program = 0;
        if (fluid_synth_get_program(synth, channel, &font, &bank, &program) != FLUID_OK) return;
        // A drum channel keeps the kits' bank as its own: a melodic part starts from bank 0.
        if (!drums) fluid_synth_bank_select(synth, channel, 0);
        fluid_synth_program_change(synth, channel, program);
    }

    // Notes still held die away, as after their note-off.
    void NotesOff() {
        const int channels = fluid_synth_count_midi_channels(synth);
        for (int c = 0; c < channels; ++c) fluid_synth_all_notes_off(synth, c);
    }

    // Stops every sound at once (in the next block the audio thread renders).
    void Silence() { hush = Hush::CutVoices; }

    Device* Find(const std::string& alias) {
        const auto it = devices.find(alias);
        return it == devices.end() ? nullptr : &it->second;
    }

    bool AnyPlaying() const {
        return std::any_of(devices.begin(), devices.end(), [](const auto& d) { return d.second.playing; });
    }
    // Playing and past its start: its notes may be sounding.
    bool AnySounding() const {
        return std::any_of(devices.begin(), devices.end(),
                           [](const auto& d) { return d.second.playing && !d.second.starting; });
    }

    std::int64_t CurrentTick(const Device& d) const {
        if (!d.playing) return d.positionTick;
        const std::int64_t tick = d.song->TickAt(static_cast<double>(d.cursor) / sampleRate);
        return std::clamp(tick, d.startTick, d.endTick);
    }
};

FluidSequencer::FluidSequencer(std::string soundFont, SequencerOutput output, int sampleRate)
    : impl_(std::make_unique<Impl>(std::move(soundFont), output, sampleRate)) {}

FluidSequencer::~FluidSequencer() = default;

bool FluidSequencer::Start() { return impl_->Start(); }

std::string FluidSequencer::OutputName() const { return impl_->outputName; }

std::int32_t FluidSequencer::Open(const std::string& path, const std::string& alias) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->Find(alias)) return kSequencerAliasInUse;
    }
    auto song = std::make_shared<Song>();
    const std::int32_t result = LoadSong(path, *song);
    if (result != kSequencerOk) return result;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A new file starts from the synthesizer's power-on state, unless another one sounds.
    if (impl_->synth && !impl_->AnySounding() && impl_->hush == Impl::Hush::None) impl_->Silence();
    Impl::Device device;
    device.song = std::move(song);
    impl_->devices.emplace(alias, std::move(device));
    return kSequencerOk;
}

std::int32_t FluidSequencer::Play(const std::string& alias, std::int32_t fromStep, std::int32_t toStep) {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        const Impl::Device* d = impl_->Find(alias);
        if (!d) return kSequencerNotOpen;
        if (fromStep < 0 || fromStep > d->song->LengthSteps() || (toStep >= 0 && toStep < fromStep))
            return kSequencerOutOfRange;
    }
    if (!impl_->Start()) return kSequencerNoSound;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl::Device& d = *impl_->Find(alias);
    const Song& song = *d.song;
    d.releaseFirst = d.playing;
    d.starting = true;
    d.startTick = std::min(song.TickOfStep(fromStep), song.totalTicks);
    d.endTick = toStep < 0 ? song.totalTicks : std::min(song.TickOfStep(toStep), song.totalTicks);
    d.next = 0;
    d.startFrame = impl_->FrameOf(song.SecondsAt(d.startTick));
    d.endFrame = impl_->FrameOf(song.SecondsAt(d.endTick));
    d.cursor = d.startFrame;
    d.positionTick = d.startTick;
    d.playing = true;
    return kSequencerOk;
}

std::string FluidSequencer::Mode(const std::string& alias) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const Impl::Device* d = impl_->Find(alias);
    if (!d) return "not ready";
    return d->playing ? "playing" : "stopped";
}

std::optional<std::int32_t> FluidSequencer::PositionSteps(const std::string& alias) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const Impl::Device* d = impl_->Find(alias);
    if (!d) return std::nullopt;
    return d->song->StepOfTick(impl_->CurrentTick(*d));
}

std::optional<std::int32_t> FluidSequencer::LengthSteps(const std::string& alias) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const Impl::Device* d = impl_->Find(alias);
    if (!d) return std::nullopt;
    return d->song->LengthSteps();
}

std::optional<std::int64_t> FluidSequencer::LengthMs(const std::string& alias) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const Impl::Device* d = impl_->Find(alias);
    if (!d) return std::nullopt;
    return std::llround(d->song->SecondsAt(d->song->totalTicks) * 1000.0);
}

std::int32_t FluidSequencer::Seek(const std::string& alias, std::int32_t step) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl::Device* d = impl_->Find(alias);
    if (!d) return kSequencerNotOpen;
    if (step < 0 || step > d->song->LengthSteps()) return kSequencerOutOfRange;
    if (d->playing) {
        d->playing = false;
        impl_->Silence();
    }
    d->positionTick = std::min(d->song->TickOfStep(step), d->song->totalTicks);
    return kSequencerOk;
}

std::int32_t FluidSequencer::Stop(const std::string& alias) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl::Device* d = impl_->Find(alias);
    if (!d) return kSequencerNotOpen;
    if (d->playing) {
        d->positionTick = impl_->CurrentTick(*d);
        d->playing = false;
        impl_->Silence();
    }
    return kSequencerOk;
}

std::int32_t FluidSequencer::Close(const std::string& alias) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    const auto it = impl_->devices.find(alias);
    if (it == impl_->devices.end()) return kSequencerNotOpen;
    const bool wasPlaying = it->second.playing;
    impl_->devices.erase(it);
    if (wasPlaying) impl_->Silence();
    return kSequencerOk;
}

bool FluidSequencer::RenderFrames(int frames, float* left, float* right) {
    if (impl_->output != SequencerOutput::Manual || !impl_->synth || frames < 0) return false;
    impl_->Render(frames, left, right);
    return true;
}

std::int32_t RenderMidiFile(const std::string& midiPath, const std::string& soundFont, int sampleRate,
                            int tailMs, RenderedAudio& out) {
    out = RenderedAudio{};
    FluidSequencer sequencer(soundFont, SequencerOutput::Manual, sampleRate);
    const std::string alias = "render";
    std::int32_t result = sequencer.Open(midiPath, alias);
    if (result != kSequencerOk) return result;
    const double seconds = static_cast<double>(*sequencer.LengthMs(alias)) / 1000.0 + std::max(tailMs, 0) / 1000.0;
    if (seconds > kMaxRenderSeconds) return kSequencerOutOfRange;
    result = sequencer.Play(alias, 0);
    if (result != kSequencerOk) return result;
    const int rate = sampleRate > 0 ? sampleRate : 44100;
    out.sampleRate = rate;
    constexpr int kChunk = 1024;
    std::array<float, kChunk> left{}, right{};
    // The play ends at the file's end: a bounded count of chunks, whatever the mode says.
    const std::int64_t playFrames = static_cast<std::int64_t>(std::ceil(seconds * rate));
    for (std::int64_t done = 0; done < playFrames; done += kChunk) {
        sequencer.RenderFrames(kChunk, left.data(), right.data());
        const std::size_t keep = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, playFrames - done));
        out.left.insert(out.left.end(), left.begin(), left.begin() + keep);
        out.right.insert(out.right.end(), right.begin(), right.begin() + keep);
    }
    return kSequencerOk;
}

}  // namespace qv
