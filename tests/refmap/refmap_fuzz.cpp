// Built only by the clang-14 fuzz build (fuzzer, address, undefined); CI's replay test calls the same parse.
// Each input is read as a map file, merged into a small map, and applied as the current map
// to a small style, so hostile values reach the arithmetic of the adjustment too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/fake_platform.h"
#include "frame/frame_state.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "refmap/refmap_apply.h"
#include "refmap/refmap_file.h"
#include "state/program_state.h"
#include "state/refmap_state.h"

namespace {

struct World {
    qv::EventList events;
    qv::HeaderTable headers;
};

// A style of two parts: a drum slot and a melodic slot with notes, levels and a program
// change, for a model that needs no translation into GS. Built once.
const World& StyleWorld() {
    static const World world = [] {
        qv::ResetFrameState();
        qv::ResetFakePlatform();
        qv::ResetModelState();
        // A header table of the style's own size keeps the per-input copies small.
        qv::StyleHeaders.Dim(1, 1);
        qv::ClearStyleData();
        qv::DestinationModel = 20;
        qv::DestinationPartCount = 2;
        qv::ChordGroups = 1;
        qv::TracksPerChord = 2;
        qv::TrackTypeDefaults = {0, 5};
        qv::MaxExpandFactors = {2.5f, 1.5f, 1.5f, 2.0f, 2.0f};
        for (std::uint8_t part = 0; part < 2; ++part) {
            for (std::uint8_t slot = 0; slot < 2; ++slot) {
                qv::EventList list;
                const std::uint8_t ch = slot == 0 ? 9 : 0;
                const std::uint8_t status[] = {0xC0, 0x90, 0x90, 0xB0, 0xB0, 0x90, 0xC0, 0x90};
                const std::uint8_t d1[] = {16, 36, 40, 7, 91, 42, 5, 38};
                const std::uint8_t d2[] = {8, 20, 120, 90, 40, 64, 0, 100};
                for (int i = 0; i < 8; ++i) {
                    qv::MidiEvent e{};
                    e.Time = i * 24;
                    e.Status = static_cast<std::uint8_t>(status[i] | ch);
                    e.Data1 = d1[i];
                    e.Data2 = d2[i];
                    if ((status[i] & 0xF0) == 0x90) qv::SetNoteLength(e, 30);
                    list.push_back(e);
                }
                qv::SetEndMarker(list, 8, 0);
                qv::PutStyleTrack(list, 9, part, 0, slot);
                qv::TrackHeader& h = qv::StyleHeaders(part, slot);
                qv::InitTrackHeader(h);
                h.Sound = 16;
                h.BankSelectMsb = 0;
                h.Volume = 100;
                h.Reverb = 30;
                h.Expression = 127;
            }
        }
        const auto used = static_cast<std::ptrdiff_t>(qv::GetStyleEventEnd());
        return World{qv::EventList(qv::StyleEvents.begin(), qv::StyleEvents.begin() + used), qv::StyleHeaders};
    }();
    return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const World& world = StyleWorld();
    const std::span<const std::uint8_t> file(data, size);
    const qv::RefMapHeader header = qv::ReadRefMapHeader(file, "Wersi Pegasus", qv::kAllDevices, false);
    std::vector<qv::RefMapElement> elements = qv::ReadRefMapElements(file, header);

    // Merged into a map that already knows a few of the keys a file is likely to hold.
    std::vector<qv::RefMapElement> table(3);
    table[0].SoundKey = 16;
    table[1].SoundKey = 0x7F10;
    table[2].SoundKey = 0x11024;
    std::int32_t count = 3;
    qv::MergeRefMapElements(table, count, elements);

    qv::RefMapElements = std::move(elements);
    qv::ReferenceMapWindow.mElementCounter = static_cast<std::int32_t>(qv::RefMapElements.size());
    qv::ReferenceMapWindow.mCurrentMapName = "fuzz";
    qv::ApplyReferenceMap(size % 2 == 0 ? "" : "From Dest");
    // The style goes back to its start for the next input.
    std::copy(world.events.begin(), world.events.end(), qv::StyleEvents.begin());
    qv::StyleHeaders = world.headers;
    return 0;
}
