// The start settings of a KN song track, read from the panel part that plays it: sound,
// volume, pan, chorus, reverb and pitch-bend range.
#include <array>

#include "makers/technics/kn_seq_tracks.h"
#include "makers/technics/kn_sequencer.h"
#include "makers/technics/technics.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Indexed by track type, giving the number of the part record: type 3 reads record 7. Slot sends
// types past the table to record 0.
constexpr std::array<std::uint8_t, 24> kPartSlotByType = {0, 2, 1, 7, 8, 9, 10, 11, 4, 5, 6, 3, 15, 21, 21, 0, 0, 12, 13, 14, 0, 0, 0, 18};
constexpr std::array<std::uint8_t, 8> kKn1000PartOrder = {0, 1, 8, 9, 10, 11, 12, 15};
// Fixed pans by position in kKn1000PartOrder, used while OlderRule holds: type 9 is at position 3
// and gets 100.
constexpr std::array<std::uint8_t, 8> kKn1000Pans = {80, 48, 28, 100, 55, 64, 64, 64};

// A read past the end gives 0, so a short or empty header yields zero settings instead of reading
// outside the vector.
std::uint8_t At(const std::vector<std::uint8_t>& a, std::size_t i) { return i < a.size() ? a[i] : 0; }

const std::vector<std::uint8_t>& Source() { return UseSongHeaderCopy != 0 ? SongHeaderCopy : SongHeaderMemory; }

std::uint8_t TrackType(int track) { return At(Source(), 32 + static_cast<std::size_t>(track & 15)); }

std::uint8_t Slot(int track) {
    const std::uint8_t type = TrackType(track);
    return type < kPartSlotByType.size() ? kPartSlotByType[type] : 0;
}

// While this holds, the getters find the record through OlderPosition instead of Slot, and their
// panel argument has no effect.
bool OlderRule() { return DestinationModel <= kKn1000 && UseSongHeaderCopy == 0; }

// The model whose layout the part records read here have.
std::uint8_t LayoutModel() {
    return UseSongHeaderCopy != 0 && SongHeaderCopyModel != kNoKnModel ? SongHeaderCopyModel : DestinationModel;
}

bool OlderLayout() { return LayoutModel() < kKn3000; }

// Position of the track's type in the KN1000 part order; 7 when not found before entry 15.
std::size_t OlderPosition(int track) {
    const std::uint8_t type = TrackType(track);
    for (std::size_t i = 0; i < kKn1000PartOrder.size(); ++i)
        if (kKn1000PartOrder[i] == type) return i;
    return 7;
}

// The part record of the track by the general rule.
std::size_t Record(int track, int panel, std::int32_t& size) {
    // Cleared first because GetKnSongPartOffset may leave it unset; each slot then falls on the
    // base itself. For the song's own panel of a KN3000 and type 3 the record is at 768 + 32 x 7 =
    // 992.
    size = 0;
    const std::size_t base = static_cast<std::size_t>(GetKnSongPartOffset(panel, size));
    return base + static_cast<std::size_t>(size) * Slot(track);
}

std::size_t OlderRecord(int track) { return 288 + 12 * OlderPosition(track); }

}  // namespace

// Panel blocks follow one another at a fixed stride: panel 2 of a KN5000 starts at 3844 + 960 x 2
// = 5764. A negative panel selects the song's own block, whose record size can differ.
std::int32_t GetKnSongPartOffset(int panel, std::int32_t& recordSize) {
    const std::size_t p = panel < 0 ? 0 : static_cast<std::size_t>(panel);
    switch (LayoutModel()) {
    case kKn800:
    case kKn1000:
    case kKn2000:
        recordSize = 12;
        return panel < 0 ? 288 : static_cast<std::int32_t>(1088 + 336 * p);
    case kKn3000:
        recordSize = panel < 0 ? 32 : 24;
        return panel < 0 ? 768 : static_cast<std::int32_t>(1664 + 768 * p);
    case kKn5000:
        recordSize = 26;
        return panel < 0 ? 788 : static_cast<std::int32_t>(3844 + 960 * p);
    default: return 0;
    }
}

std::int32_t GetKnTrackStartSound(int track, int panel) {
    const auto& h = Source();
    if (OlderRule()) {
        const std::size_t r = OlderRecord(track);
        if (TrackType(track) == 12) return At(SongHeaderMemory, 288 + 217);
        // The bank is the low three bits of byte 6: byte 6 = 10 and byte 2 = 5 give 2 x 256 + 5 =
        // 517.
        return (At(SongHeaderMemory, r + 6) & 7) * 256 + At(SongHeaderMemory, r + 2);
    }
    std::int32_t size = 0;
    const std::size_t r = Record(track, panel, size);
    if (OlderLayout()) return (At(h, r + 6) & 7) * 256 + At(h, r + 2);
    return At(h, r + 3) * 256 + At(h, r + 2);
}

std::int32_t GetKnTrackStartVolume(int track, int panel) {
    if (OlderRule()) return At(SongHeaderMemory, OlderRecord(track) + 3);
    std::int32_t size = 0;
    const std::size_t r = Record(track, panel, size);
    return At(Source(), r + (OlderLayout() ? 3 : 5));
}

std::int32_t GetKnTrackStartReverb(int track, int panel) {
    // The setting is a single on/off bit here, so the result is 0 or 64.
    if (OlderRule()) return 64 * ((At(SongHeaderMemory, OlderRecord(track) + 5) >> 7) & 1);
    std::int32_t size = 0;
    const std::size_t r = Record(track, panel, size);
    return At(Source(), r + (OlderLayout() ? 7 : 5));
}

std::int32_t GetKnTrackStartChorus(int track, int panel) {
    // Both older forms hold chorus as one bit, widened to 0 or 64; the newer record has a
    // seven-bit level.
    if (OlderRule()) return 64 * ((At(SongHeaderMemory, OlderRecord(track) + 4) >> 6) & 1);
    std::int32_t size = 0;
    const std::size_t r = Record(track, panel, size);
    if (OlderLayout()) return 64 * ((At(Source(), r + 4) >> 5) & 1);
    return At(Source(), r + 7) & 127;
}

std::int32_t GetKnTrackStartPan(int track, int panel) {
    if (OlderRule()) return kKn1000Pans[OlderPosition(track)];
    if (OlderLayout()) return At(PanelMemoryImage, 970 + static_cast<std::size_t>(Slot(track)));
    std::int32_t size = 0;
    const std::size_t base = static_cast<std::size_t>(GetKnSongPartOffset(panel, size));
    const std::size_t inRecord = 10 + static_cast<std::size_t>(size) * Slot(track);
    // With the copy in use, kKnPanelCopyOffset takes the place of the base, and the pan comes from
    // the panel image instead of the song header.
    if (UseSongHeaderCopy != 0) return At(PanelMemoryImage, kKnPanelCopyOffset + inRecord);
    return At(SongHeaderMemory, base + inRecord);
}

// Goes by FileModel and the source song's own data, whatever UseSongHeaderCopy says, so
// SongHeaderCopy must be filled beforehand. The KN1500 case gives one value for the sixteen
// tracks; a model without a case gives 0.
std::int32_t GetKnTrackBendRange(int track, int /*panel*/) {
    const std::uint8_t type = At(SongHeaderCopy, 32 + static_cast<std::size_t>(track & 15));
    const std::size_t slot = type < kPartSlotByType.size() ? kPartSlotByType[type] : 0;
    switch (FileModel) {
    case kKn2000: return At(PanelMemoryImage, kKnPanelCopyOffset + 956 + slot);
    case kKn3000: return At(SongHeaderCopy, 768 + 32 * slot + 13) & 127;
    case kKn5000: return At(SongHeaderCopy, 788 + 26 * slot + 13) & 127;
    case kKn1500: return At(SongHeaderCopy, 13) & 127;
    default: return 0;
    }
}

}  // namespace qv
