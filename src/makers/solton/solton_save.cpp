// File > Save of a Solton or Ketron destination: the header from the kept template, program
// changes where the header cannot tell a track's sound, the pattern data and the checksum;
// the memory information and the empty templates.
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "makers/common/save_flow.h"
#include "makers/solton/solton.h"
#include "makers/solton/solton_tables.h"
#include "model/bar_ticks.h"
#include "convert/track_names.h"
#include "model/identical_parts.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_queries.h"
#include "state/model_name.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

std::uint8_t& Row(long row) { return ComposerParaTable.At(0, row); }

// A header value as a byte: values that are not set leave the template's byte; others are
// limited to the field.
void SetRow(long row, std::int32_t value, std::int32_t high = 255) {
    if (value < 0) return;
    Row(row) = static_cast<std::uint8_t>(std::min(value, high));
}

const TrackHeader* HeaderOf(int part, int slot) {
    return StyleHeaders.Contains(part, slot) ? &StyleHeaders(part, slot) : nullptr;
}

std::int32_t Bars(int part) {
    const TrackHeader* h = part == kUnusedPart ? nullptr : HeaderOf(part, 0);
    return h == nullptr ? -1 : std::clamp<std::int32_t>(h->LengthBars, 0, 255);
}

std::int32_t ProgramOf(int part, int slot) {
    const TrackHeader* h = HeaderOf(part, slot);
    return h == nullptr || h->Sound < 0 ? 0 : h->Sound & 0x7F;
}

std::int32_t BankOf(int part, int slot, int high) {
    const TrackHeader* h = HeaderOf(part, slot);
    return h == nullptr || h->BankSelectMsb < 0 ? 0 : std::min<std::int32_t>(h->BankSelectMsb, high);
}

std::int32_t Nibble(std::int32_t value) { return std::clamp(value / 8, 0, 15); }

// The step of a part-track's first note, INT32_MAX when it plays none.
std::int32_t FirstNoteStep(const TrackHeader& h) {
    const std::int32_t last = std::min<std::int32_t>(h.FirstEvent + h.EventCount, static_cast<std::int32_t>(StyleEvents.size()));
    std::int32_t step = INT32_MAX;
    for (std::int32_t i = std::max<std::int32_t>(h.FirstEvent, 0); i < last; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (!IsEndMarker(e) && (e.Status & 0xF0) == 0x90 && e.Data2 > 0) step = std::min(step, e.Time / 4);
    }
    return step;
}

// What a part-track starts with for a level the header keeps: its header value, then in the
// track's order the controllers of the kind that a load does not give back as events: a
// volume of the first step (the loader leaves it to the header), a pan, reverb or chorus up
// to the step of the first note, any in a track without notes (the save makes them removed
// events and the header carries them). -1 when neither is set.
std::int32_t StartValue(int part, int slot, std::uint8_t controller, std::int16_t TrackHeader::*field) {
    const TrackHeader* h = HeaderOf(part, slot);
    if (h == nullptr) return -1;
    std::int32_t value = h->*field;
    const std::int32_t noteStep = FirstNoteStep(*h);
    const std::int32_t lastStep = controller == 7 ? 0 : noteStep;
    const std::int32_t last = std::min<std::int32_t>(h->FirstEvent + h->EventCount, static_cast<std::int32_t>(StyleEvents.size()));
    for (std::int32_t i = std::max<std::int32_t>(h->FirstEvent, 0); i < last; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (!IsEndMarker(e) && (e.Status & 0xF0) == 0xB0 && e.Data1 == controller && e.Time / 4 <= lastStep) value = e.Data2;
    }
    return value;
}

// The first program change (bank x 128 + program) of a part-track before its first note, -1
// when there is none: the sound a loader gives the track. In the step of the first note a
// pattern file puts program changes before notes, so that step counts as before it.
std::int32_t StartProgram(int part, int slot) {
    const TrackHeader* h = HeaderOf(part, slot);
    if (h == nullptr) return -1;
    const std::int32_t last = std::min<std::int32_t>(h->FirstEvent + h->EventCount, static_cast<std::int32_t>(StyleEvents.size()));
    std::int32_t firstNoteStep = INT32_MAX;
    for (std::int32_t i = h->FirstEvent; i < last; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (!IsEndMarker(e) && (e.Status & 0xF0) == 0x90 && e.Data2 > 0) firstNoteStep = std::min(firstNoteStep, e.Time / 4);
    }
    for (std::int32_t i = h->FirstEvent; i < last; ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if (!IsEndMarker(e) && (e.Status & 0xF0) == 0xC0 && e.Time / 4 <= firstNoteStep)
            return (e.Data2 & 0x7F) * 128 + (e.Data1 & 0x7F);
    }
    return -1;
}

// Whether a part-track plays: the loader keeps no track without a note.
bool Plays(int part, int slot) {
    const TrackHeader* h = HeaderOf(part, slot);
    if (h == nullptr || h->EventCount < 2) return false;
    for (std::int32_t i = h->FirstEvent; i < h->FirstEvent + h->EventCount && i < static_cast<std::int32_t>(StyleEvents.size()); ++i) {
        const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
        if ((e.Status & 0xF0) == 0x90 && e.Data2 > 0) return true;
    }
    return false;
}

// The start value of a track in the first part-track that plays it (parts in order, chord
// groups major, minor, seventh), else that of main variation 1's major part-track.
std::int32_t FirstStartValue(int track, std::uint8_t controller, std::int16_t TrackHeader::*field) {
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int v = 0; v < 3; ++v)
            if (Plays(p, v * TracksPerChord + track)) return StartValue(p, v * TracksPerChord + track, controller, field);
    return StartValue(0, track, controller, field);
}

// The mean start value of a track over the part-tracks that play it.
std::int16_t AverageStartValue(std::uint8_t track, std::uint8_t controller, std::int16_t TrackHeader::*field) {
    std::int32_t sum = 0;
    std::int32_t n = 0;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int v = 0; v < 3; ++v) {
            const int slot = v * TracksPerChord + track;
            if (!Plays(p, slot)) continue;
            const std::int32_t x = StartValue(p, slot, controller, field);
            if (x >= 0) {
                sum += x;
                ++n;
            }
        }
    return static_cast<std::int16_t>(n == 0 ? 0 : sum / n);
}

void Ms50SoundRecord(long at, int part) {
    if (part == kUnusedPart) return;
    int banks = 0;
    for (int k = 1; k <= 4; ++k) {
        banks += BankOf(part, k, 3) << (2 * (k - 1));
        Row(at + k) = static_cast<std::uint8_t>(ProgramOf(part, k));
    }
    Row(at) = static_cast<std::uint8_t>(banks);
}

void KetronSoundRecord(long at, int part) {
    if (part == kUnusedPart) return;
    for (int f = 0; f < 8; ++f) {
        const int track = KeyTrackOfFileTrack(kKetronX1Model, static_cast<std::uint8_t>(f));
        const int slot = SlotOfKeyTrack(kKetronX1Model, static_cast<std::uint8_t>(track));
        const std::uint8_t bank = static_cast<std::uint8_t>(BankOf(part, slot, 15));
        std::uint8_t& b = Row(at + f / 2);
        b = (f % 2) == 0 ? static_cast<std::uint8_t>((b & 0xF0) | bank) : static_cast<std::uint8_t>((b & 0x0F) | (bank << 4));
        Row(at + 4 + f) = static_cast<std::uint8_t>(ProgramOf(part, slot));
    }
}

// Part-tracks without events take the sound of a sibling, so that the header tells one.
void GiveEmptyTracksSounds(std::uint8_t model) {
    for (int part = 0; part < DestinationPartCount; ++part) {
        for (int t = 0; t < TracksPerChord; ++t) {
            if (model == kKetronX1Model && t == 1) continue;
            for (int c = 0; c < 3; ++c) {
                if (!StyleHeaders.Contains(part, c * TracksPerChord + t)) continue;
                // Only a part-track that plays nothing takes a sibling's sound: one that
                // plays a single note keeps its own.
                TrackHeader& h = StyleHeaders(part, c * TracksPerChord + t);
                if (h.EventCount >= 2) continue;
                const TrackHeader* from = nullptr;
                for (int c2 = 0; c2 < 3 && from == nullptr; ++c2) {
                    const TrackHeader* o = HeaderOf(part, c2 * TracksPerChord + t);
                    if (c2 != c && o != nullptr && o->EventCount > 1) from = o;
                }
                for (int p = 0; p < 4 && from == nullptr; ++p)
                    for (int c2 = 0; c2 < 3 && from == nullptr; ++c2) {
                        const TrackHeader* o = HeaderOf(p, c2 * TracksPerChord + t);
                        if (o != nullptr && o != &h && o->EventCount > 1) from = o;
                    }
                if (from != nullptr) {
                    h.Sound = from->Sound;
                    h.BankSelectMsb = from->BankSelectMsb;
                }
            }
        }
    }
}

}  // namespace

std::string FillInSoltonText(std::string text, std::initializer_list<std::string> values) {
    int n = 1;
    for (const std::string& value : values) {
        const std::string mark = "%" + std::to_string(n++);
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}

std::string SoltonSectionTooBigText() {
    const SoltonOversizeSection& s = SoltonSectionTooBig;
    std::string parts = GetPartName(DestinationModel, s.firstPart);
    if (s.parts > 1) parts += " - " + GetPartName(DestinationModel, static_cast<std::uint8_t>(s.firstPart + s.parts - 1));
    return FillInSoltonText(MessageTexts[242], {parts, std::to_string(s.bytes), std::to_string(kSoltonMaxSectionBytes)});
}

std::string SoltonPartsTooLong() {
    const std::int32_t barTicks = std::max<std::int32_t>(GetBarTicks(DestinationTimeSignature), 1);
    const std::int32_t fitting = (kSoltonLastCodedTick + 1) / barTicks;
    std::string parts;
    for (int p = 0; p < DestinationPartCount; ++p) {
        const std::int32_t bars = Bars(p);
        const std::int64_t length = static_cast<std::int64_t>(std::max<std::int32_t>(bars, 0)) * barTicks;
        std::int32_t latest = -1;
        for (int slot = 0; slot < ChordGroups * TracksPerChord; ++slot) {
            const TrackHeader* h = HeaderOf(p, slot);
            if (h == nullptr || h->EventCount < 2 || h->FirstEvent < 0) continue;
            const std::int32_t last = std::min<std::int32_t>(h->FirstEvent + h->EventCount, static_cast<std::int32_t>(StyleEvents.size()));
            for (std::int32_t i = h->FirstEvent; i < last; ++i) {
                const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                if (IsEndMarker(e) || e.Status == 0xF8 || e.Time >= length) continue;
                latest = std::max(latest, e.Time);
            }
        }
        if (latest > kSoltonLastCodedTick)
            parts += "|" + FillInSoltonText(MessageTexts[241], {GetPartName(DestinationModel, static_cast<std::uint8_t>(p)),
                                                        std::to_string(bars), std::to_string(bars - fitting)});
    }
    return parts.empty() ? std::string() : FillInSoltonText(MessageTexts[240], {std::to_string(fitting)}) + parts;
}

// The header keeps one chorus and one reverb per track: the mean of what the part-tracks
// that play it start with.
std::int16_t AverageTrackChorus(std::uint8_t track) { return AverageStartValue(track, 93, &TrackHeader::Chorus); }

std::int16_t AverageTrackReverb(std::uint8_t track) { return AverageStartValue(track, 91, &TrackHeader::Reverb); }

SoltonTrackMix SoltonHeaderMix(std::uint8_t track) {
    SoltonTrackMix mix;
    // A volume or pan that no part-track sets stays -1: the header keeps the template's byte.
    const std::int32_t volume = FirstStartValue(track, 7, &TrackHeader::Volume);
    const std::int32_t pan = FirstStartValue(track, 10, &TrackHeader::Pan);
    mix.volume = static_cast<std::int16_t>(volume < 0 ? -1 : std::min(volume, 127));
    mix.pan = static_cast<std::int16_t>(pan < 0 ? -1 : std::min(pan, 127));
    mix.reverb = std::min<std::int16_t>(AverageTrackReverb(track), 127);
    mix.chorus = std::min<std::int16_t>(AverageTrackChorus(track), 127);
    if (DestinationModel == kSoltonMs50Model) {
        // Nibbles of steps of 8; the drum track has no pan or chorus field: centred and dry.
        const auto steps = [](std::int32_t value) { return static_cast<std::int16_t>(Nibble(value) * 8); };
        mix.reverb = steps(mix.reverb);
        mix.pan = track == 0 ? std::int16_t{64} : steps(std::max<std::int16_t>(mix.pan, 0));
        mix.chorus = track == 0 ? std::int16_t{0} : steps(mix.chorus);
    }
    return mix;
}

std::int32_t Ms50StyleKit() {
    // The kit the first drum track that plays starts with (main variation 1's, unless the
    // style's main variations play no drums): the program in force at its first note.
    int kitPart = 0;
    int kitSlot = 0;
    bool found = false;
    for (int p = 0; p < DestinationPartCount && !found; ++p)
        for (int v = 0; v < 3 && !found; ++v)
            if (Plays(p, v * TracksPerChord)) {
                kitPart = p;
                kitSlot = v * TracksPerChord;
                found = true;
            }
    std::int32_t kit = ProgramOf(kitPart, kitSlot);
    if (const TrackHeader* h = HeaderOf(kitPart, kitSlot)) {
        const std::int32_t noteStep = FirstNoteStep(*h);
        const std::int32_t last = std::min<std::int32_t>(h->FirstEvent + h->EventCount, static_cast<std::int32_t>(StyleEvents.size()));
        for (std::int32_t i = std::max<std::int32_t>(h->FirstEvent, 0); i < last; ++i) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
            if (!IsEndMarker(e) && (e.Status & 0xF0) == 0xC0 && (e.Time / 4 <= noteStep || (noteStep == INT32_MAX && e.Time == 0)))
                kit = e.Data1 & 0x7F;
        }
    }
    return kit;
}

void BuildSoltonHeader(std::uint8_t model) {
    GiveEmptyTracksSounds(model);
    if (ComposerParaTable.Slots() < 1 || ComposerParaTable.Offsets() < kSoltonParaRows) {
        // Keep what the table holds and widen it.
        ByteTable2D old = ComposerParaTable;
        ComposerParaTable.Resize(3, kSoltonParaRows);
        for (int s = 0; s < std::min(old.Slots(), 3); ++s)
            for (long r = 0; r < std::min<long>(old.Offsets(), kSoltonParaRows); ++r) ComposerParaTable.At(s, r) = old.At(s, r);
    }
    const std::int32_t tempo = std::clamp<std::int32_t>(DestinationTempo, 0, 255);
    const std::uint8_t signature = SoltonSignatureCode(DestinationTimeSignature);
    if (model == kSoltonMs50Model) {
        Row(kMs50TempoAt) = static_cast<std::uint8_t>(tempo);
        Row(kMs50SignatureAt) = signature;
        SetRow(kMs50MainBarsAt, Bars(MainParts[1]));
        Row(kMs50FillBarsAt) = 1;
        SetRow(kMs50IntroBarsAt, Bars(IntroParts[1]));
        SetRow(kMs50IntroBarsAt + 1, Bars(IntroParts[2]));
        SetRow(kMs50EndingBarsAt, Bars(EndingParts[1]));
        SetRow(kMs50EndingBarsAt + 1, Bars(EndingParts[2]));
        for (int p = 0; p < 4; ++p) Ms50SoundRecord(static_cast<long>(kMs50MainSoundsAt) + 5 * p, MainParts[static_cast<std::size_t>(p + 1)]);
        std::array<SoltonTrackMix, 5> mix{};
        for (std::uint8_t k = 0; k < 5; ++k) mix[k] = SoltonHeaderMix(k);
        for (int k = 1; k <= 4; ++k) SetRow(static_cast<long>(kMs50VolumesAt) + k - 1, mix[static_cast<std::size_t>(k)].volume);
        SetRow(kMs50DrumVolumeAt, mix[0].volume);
        const auto nibble = [&mix](int k, std::int16_t SoltonTrackMix::*level) { return Nibble(mix[static_cast<std::size_t>(k)].*level); };
        Row(66) = static_cast<std::uint8_t>((Row(66) & 0xF0) | nibble(1, &SoltonTrackMix::reverb));
        Row(67) = static_cast<std::uint8_t>(nibble(2, &SoltonTrackMix::reverb) * 16 + nibble(3, &SoltonTrackMix::reverb));
        Row(68) = static_cast<std::uint8_t>(nibble(4, &SoltonTrackMix::reverb) * 16);
        Row(69) = static_cast<std::uint8_t>(nibble(0, &SoltonTrackMix::reverb));
        Row(kMs50FlagsAt) = static_cast<std::uint8_t>((Row(kMs50FlagsAt) & 0xFE) | (FillEndCrashFlag ? 1 : 0));
        Row(kMs50KitAt) = static_cast<std::uint8_t>(Ms50StyleKit());
        Row(kMs50CrashVelocityAt) = FillEndCrashVelocity;
        Ms50SoundRecord(kMs50IntroSoundsAt, IntroParts[1]);
        Ms50SoundRecord(kMs50IntroSoundsAt + 5, IntroParts[2]);
        Ms50SoundRecord(kMs50EndingSoundsAt, EndingParts[1]);
        Ms50SoundRecord(kMs50EndingSoundsAt + 5, EndingParts[2]);
        Row(95) = static_cast<std::uint8_t>(nibble(1, &SoltonTrackMix::chorus) * 16 + nibble(2, &SoltonTrackMix::chorus));
        Row(96) = static_cast<std::uint8_t>(nibble(3, &SoltonTrackMix::chorus) * 16 + nibble(4, &SoltonTrackMix::chorus));
        Row(97) = static_cast<std::uint8_t>(nibble(1, &SoltonTrackMix::pan) * 16 + nibble(2, &SoltonTrackMix::pan));
        Row(98) = static_cast<std::uint8_t>(nibble(3, &SoltonTrackMix::pan) * 16 + nibble(4, &SoltonTrackMix::pan));
        return;
    }
    if (!IsKetronModel(model)) return;
    if (model == kKetronSd1Model) Row(kKetronSd1TempoCopyAt) = static_cast<std::uint8_t>(tempo);
    Row(kKetronTempoAt) = static_cast<std::uint8_t>(tempo);
    Row(kKetronSignatureAt) = signature;
    for (long k = 0; k < 8; ++k)
        for (long b = 0; b < 3; ++b) Row(static_cast<long>(kKetronDirectoryAt) + 5 * k + b) = 0;
    SetRow(kKetronMainBarsAt, Bars(MainParts[1]));
    Row(kKetronFillBarsAt) = 1;
    for (int k = 0; k < 3; ++k) {
        SetRow(static_cast<long>(kKetronIntroBarsAt) + k, Bars(IntroParts[static_cast<std::size_t>(k + 1)]));
        SetRow(static_cast<long>(kKetronEndingBarsAt) + k, Bars(EndingParts[static_cast<std::size_t>(k + 1)]));
    }
    for (int p = 0; p < 4; ++p) KetronSoundRecord(static_cast<long>(kKetronSoundsAt) + 12 * p, MainParts[static_cast<std::size_t>(p + 1)]);
    for (int k = 0; k < 3; ++k) {
        KetronSoundRecord(126 + 12 * k, IntroParts[static_cast<std::size_t>(k + 1)]);
        KetronSoundRecord(162 + 12 * k, EndingParts[static_cast<std::size_t>(k + 1)]);
    }
    for (int f = 0; f < 8; ++f) {
        const int slot = SlotOfKeyTrack(kKetronX1Model, KeyTrackOfFileTrack(kKetronX1Model, static_cast<std::uint8_t>(f)));
        const SoltonTrackMix mix = SoltonHeaderMix(static_cast<std::uint8_t>(slot));
        SetRow(static_cast<long>(kKetronVolumesAt) + f, mix.volume);
        Row(static_cast<long>(kKetronReverbAt) + f) = static_cast<std::uint8_t>(mix.reverb);
        Row(static_cast<long>(kKetronChorusAt) + f) = static_cast<std::uint8_t>(mix.chorus);
        SetRow(static_cast<long>(kKetronPanAt) + f, mix.pan);
    }
    Row(kKetronCrashVelocityAt) = FillEndCrashVelocity;
    Row(kKetronFlagsAt) = static_cast<std::uint8_t>((Row(kKetronFlagsAt) & 0xFE) | (FillEndCrashFlag ? 1 : 0));
    if (model == kKetronSd1Model) {
        SetRow(kKetronSd1Fill5BarsAt, Bars(FillParts[5]));
        Row(kKetronSd1MarkAt) = 143;
    }
}

void InsertSoltonProgramChanges() {
    const std::uint8_t model = DestinationModel;
    const bool ketron = IsKetronModel(model);
    // Every track, the Ketron's last one too: a fill or part whose track plays another sound
    // than the header's record would otherwise load back with the record's.
    const int lastTrack = TracksPerChord - 1;
    const int firstFill = FillParts[1];
    const int firstEnding = EndingParts[1];
    for (int p = 0; p < DestinationPartCount; ++p) {
        const bool fill = p >= firstFill && p < firstEnding;
        for (int t = 0; t <= lastTrack; ++t) {
            if (!ketron && t == 0) continue;   // the MS 40/50 kit is one for all parts
            const std::uint8_t keyTrack = KeyTrackOfSlot(model, static_cast<std::uint8_t>(t));
            bool differs = false;
            for (int v = 0; v < 3 && !differs; ++v) {
                const TrackHeader* h = HeaderOf(p, v * TracksPerChord + t);
                if (h == nullptr || h->EventCount < 2) continue;   // a single note needs its sound too
                const std::int32_t sound = std::max<std::int32_t>(h->BankSelectMsb, 0) * 128 + (std::max<std::int32_t>(h->Sound, 0) % 128);
                // A fill plays after any main variation; it is also read with the record the
                // loader takes for it (the SD1's fifth fill: the first intro's).
                if (fill)
                    for (int m = 0; m < 4; ++m)
                        if (SoundWordOfTrack(model, static_cast<std::uint8_t>(m), keyTrack) != sound) differs = true;
                if (SoundWordOfTrack(model, static_cast<std::uint8_t>(p), keyTrack) != sound) differs = true;
            }
            if (!differs) continue;
            for (int v = 0; v < 3; ++v) {
                const int slot = v * TracksPerChord + t;
                const TrackHeader* h = HeaderOf(p, slot);
                if (h == nullptr || h->EventCount < 2) continue;
                const std::int32_t bank = std::max<std::int32_t>(h->BankSelectMsb, 0);
                const std::int32_t sound = bank * 128 + (std::max<std::int32_t>(h->Sound, 0) % 128);
                // The loader takes the first program change before the first note as the
                // track's sound: a track that has one says its sound itself, one that comes
                // later does not tell it.
                if (StartProgram(p, slot) >= 0) continue;
                const std::int32_t at = h->FirstEvent;
                if (!ShiftStyleEvents(at, 1)) continue;
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(at)];
                e = MidiEvent{};
                e.Status = 0xC0;
                e.Data1 = static_cast<std::uint8_t>(sound % 128);
                e.Data2 = static_cast<std::uint8_t>(bank % 128);
            }
        }
    }
}

std::int32_t BuildSoltonImage() {
    const std::uint8_t model = DestinationModel;
    if (model == kSoltonMs5Model || !IsSoltonFamilyModel(model)) return 0;
    SetSoltonPartLayout(model);
    SaveBuffer.assign(kSoltonMaxFileBytes, 0);
    BuildSoltonHeader(model);
    for (std::size_t i = 0; i < kSoltonHeaderBytes; ++i) SaveBuffer[i] = ComposerParaTable.At(0, static_cast<long>(i));
    InsertSoltonProgramChanges();
    ForgetVariedParts();
    if (AutoVari != 0) FindIdenticalParts();
    const std::int32_t n = model == kSoltonMs50Model ? WriteMs50Sections() : WriteKetronSections();
    if (n <= 0) return 0;
    StoreSoltonChecksum(std::span<std::uint8_t>(SaveBuffer.data(), static_cast<std::size_t>(n)));
    return n;
}

bool SaveSoltonStyle() {
    if (DestinationModel == kSoltonMs5Model) {
        // The MS 3/4/5 pattern coding is read only: nothing can be written for it.
        ShowMessage(48, MessageTexts[244]);
        return false;
    }
    MakerSaveSteps steps;
    steps.pattern = ".PAT";
    steps.settleName = [](std::string& chosen) {
        if (LongFileNames == 0 && GetFileName(chosen, true).size() > 8) chosen = MakeShortFileName(chosen);
        const std::size_t slash = chosen.rfind('/');
        chosen = slash == std::string::npos ? UpperAscii(chosen) : chosen.substr(0, slash + 1) + UpperAscii(chosen.substr(slash + 1));
        return true;
    };
    steps.build = [](const std::string& chosen) {
        // A part whose events reach past the last time the pattern data holds is not cut:
        // the user is told which and by how many bars, and nothing is written.
        if (const std::string tooLong = SoltonPartsTooLong(); !tooLong.empty()) {
            LogError("Pattern save " + chosen + ": parts longer than a pattern file holds");
            ShowMessage(48, tooLong);
            return 0;
        }
        const std::int32_t n = BuildSoltonImage();
        if (n > 0) return n;
        // Only a section the writer measured beyond its directory entry is told as too big;
        // a build that failed otherwise says so, without a size.
        if (SoltonSectionTooBig.bytes > kSoltonMaxSectionBytes) {
            LogError("Pattern save " + chosen + ": the style does not fit a pattern file");
            ShowMessage(48, SoltonSectionTooBigText());
        } else {
            LogError("Pattern save " + chosen + ": the pattern data could not be built");
            ShowMessage(48, MessageWith(kFileNotBuiltText, {ModelName(DestinationModel)}));
        }
        return n;
    };
    steps.saved = [](const std::string& chosen) {
        if (SoltonEventsLeftOut > 0)
            ShowMessage(48, FillInSoltonText(MessageTexts[243], {chosen, std::to_string(SoltonEventsLeftOut)}));
    };
    return RunMakerSave(steps);
}

void ShowSoltonMemInfo() {
    SetMousePointer(11);
    // The information must not change the style: the build works on copies.
    const EventList events = StyleEvents;
    const std::vector<TrackHeader> headers = StyleHeaders.InOrder();
    const ByteTable2D table = ComposerParaTable;
    const std::int32_t n = BuildSoltonImage();
    StyleEvents = events;
    StyleHeaders.InOrder() = headers;
    ComposerParaTable = table;
    SetMousePointer(0);
    const std::string name = StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
    ShowMessage(64, TrimBlanks(MessageTexts[152]) + " < " + TrimBlanks(name) + " >| " + MemoryInfoText(MemoryInfoWord::UsedBytes) + " " + std::to_string(n), 0,
                MessageArg(), MemoryInfoText(MemoryInfoWord::Title));
}

std::vector<std::uint8_t> BuildEmptySoltonTemplate(std::uint8_t model) {
    if (model == kSoltonMs5Model) {
        // Header, one bar of 4/4 at 120 and an empty section: the read-only model has no writer.
        std::vector<std::uint8_t> image(kMs5DataAt + 4, 0);
        image[0] = 'K';
        image[1] = 'P';
        image[2] = 'A';
        image[3] = 'T';
        for (std::size_t i = 0; i < 10; ++i) image[7 + i] = static_cast<std::uint8_t>("INIT      "[i]);
        image[kMs5TempoAt] = 120;
        image[kMs5SignatureAt] = 4;
        image[kMs5MainBarsAt] = image[kMs5IntroBarsAt] = image[kMs5EndingBarsAt] = 1;
        image[kMs5IntroOffsetAt] = image[kMs5IntroOffsetAt + 1] = 0xFF;
        image[kMs5EndingOffsetAt] = image[kMs5EndingOffsetAt + 1] = 0xFF;
        image[kMs5DataAt] = 0xF0;
        image[kMs5DataAt + 2] = 0xFF;
        image[kMs5DataAt + 3] = 0xFF;
        StoreSoltonChecksum(image);
        return image;
    }
    DestinationModel = model;
    SetSoltonPartLayout(model);
    ChordGroups = 3;
    TracksPerChord = model == kSoltonMs50Model ? 5 : 8;
    StyleHeaders.Dim(29, 3 * TracksPerChord - 1);
    for (TrackHeader& h : StyleHeaders.InOrder()) {
        InitTrackHeader(h);
        h.Sound = 0;
        h.BankSelectMsb = 0;
        h.Volume = 100;
        h.Pan = 64;
        h.Chorus = 0;
        h.Reverb = 0;
    }
    ClearStyleData();
    DestinationTimeSignature = TimeSignature{4, 3, 4};
    BarTicks = GetBarTicks(DestinationTimeSignature);
    DestinationTempo = 120;
    FillEndCrashFlag = false;
    FillEndCrashVelocity = 0;
    Sd1ExtraBlock.clear();
    const std::int16_t autoVari = AutoVari;   // the user's option; the template merges no parts
    AutoVari = 0;
    ComposerParaTable.Resize(3, kSoltonParaRows);
    const char* head = "KPAT";
    for (long i = 0; i < 4; ++i) ComposerParaTable.At(0, i) = static_cast<std::uint8_t>(head[i]);
    const std::size_t nameLength = model == kSoltonMs50Model ? 8 : 10;
    for (std::size_t i = 0; i < nameLength; ++i) ComposerParaTable.At(0, static_cast<long>(7 + i)) = static_cast<std::uint8_t>("INIT      "[i]);
    // The style kind of an MS 40/50 style: not slow.
    if (model == kSoltonMs50Model) ComposerParaTable.At(0, kMs50ReverbAt) = 0x20;
    const std::int32_t n = BuildSoltonImage();
    AutoVari = autoVari;
    return std::vector<std::uint8_t>(SaveBuffer.begin(), SaveBuffer.begin() + std::max(n, 0));
}

}  // namespace qv
