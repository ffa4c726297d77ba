#include "model/style_fingerprint.h"

#include <cstring>
#include <string>
#include <string_view>

#include "model/buffers.h"
#include "state/korg_state.h"
#include "state/program_state.h"

namespace qv {

namespace {

std::uint64_t kept = 0;
bool forgotten = false;
std::uint32_t keepCount = 0;
// The fingerprint of the empty template last loaded; 0 when none was.
std::uint64_t emptyTemplate = 0;

template <typename T>
void MixValue(std::uint64_t& hash, const T& value) {
    MixIntoFingerprint(hash, &value, sizeof value);
}

}  // namespace

std::uint64_t StyleFingerprint() {
    std::uint64_t hash = kFingerprintStart;
    // The destination style's names as the panel shows and the saves write them, not
    // StyleName: that also serves the converter, which empties it for its next source.
    // Blanks that pad a name to its field are no part of it (the name box takes them away,
    // the writers put them back): a name that only lost or gained them is the same name.
    const auto unpadded = [](const std::string& name) {
        const std::size_t end = name.find_last_not_of(' ');
        return std::string_view(name).substr(0, end == std::string::npos ? 0 : end + 1);
    };
    const std::string_view destinationName = unpadded(DestinationStyleName);
    MixIntoFingerprint(hash, destinationName.data(), destinationName.size());
    const auto mixNames = [&hash, &unpadded](const auto& names) {
        for (const std::string& whole : names) {
            const std::string_view name = unpadded(whole);
            MixIntoFingerprint(hash, name.data(), name.size());
            MixValue(hash, name.size());
        }
    };
    mixNames(StyleSlotNames);
    mixNames(BankStyleNames);
    MixValue(hash, DestinationTempo);
    MixValue(hash, DestinationModel);
    for (int part = 0; part <= StyleHeaders.LastPart(); ++part) {
        for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
            const TrackHeader& h = StyleHeaders(part, slot);
            // The track's settings, not where its events lie in the buffer.
            for (const auto value : {h.Sound, static_cast<std::int32_t>(h.Volume), static_cast<std::int32_t>(h.Expression),
                                     static_cast<std::int32_t>(h.Pan), static_cast<std::int32_t>(h.Reverb),
                                     static_cast<std::int32_t>(h.Chorus), h.LengthTicks,
                                     static_cast<std::int32_t>(h.BankSelectMsb), static_cast<std::int32_t>(h.BankSelectLsb),
                                     h.EventCount})
                MixValue(hash, value);
            if (h.FirstEvent < 0) continue;
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent) + static_cast<std::size_t>(i);
                if (at >= StyleData.events.size()) break;
                const MidiEvent& e = StyleData.events[at];
                MixValue(hash, e.Time);
                MixValue(hash, e.LengthLow);
                MixValue(hash, e.LengthHigh);
                MixValue(hash, e.Status);
                MixValue(hash, e.Data1);
                MixValue(hash, e.Data2);
            }
        }
    }
    return hash;
}

// FNV-1a over the bytes given.
void MixIntoFingerprint(std::uint64_t& hash, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
}

void KeepStyleFingerprint() {
    kept = StyleFingerprint();
    forgotten = false;
    ++keepCount;
}

std::uint32_t StyleKeepCount() { return keepCount; }

void ForgetStyleFingerprint() { forgotten = true; }

bool StyleChangedSinceKept() { return forgotten || StyleFingerprint() != kept; }

void KeepEmptyTemplateFingerprint() { emptyTemplate = StyleFingerprint(); }

bool StyleIsTheEmptyTemplate() { return emptyTemplate != 0 && StyleFingerprint() == emptyTemplate; }

}  // namespace qv
