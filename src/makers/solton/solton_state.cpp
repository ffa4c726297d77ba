// The Solton and Ketron module's own state and its reset.
#include "makers/solton/solton.h"

#include "convert/convert_state.h"

namespace qv {

// Holds the module's shared state between calls, with one function that clears all of it and one
// that clears only the kit question. The section writer zeroes SoltonEventsLeftOut and
// SoltonSectionTooBig at the start of a run and fills them in as its report.
std::array<std::int32_t, 641> PatternTrackEventCounts{};
std::vector<std::uint8_t> PatternHeaderCopy(1025, 0);
bool FillEndCrashFlag = false;
std::uint8_t FillEndCrashVelocity = 0;
bool FillCrashFlag = false;
std::uint8_t FillCrashVelocity = 0;
std::uint8_t LastMs5DrumKit = 0;
std::vector<std::uint8_t> Sd1ExtraBlock;
// The writer puts out Sd1ExtraBlock only while this equals ConversionsStarted, so a block from an
// earlier conversion is not written.
std::uint32_t Sd1BlockConversion = 0;
std::int32_t SoltonEventsLeftOut = 0;
SoltonOversizeSection SoltonSectionTooBig;
bool SoltonBankWarningShown = false;
bool Ms50UserBankWarningShown = false;
bool KetronKitWarningShown = false;
bool KetronKitRejected = false;
std::uint32_t KetronKitConversion = 0;
Ms50StyleDrumKit Ms50StyleGsKit;

void ClearKetronKitQuestion() {
    KetronKitWarningShown = false;
    KetronKitRejected = false;
    // Stamps the cleared answers with the current conversion, whereas the full reset sets the
    // stamp to 0.
    KetronKitConversion = ConversionsStarted;
}

// Repeats the initial values above, so a variable added there needs its line here too.
void ResetSoltonState() {
    PatternTrackEventCounts.fill(0);
    PatternHeaderCopy.assign(1025, 0);
    FillEndCrashFlag = false;
    FillEndCrashVelocity = 0;
    FillCrashFlag = false;
    FillCrashVelocity = 0;
    LastMs5DrumKit = 0;
    Sd1ExtraBlock.clear();
    Sd1BlockConversion = 0;
    SoltonEventsLeftOut = 0;
    SoltonSectionTooBig = {};
    SoltonBankWarningShown = false;
    Ms50UserBankWarningShown = false;
    KetronKitWarningShown = false;
    KetronKitRejected = false;
    KetronKitConversion = 0;
    Ms50StyleGsKit = {};
}

}  // namespace qv
