// The last step of a conversion into a Wersi style: the per-slot header bytes (the
// Pegasus2 slot records, the sustain switches, the Open Art System slot settings), the
// level of the slots that play a held or a very soft sound, the Pegasus2 chord types, and
// the shorter of two mains (and of two Pegasus2 fills) played again up to the longer one.
#include <algorithm>
#include <array>

#include "convert/convert_state.h"
#include "makers/wersi/wersi.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/part_reshape.h"
#include "state/program_state.h"
#include "state/wersi_state.h"

namespace qv {

namespace {

bool HeaderTableReady() { return ComposerParaTable.Slots() >= 1 && ComposerParaTable.Offsets() >= kWersiParaRows; }

void PutHeader(long offset, std::uint8_t value) {
    if (HeaderTableReady()) ComposerParaTable.At(0, offset) = value;
}

// The sound key of a track: bank x 128 + program; -1 when the track has no sound.
std::int32_t SoundKey(const TrackHeader& h) {
    if (h.Sound < 0 || h.BankSelectMsb < 0) return -1;
    return h.BankSelectMsb * 128 + (h.Sound & 127);
}

// The GM program a sound key plays: the program column of its list line on the Open Art
// System, the Pegasus sound's GM counterpart otherwise.
std::int32_t GmProgramOf(std::int32_t key, std::uint8_t model) {
    if (key < 0) return -1;
    if (model == kOasModel) {
        if (static_cast<std::size_t>(key) >= SoundList.size()) return -1;
        return WersiListColumn(SoundList[static_cast<std::size_t>(key)], 1);
    }
    std::int16_t shift = 0;
    std::int32_t sound = key;
    return MapWersiSoundToGm(sound, shift);
}

bool IsSustainedProgram(std::int32_t gm) {
    if (gm < 0) return false;
    const std::int32_t g = gm & 127;
    return (g >= 16 && g <= 23) || g == 44 || (g >= 48 && g <= 54) || g == 62 || g == 63 || g == 88 || g == 89 ||
           (g >= 91 && g <= 97) || (g >= 100 && g <= 103);
}

// Pegasus sounds the keyboard plays too loud or too soft at the usual level.
void SetSlotLevel(TrackHeader& h) {
    const std::int32_t n = SoundKey(h);
    if ((n >= 49 && n <= 51) || (n >= 128 && n <= 131) || (n >= 229 && n <= 234)) h.Volume = 60;
    else if (n >= 183 && n <= 199) h.Volume = 127;
}

void SlotHeaderBytes(std::uint8_t model) {
    for (std::uint8_t i = 0; i < 8; ++i) {
        const std::uint8_t s = GetWersiTrackSlot(i, model);
        if (model == kPegasus2Model) {
            const auto base = static_cast<std::uint8_t>(16 * s);
            PutHeader(72 + 4 * s, static_cast<std::uint8_t>(base + 3));
            PutHeader(104 + 4 * s, static_cast<std::uint8_t>(base + 2));
            PutHeader(105 + 4 * s, 7);
            PutHeader(136 + 4 * s, static_cast<std::uint8_t>(base + 2));
            PutHeader(137 + 4 * s, 10);
            PutHeader(168 + 4 * s, static_cast<std::uint8_t>(base + 2));
            PutHeader(169 + 4 * s, 93);
        }
        if (model != kOasModel && StyleHeaders.Contains(0, i)) SetSlotLevel(StyleHeaders(0, i));
        bool sustained = false;
        for (int p = 0; p < DestinationPartCount && !sustained; ++p)
            for (int c = 0; c < ChordGroups && !sustained; ++c) {
                const int column = TracksPerChord * c + i;
                if (StyleHeaders.Contains(p, column)) sustained = IsSustainedProgram(GmProgramOf(SoundKey(StyleHeaders(p, column)), model));
            }
        const std::uint8_t u = sustained ? 1 : 0;
        if (!HeaderTableReady()) continue;
        if (model == kPegasusModel) {
            std::uint8_t& b = ComposerParaTable.At(0, 212 + s);
            b = static_cast<std::uint8_t>((b & ~0x40) + 64 * u);
        } else if (model == kPegasus2Model) {
            PutHeader(32 + s, u);
        } else {
            if (s < 5) {
                PutHeader(72 + 4 * s, static_cast<std::uint8_t>(2 * u));
                PutHeader(92 + 4 * s, 0);
            }
            if (s < 6) {
                PutHeader(2320 + 4 * s, s < 5 ? 6 : 4);
                for (int b = 0; b < 4; ++b) PutHeader(2344 + 4 * s + b, 0);
            }
            for (int b = 0; b < 4; ++b) PutHeader(2368 + 4 * s + b, 0);
        }
    }
}

std::int32_t BarsOfPart(int part) { return StyleHeaders.Contains(part, 0) ? StyleHeaders(part, 0).LengthBars : 0; }

// Plays the shorter of two parts again up to the longer one's length; every track of the
// shorter part, empty ones too, takes the new length. The shorter part, or -1 when the two
// are of one length or one of them is silent.
int RepeatShorterPart(int first, int second) {
    if (first < 0 || second < 0 || first >= DestinationPartCount || second >= DestinationPartCount) return -1;
    if (!StylePartHasData(static_cast<std::uint8_t>(first)) || !StylePartHasData(static_cast<std::uint8_t>(second))) return -1;
    const std::int32_t a = BarsOfPart(first);
    const std::int32_t b = BarsOfPart(second);
    if (a == b || a <= 0 || b <= 0) return -1;
    const int shorter = a <= b ? first : second;
    const std::int32_t from = std::min(a, b);
    const std::int32_t to = std::min<std::int32_t>(std::max(a, b), 255);
    RepeatPartToLength(static_cast<std::uint8_t>(shorter), static_cast<std::uint8_t>(from), static_cast<std::uint8_t>(to));
    for (int column = 0; column < StyleHeaders.SlotCount(); ++column) {
        if (!StyleHeaders.Contains(shorter, column)) continue;
        StyleHeaders(shorter, column).LengthBars = static_cast<std::int16_t>(to);
        StyleHeaders(shorter, column).LengthTicks = to * BarTicks;
    }
    return shorter;
}

// The Open Art System file keeps one sound per track slot, and no program change: every
// track plays its slot's sound as the file gives it back (the code the save writes for it,
// read again). A program change a track starts with (of tick 0, before its first note) says
// that sound too, as the sound's key in the list; a later one, which the file cannot hold, is
// left out.
void GiveOasTracksTheirSlotSound() {
    std::array<std::int32_t, 8> kept{};
    for (std::uint8_t t = 0; t < 8; ++t) {
        const TrackHeader slot = WersiSlotHeader(t);
        const std::int32_t index = slot.BankSelectMsb < 0 || slot.Sound < 0 ? 0 : (slot.Sound & 127) + 128 * slot.BankSelectMsb;
        kept[t] = MapOasSoundCodeToIndex(MapOasSoundIndexToCode(index, t, OasMode) & 4095, t, OasMode);
    }
    EventList events;
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int g = 0; g < ChordGroups; ++g)
            for (int t = 0; t < TracksPerChord && t < 8; ++t) {
                const int column = TracksPerChord * g + t;
                if (!StyleHeaders.Contains(p, column)) continue;
                TrackHeader& h = StyleHeaders(p, column);
                const std::int32_t index = kept[static_cast<std::size_t>(t)];
                h.Sound = static_cast<std::int16_t>(index & 127);
                h.BankSelectMsb = static_cast<std::int16_t>(index / 128);
                if (h.FirstEvent < 0 || h.EventCount < 2) continue;
                const std::string line =
                    static_cast<std::size_t>(index) < SoundList.size() ? SoundList[static_cast<std::size_t>(index)] : std::string();
                events.clear();
                bool left = false;
                bool noted = false;
                for (std::int32_t i = 0; i < h.EventCount; ++i) {
                    MidiEvent e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                    if ((e.Status & 0xF0) == 0x90) noted = true;
                    if ((e.Status & 0xF0) == 0xC0) {
                        if (noted || e.Time > 0) {
                            left = true;
                            continue;
                        }
                        e.Data1 = static_cast<std::uint8_t>(std::max(WersiListColumn(line, 1), 0) & 127);
                        e.Data2 = static_cast<std::uint8_t>(std::max(WersiListColumn(line, 5), 0) & 127);
                        e.LengthLow = static_cast<std::int16_t>(std::max(WersiListColumn(line, 9), 0) & 127);
                        StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)] = e;
                    }
                    events.push_back(e);
                }
                if (left)
                    PutStyleTrack(events, static_cast<std::int32_t>(events.size()), static_cast<std::uint8_t>(p),
                                  static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(t));
            }
}

}  // namespace

void FinishWersiConversion(std::uint8_t model) {
    if (!IsWersiModel(model)) return;
    for (int p = 0; p <= StyleHeaders.LastPart(); ++p) CarryPegasusLevelsThroughItsCurve(static_cast<std::uint8_t>(p));
    SlotHeaderBytes(model);
    if (model == kPegasus2Model) {
        FillWersiChordPatterns();
        FillLengthsDiffer = false;
        ShortFillTicks = 0;
        ShortFillPart = 0;
        const std::int32_t a = BarsOfPart(FillParts[1]);
        const std::int32_t b = BarsOfPart(FillParts[2]);
        const int shorter = RepeatShorterPart(FillParts[1], FillParts[2]);
        if (shorter >= 0) {
            // The file marks where the shorter fill ends within the longer length.
            FillLengthsDiffer = true;
            ShortFillPart = static_cast<std::uint8_t>(shorter);
            ShortFillTicks = std::min(a, b) * BarTicks;
        }
    }
    if (model == kPegasusModel || model == kPegasus2Model) RepeatShorterPart(MainParts[1], MainParts[2]);
}

void SettleWersiConversion(std::uint8_t model) {
    if (!IsWersiModel(model) || model != DestinationModel) return;
    if (model == kOasModel) GiveOasTracksTheirSlotSound();
    InsertWersiTrackSettings();
}

}  // namespace qv
