// The three Wersi file layouts: track slots, sound offsets, part directories.
#include "makers/wersi/wersi.h"
#include "makers/wersi/wersi_tables.h"
#include "state/wersi_state.h"

namespace qv {

EventList WersiTrackEvents;
WersiFileCut WersiWriterCut;

// Clears the shared Wersi state, the gathered events and the writer's cut record together, so that
// nothing from one style carries over into the next.
void ResetWersiModuleState() {
    ResetWersiState();
    WersiTrackEvents.clear();
    WersiWriterCut = WersiFileCut{};
}

std::int32_t WersiHeaderBytes(std::uint8_t model) {
    if (model == kOasModel) return kStoHeaderBytes;
    return model == kPegasus2Model ? kSteHeaderBytes : kStyHeaderBytes;
}

// The comparison relies on the numeric order of the model codes: a code above kPegasus2Model takes
// the OAS table. A track above 7 yields 0 instead of reading past the table.
std::uint8_t GetWersiTrackSlot(std::uint8_t track, std::uint8_t model) {
    if (track > 7) return 0;
    return model > kPegasus2Model ? wersi::kOasSlots[track] : wersi::kPegasusSlots[track];
}

// Searches the table GetWersiTrackSlot reads from. A slot that is not in it gives 0, which a
// caller cannot tell from a real match on track 0.
std::uint8_t GetTrackOfWersiSlot(std::uint8_t slot, std::uint8_t model) {
    const auto& slots = model > kPegasus2Model ? wersi::kOasSlots : wersi::kPegasusSlots;
    for (std::uint8_t t = 0; t < 8; ++t)
        if (slots[t] == slot) return t;
    return 0;
}

// Pegasus2 and OAS interleave the sound bytes in steps of four, while the Pegasus keeps eight low
// bytes at 180 and eight high bytes at 188. OAS stores the high byte first: slot 2 has its high
// byte at 2488 and its low byte at 2489.
std::int32_t GetWersiSoundLowOffset(std::uint8_t slot, std::uint8_t model) {
    if (model == kPegasus2Model) return 73 + 4 * slot;
    if (model == kOasModel) return 2481 + 4 * slot;
    return 180 + slot;
}

std::int32_t GetWersiSoundHighOffset(std::uint8_t slot, std::uint8_t model) {
    if (model == kPegasus2Model) return 74 + 4 * slot;
    if (model == kOasModel) return 2480 + 4 * slot;
    return 188 + slot;
}

int WersiFilePartCount(std::uint8_t model) {
    if (model == kOasModel) return 10;
    return model == kPegasus2Model ? 4 : 3;
}

std::int64_t GetWersiPartStart(std::span<const std::uint8_t> image, std::uint8_t model, int k) {
    std::size_t at = 0;
    if (model == kPegasusModel) at = 24 + 4u * static_cast<std::size_t>(k);
    else if (model == kPegasus2Model) at = 48 + 4u * static_cast<std::size_t>(k);
    else if (model == kOasModel) at = 2440 + 4u * static_cast<std::size_t>(k);
    else return -1;
    // A negative k has already wrapped in the unsigned offset, so it must be refused here before
    // any byte is read.
    if (k < 0 || at + 3 > image.size()) return -1;
    // The entry is a 24-bit little-endian count of four-byte units. Bytes 10 00 00 (hex) give 16,
    // so a Pegasus part starts at 16 * 4 + 224 = 288 and a Pegasus2 part at (16 + 16) * 4 = 128.
    const std::int64_t v = image[at] | (image[at + 1] << 8) | (image[at + 2] << 16);
    if (model == kPegasusModel) return v * 4 + 224;
    if (model == kPegasus2Model) return (v + 16) * 4;
    return v * 4 + 2480;
}

std::int32_t ReadWersiTrackSound(std::span<const std::uint8_t> header, std::uint8_t track, std::uint8_t model) {
    const std::uint8_t s = GetWersiTrackSlot(track, model);
    const auto at = [&](std::int32_t offset) -> std::int32_t {
        return offset >= 0 && static_cast<std::size_t>(offset) < header.size() ? header[static_cast<std::size_t>(offset)] : 0;
    };
    // The high byte weighs 256 on the OAS and 128 on the others: low 5 and high 2 make 517 or 261.
    // Bytes beyond the header count as 0.
    const std::int32_t m = model == kOasModel ? 256 : 128;
    return at(GetWersiSoundLowOffset(s, model)) + m * at(GetWersiSoundHighOffset(s, model));
}

bool WersiHeaderComplete(std::span<const std::uint8_t> image, std::uint8_t model) {
    return image.size() >= static_cast<std::size_t>(WersiHeaderBytes(model));
}

}  // namespace qv
