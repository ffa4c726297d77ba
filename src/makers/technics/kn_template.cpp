// The empty composer file of each KN destination, written by our own code: the smallest
// file of the model's format, every composer one bar of 4/4 whose five tracks all point at
// one note-data block that holds only the end of a track.
#include <algorithm>

#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"

namespace qv {

namespace {

constexpr std::uint8_t kFourFour = 7;    // time signature code of 4/4
constexpr std::uint8_t kPanCentre = 64;
constexpr std::uint8_t kVolume = 100;
constexpr std::uint8_t kReverb = 40;
constexpr const char* kEmptyName = "Empty";

std::uint8_t Signature(std::uint8_t model) {
    switch (model) {
    case kKn1000: return 'E';
    case kKn2000: return 'F';
    case kKn3000: return 'G';
    default: return 'H';
    }
}

// The file order numbers of intro, fill 1, fill 2 and ending.
std::array<std::uint8_t, 4> RoleComposers(std::uint8_t model) {
    switch (model) {
    case kKn1000: return {6, 7, 8, 9};
    case kKn2000: return {12, 13, 14, 15};
    default: return {12, 14, 15, 16};
    }
}

}  // namespace

std::string KnTemplateStem(std::uint8_t model) { return "0" + std::to_string(model) + "INIT__"; }

std::vector<std::uint8_t> BuildEmptyKnComposerFile(std::uint8_t model) {
    const KnComposerFileLayout layout = KnComposerLayoutOf(model);
    std::vector<std::uint8_t> file(static_cast<std::size_t>(layout.NoteDataAt() + layout.blockBytes), 0);
    file[0] = Signature(model);
    file[1] = 0;
    file[2] = 'K';
    file[16] = 1;
    const std::array<std::uint8_t, 4> roles = RoleComposers(model);
    std::copy(roles.begin(), roles.end(), file.begin() + 17);

    const std::string name = std::string(kEmptyName) + std::string(16, ' ');
    for (int k = 0; k < layout.recordCount; ++k) {
        std::uint8_t* r = &file[static_cast<std::size_t>(layout.RecordsAt() + k * layout.recordBytes)];
        if (model == kKn1000) {
            // Older record: block numbers 0-5 stay 0, sounds at 16 + 6i, the name at 40.
            r[6] = kFourFour;
            for (int i = 0; i < 4; ++i) {
                r[16 + 6 * i + 2] = kPanCentre;
                r[16 + 6 * i + 3] = kReverb;
                r[16 + 6 * i + 4] = 80;   // 80 x 1.25, limited to 99, in the composer column
            }
            std::copy_n(name.begin(), 7, r + 40);
        } else {
            r[kKnRowTimeSignature] = kFourFour;
            for (int t = 0; t < 5; ++t) {
                r[KnSoundRow(t) + 2] = kPanCentre;
                r[KnSoundRow(t) + 3] = kReverb;
                r[KnSoundRow(t) + 4] = kVolume;
            }
            std::copy_n(name.begin(), kKnNameWidth, r + kKnRowName);
        }
    }
    // The one note-data block: the last of its chain, holding the end of a track.
    std::uint8_t* block = &file[static_cast<std::size_t>(layout.NoteDataAt())];
    if (model == kKn1000) {
        block[kKnOlderNextAt] = kKnOlderLastBlock;
        block[kKnOlderPayloadAt] = kKnEndTrack;
    } else {
        block[kKnNewerNextAt] = 0xFF;
        block[kKnNewerNextAt + 1] = 0xFF;
        block[kKnNewerPayloadAt] = kKnEndTrack;
    }
    return file;
}

}  // namespace qv
