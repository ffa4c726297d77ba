// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "frame/frame_state.h"
#include "midifile/smf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> file(data, size);
    // Twice: once as a song is read, once as style parts are imported (track tags, Yamaha
    // markers, a fixed list that can run full).
    for (int pass = 0; pass < 2; ++pass) {
        qv::ResetFrameState();
        qv::SourceModel = pass == 0 ? 13 : 33;
        std::vector<qv::MidiEvent> events(pass == 0 ? 11 : 64);
        std::vector<qv::MidiMetaEvent> records(11);
        qv::MidifileFailure failure;
        qv::ParseMidifile(file, events, records, pass == 1, failure,
                          pass == 0 ? qv::ListGrowth::Growable : qv::ListGrowth::Fixed);
        std::int16_t tempo = 0;
        std::int32_t signature = 0;
        qv::GetMidifileInfo(records, "default", static_cast<int>(size % 70), &tempo, &signature);
    }
    return 0;
}
