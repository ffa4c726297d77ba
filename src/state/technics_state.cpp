/*
 * Keeps the Technics state shared between subsystems and turns a part's time-signature code in the
 * work image into SourceTimeSignature. The part lookup and the decoder both leave the signature
 * alone on bad input, so the previous value stays in force.
 */
#include "state/technics_state.h"

#include "state/program_state.h"

namespace qv {

std::array<std::string, 31> ComposerNames;

std::uint8_t CurrentBank = 0;
bool KnMkaFile = false;
bool KnMkbFile = false;
std::uint8_t CurrentStyleSlot = 0;
std::vector<std::uint8_t> WorkBuffer;
TechnicsWindowHooks TechnicsHooks;

void SetTechnicsSourceTimeSignature(std::size_t part) {
    // Bounding the part first keeps part * 80 from wrapping around; the exact test follows. With
    // 160 bytes, part 2 passes here but its byte 172 is rejected below.
    if (part >= WorkBuffer.size() / 80 + 1) return;
    const std::size_t at = part * 80 + 12;
    if (at >= WorkBuffer.size()) return;
    KnTimeSignatureFromCode(WorkBuffer[at], SourceTimeSignature);
}

// Sets numerator and denominator only; BeatCount keeps its old value. Code 14 gives (14 - 11) * 2
// = 6, so 6/8.
bool KnTimeSignatureFromCode(int code, TimeSignature& signature) {
    if (code < 0 || code > 19) return false;
    if (code <= 3) {
        signature.Numerator = static_cast<std::uint8_t>(code + 1);
        signature.Denominator = 2;
    } else if (code <= 11) {
        signature.Numerator = static_cast<std::uint8_t>(code - 3);
        signature.Denominator = 4;
    } else {
        signature.Numerator = static_cast<std::uint8_t>((code - 11) * 2);
        signature.Denominator = 8;
    }
    return true;
}

void ResetTechnicsState() {
    ComposerNames.fill(std::string());
    CurrentBank = 0;
    KnMkaFile = false;
    KnMkbFile = false;
    CurrentStyleSlot = 0;
    WorkBuffer.clear();
    TechnicsHooks = TechnicsWindowHooks{};
}

}  // namespace qv
