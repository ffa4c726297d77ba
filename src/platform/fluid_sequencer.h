// The sequencer the program plays through: Standard MIDI Files rendered by FluidSynth with a
// General MIDI SoundFont, each open file a device under its alias, positions in sixteenth
// notes. The file's own events are scheduled here against its tempo map, so positions and
// lengths are exact and a play ends exactly at its end position.
//
// Sound goes to whatever audio output FluidSynth finds (PulseAudio, then ALSA). A machine
// without one still plays: a silent output renders at the real-time rate, so positions move
// exactly as they would with sound.
//
// Threads: every public member is called from the program's thread. The audio thread only
// renders and sends the file's events to the synthesizer; it never calls into the program.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/platform.h"

namespace qv {

// Debian's General MIDI SoundFont (fluid-soundfont-gm).
inline constexpr const char* kGeneralMidiSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

enum class SequencerOutput {
    Automatic,  // the first audio output FluidSynth can open, else a silent one in real time
    Silent,     // no audio device: a silent output that renders in real time
    Manual,     // nothing renders on its own; RenderFrames steps the sound (offline rendering)
};

class FluidSequencer : public Sequencer {
public:
    explicit FluidSequencer(std::string soundFont = kGeneralMidiSoundFont,
                            SequencerOutput output = SequencerOutput::Automatic,
                            int sampleRate = 44100);
    ~FluidSequencer() override;
    FluidSequencer(const FluidSequencer&) = delete;
    FluidSequencer& operator=(const FluidSequencer&) = delete;

    std::int32_t Open(const std::string& path, const std::string& alias) override;
    std::int32_t Play(const std::string& alias, std::int32_t fromStep, std::int32_t toStep = -1) override;
    std::string Mode(const std::string& alias) override;
    std::optional<std::int32_t> PositionSteps(const std::string& alias) override;
    std::optional<std::int32_t> LengthSteps(const std::string& alias) override;
    std::int32_t Seek(const std::string& alias, std::int32_t step) override;
    std::int32_t Stop(const std::string& alias) override;
    std::int32_t Close(const std::string& alias) override;

    // Loads the synthesizer and the SoundFont and starts the output, once; every play does
    // it on first use. False when the SoundFont cannot be loaded.
    bool Start();
    // The output in use: the FluidSynth driver's name ("pulseaudio", "alsa"), "silent",
    // "manual", or "" before the start.
    std::string OutputName() const;
    // The length of the open file in milliseconds from its tempo map; nullopt when nothing
    // is open under the alias.
    std::optional<std::int64_t> LengthMs(const std::string& alias);
    // Manual output only: renders the next frames of sound into two buffers of that many
    // samples each (left, right), playing what is due meanwhile. False for other outputs or
    // before a successful Start.
    bool RenderFrames(int frames, float* left, float* right);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A whole Standard MIDI File rendered without an audio device: the file from its start to its
// end, then tailMs of silence for the notes' release, in stereo at the given rate.
struct RenderedAudio {
    int sampleRate = 0;
    std::vector<float> left;
    std::vector<float> right;
};
// Result as the sequencer's commands give it: kSequencerOk, or why nothing was rendered.
std::int32_t RenderMidiFile(const std::string& midiPath, const std::string& soundFont, int sampleRate,
                            int tailMs, RenderedAudio& out);

}  // namespace qv
