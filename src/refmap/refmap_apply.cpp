/*
 * Pulls the levels of the style in memory towards those of a reference map. ApplyReferenceMap sets
 * the style aside, lets the measurement rewrite the shared buffer, copies the measured form out
 * and restores the style before a TrackAdjuster changes it. Melodic tracks are changed in place; a
 * drum track is changed in its measured copy, and CarryDrumTrackBack then brings the values home.
 * Both pair a style record with a map record, derive stretch factors from the two and map each
 * value with them. Averaged records are built by ResetRefElement, then AddRefElement per source,
 * then ComputeRefAverages, in that order.
 */
#include "refmap/refmap_apply.h"

#include <algorithm>
#include <optional>

#include "common/rounding.h"
#include "common/status_line.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/buffers.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "refmap/refmap_build.h"
#include "state/program_state.h"

namespace qv {

namespace {

constexpr std::uint8_t kNoteOn = 9;
constexpr std::uint8_t kControlChange = 11;
constexpr std::uint8_t kProgramChange = 12;

// The kind a level controller feeds; none for other controllers.
std::optional<std::size_t> ControllerKind(std::uint8_t controller) {
    switch (controller) {
    case 7: return RefValueKind::Volume;
    case 11: return RefValueKind::Expression;
    case 91: return RefValueKind::Reverb;
    case 93: return RefValueKind::Chorus;
    default: return std::nullopt;
    }
}

// Clamps before the cast, because converting a double outside the range of a byte is undefined.
// The cast drops any fraction, so callers round first.
std::uint8_t ToByte(double v, int low, int high) { return static_cast<std::uint8_t>(std::clamp(v, double(low), double(high))); }

// Limits to the reference's range: the maximum test comes second, on the unlimited value.
double LimitToRange(double v, const RefMapElement& r, std::size_t k) {
    double limited = v;
    if (v < r.MinValue[k]) limited = r.MinValue[k];
    if (v > r.MaxValue[k]) limited = r.MaxValue[k];
    return limited;
}

bool HasData(const RefMapElement& x, std::size_t k) { return x.EventCount[k] > 0; }

// Searches only the first n records, so n must not exceed the table's size. The pointer leads into
// the table itself and is good only while the table is left alone; null means no record has the
// key.
const RefMapElement* FirstWithKey(const std::vector<RefMapElement>& table, std::size_t n, std::int32_t key) {
    for (std::size_t i = 0; i < n; ++i)
        if (table[i].SoundKey == key) return &table[i];
    return nullptr;
}

// The map's record for a melodic sound: the sound itself, the same program in bank 0, the
// average of its family of eight programs, or the average of every melodic sound.
std::optional<RefMapElement> MelodicReference(const std::vector<RefMapElement>& map, std::size_t n, std::int32_t key) {
    if (const RefMapElement* m = FirstWithKey(map, n, key)) return *m;
    // Drops the bank and keeps the program. For bank 8, program 25 the key is 8 * 256 + 25 = 2073,
    // and the mask leaves 25, the same program in bank 0.
    key &= 0x7F;
    if (const RefMapElement* m = FirstWithKey(map, n, key)) return *m;
    // The first pass averages the family, the second the whole map. Program 25 belongs to family
    // 25 / 8 = 3, programs 24 to 31, and records of every bank count, since the shift and mask
    // ignore the bank bits.
    for (bool wholeMap : {false, true}) {
        RefMapElement r;
        ResetRefElement(r);
        bool added = false;
        for (std::size_t i = 0; i < n; ++i) {
            const RefMapElement& x = map[i];
            // Records with keys from kRefKitKeyBase up are no melodic sounds and would distort the
            // average.
            if (x.SoundKey >= kRefKitKeyBase) continue;
            if (!wholeMap && ((x.SoundKey >> 3) & 15) != key / 8) continue;
            AddRefElement(r, x);
            added = true;
        }
        if (added) ComputeRefAverages(r);
        // An average without volume or expression data is not accepted, even when it has
        // velocities: the family then gives way to the whole map, and the whole map to no
        // reference.
        if (added && (HasData(r, RefValueKind::Volume) || HasData(r, RefValueKind::Expression))) return r;
    }
    return std::nullopt;
}

// Moves the header levels (expression, volume, reverb, chorus); unset (-1) and 0 stay.
void AdjustHeader(TrackHeader& h, const RefMapElement& e, const RefMapElement& r, const ExpandFactors& f) {
    const std::pair<std::size_t, std::int16_t*> fields[] = {
        {RefValueKind::Expression, &h.Expression}, {RefValueKind::Volume, &h.Volume}, {RefValueKind::Reverb, &h.Reverb}, {RefValueKind::Chorus, &h.Chorus}};
    for (const auto& [k, value] : fields) {
        // Both sides need data of the kind, as the mapping works from both averages. Header levels
        // are held to 0 to 127 only, not to the reference's own range as velocities are.
        if (*value <= 0 || !HasData(r, k) || !HasData(e, k)) continue;
        *value = ToByte(MapRefValue(*value, e, r, f, k), 0, 127);
    }
}

// A level controller; controllers are no part of the statistics, so a kind the style or the
// map has no data of leaves them alone.
void AdjustController(MidiEvent& ev, const RefMapElement& e, const RefMapElement& r, const ExpandFactors& f) {
    const auto k = ControllerKind(ev.Data1);
    if (!k || !HasData(r, *k) || !HasData(e, *k)) return;
    ev.Data2 = ToByte(MapRefValue(ev.Data2, e, r, f, *k), 0, 127);
}

// A velocity without reference or style data has nothing to be mapped onto: it stays.
void AdjustMelodicVelocity(MidiEvent& ev, const RefMapElement& e, const RefMapElement& r, const ExpandFactors& f) {
    if (!HasData(r, RefValueKind::Velocity) || !HasData(e, RefValueKind::Velocity)) return;
    // The lower limit is 1 because MIDI reads a note-on with velocity 0 as a note-off, which would
    // silence the note.
    ev.Data2 = ToByte(LimitToRange(MapRefValue(ev.Data2, e, r, f, RefValueKind::Velocity), r, RefValueKind::Velocity), 1, 127);
}

// The records chosen for one drum note, kept so that the search runs once per note and kit.
// styleIndex points into the style table, -1 meaning not chosen yet; reference is a copy because
// it may be an average that stands in no table.
struct DrumNoteChoice {
    int styleIndex = -1;
    RefMapElement reference;
};

// Adjusts single tracks with the style's records and the map's. It keeps references to both
// tables, so they must outlive it and stay unchanged, and it looks at no more than the given
// counts of records.
class TrackAdjuster {
public:
    TrackAdjuster(const std::vector<RefMapElement>& style, std::size_t styleCount, const std::vector<RefMapElement>& map,
                  std::size_t mapCount, bool headersOnly)
        : style_(style), styleCount_(styleCount), map_(map), mapCount_(mapCount), headersOnly_(headersOnly) {}

    // Melodic track: the sound of each program change of the measured track (analysis)
    // adjusts the next stretch of the track as it is (events), up to its next program change.
    void Melodic(const EventList& analysis, std::size_t aFirst, std::size_t aEnd, EventList& events, std::size_t first,
                 std::size_t count, TrackHeader& header) const {
        // Only the first program change may move the header levels. The flag is set before the
        // lookups, so a first sound without a record leaves the header as it is and no later sound
        // takes its place.
        bool headerDone = false;
        // The position in the track as it is. It is kept across program changes, so each stretch
        // goes on where the one before ended.
        std::size_t w = 0;
        for (std::size_t j = aFirst; j < aEnd; ++j) {
            const MidiEvent& pc = analysis[j];
            if (GetEventType(pc.Status) != kProgramChange) continue;
            const bool firstProgram = !headerDone;
            headerDone = true;
            const std::int32_t key = pc.Data2 * 256 + pc.Data1;
            const RefMapElement* e = FirstWithKey(style_, styleCount_, key);
            if (e == nullptr) continue;
            const std::optional<RefMapElement> r = MelodicReference(map_, mapCount_, key);
            if (!r) continue;
            const ExpandFactors f = GetExpandFactors(*e, *r);
            if (firstProgram) AdjustHeader(header, *e, *r, f);
            if (headersOnly_) continue;
            while (w < count) {
                MidiEvent& ev = events[first + w];
                // Steps on before the event is tested, so the program change that ends a stretch
                // is used up and the next stretch begins behind it.
                ++w;
                const std::uint8_t type = GetEventType(ev.Status);
                if (IsEndMarker(ev)) continue;
                if (type == kNoteOn) AdjustMelodicVelocity(ev, *e, *r, f);
                else if (type == kControlChange) AdjustController(ev, *e, *r, f);
                else if (type == kProgramChange) break;
            }
        }
    }

    // Drum track: adjusted in its measured form (track), where note numbers are GS ones.
    void Drums(EventList& track, TrackHeader& header) const {
        bool headerDone = false;
        std::array<DrumNoteChoice, 128> notes;
        std::size_t j = 0;
        while (j < track.size()) {
            const MidiEvent& pc = track[j];
            if (GetEventType(pc.Status) != kProgramChange || IsEndMarker(pc)) {
                ++j;
                continue;
            }
            const std::int32_t kitKey = kRefKitKeyBase + (pc.Data1 & 0x7F);
            const bool firstProgram = !headerDone;
            headerDone = true;
            const RefMapElement* e = FirstWithKey(style_, styleCount_, kitKey);
            const RefMapElement* found = FirstWithKey(map_, mapCount_, kitKey);
            // A kit missing from the map is measured against the map's kit 0; without that one
            // too, the stretch stays as it is.
            if (found == nullptr) found = FirstWithKey(map_, mapCount_, kRefKitKeyBase);
            if (e == nullptr || found == nullptr) {
                ++j;
                continue;
            }
            const RefMapElement r = *found;
            const ExpandFactors f = GetExpandFactors(*e, r);
            if (firstProgram) AdjustHeader(header, *e, r, f);
            // The choices depend on the kit, so those made for the kit before must not be used
            // again.
            for (DrumNoteChoice& n : notes) n.styleIndex = -1;
            std::size_t w = j + 1;
            if (headersOnly_) {
                ++j;
                continue;
            }
            while (w < track.size()) {
                MidiEvent& ev = track[w];
                const std::uint8_t type = GetEventType(ev.Status);
                if (type == kProgramChange && !IsEndMarker(ev)) break;
                if (type == kNoteOn && !IsEndMarker(ev)) AdjustDrumVelocity(ev, kitKey, *e, r, notes);
                else if (type == kControlChange) AdjustController(ev, *e, r, f);
                ++w;
            }
            // Stops on the next program change, not behind it, so that the outer loop takes it up
            // as the next kit.
            j = w;
        }
    }

private:
    void AdjustDrumVelocity(MidiEvent& ev, std::int32_t kitKey, const RefMapElement& kitElement,
                            const RefMapElement& kitReference, std::array<DrumNoteChoice, 128>& notes) const {
        const int note = ev.Data1 & 0x7F;
        DrumNoteChoice& choice = notes[static_cast<std::size_t>(note)];
        // The choice is made at the first use of the note in this stretch. Afterwards styleIndex
        // is a valid index, as Choose falls back on the kit's own record.
        if (choice.styleIndex == -1) Choose(note, kitKey, kitElement, kitReference, choice);
        const RefMapElement& en = style_[static_cast<std::size_t>(choice.styleIndex)];
        const RefMapElement& rn = choice.reference;
        if (!HasData(rn, RefValueKind::Velocity) || !HasData(en, RefValueKind::Velocity)) return;
        const ExpandFactors f = GetExpandFactors(en, rn);
        const int v = std::max<int>(ev.Data2, en.MinValue[RefValueKind::Velocity]);
        const float avg = en.Average[RefValueKind::Velocity];
        // The side is chosen by the rounded average, unlike in MapRefValue. With a style average
        // of 80.4, velocity 80 is not below 80 and takes the up factor: with factor 1.5 and a map
        // average of 90 that gives -0.4 * 1.5 + 90 = 89.4, rounded to 89.
        const float mapped = v < RoundHalfEven(avg) ? rn.Average[RefValueKind::Velocity] - (avg - static_cast<float>(v)) * f.down[RefValueKind::Velocity]
                                                    : (static_cast<float>(v) - avg) * f.up[RefValueKind::Velocity] + rn.Average[RefValueKind::Velocity];
        ev.Data2 = ToByte(LimitToRange(RoundHalfEven(mapped), rn, RefValueKind::Velocity), 1, 127);
    }

    void Choose(int note, std::int32_t kitKey, const RefMapElement& kitElement, const RefMapElement& kitReference,
                DrumNoteChoice& choice) const {
        const int group = GetDrumGroup(note);
        // The key of one note in one kit: the kit number sits above the low eight bits, the note
        // within them. Kit 8, note 38 gives the base plus 8 * 256 + 38 = 2086.
        auto noteKey = [note](std::int32_t kit) { return kRefDrumKeyBase + (kit & 0x7F) * 256 + note; };
        bool exact = false;
        for (std::size_t i = 0; i < styleCount_ && choice.styleIndex < 0; ++i)
            if (style_[i].SoundKey == noteKey(kitKey)) {
                choice.styleIndex = static_cast<int>(i);
                exact = true;
            }
        for (std::size_t i = 0; i < styleCount_ && choice.styleIndex < 0; ++i)
            if (style_[i].SoundKey == noteKey(kitKey) || GetDrumGroup(style_[i].SoundKey & 0x7F) == group)
                choice.styleIndex = static_cast<int>(i);
        // The pointer difference gives an index only because kitElement is itself an element of
        // style_; passing a copy would break this.
        if (choice.styleIndex < 0) choice.styleIndex = static_cast<int>(&kitElement - style_.data());

        // Finds the map's record of the note in the given kit, or else averages that kit's notes
        // of the same drum group. The result is empty when the kit has neither.
        auto lookUp = [&](std::int32_t kit) -> std::optional<RefMapElement> {
            if (const RefMapElement* m = FirstWithKey(map_, mapCount_, noteKey(kit))) return *m;
            RefMapElement r;
            ResetRefElement(r);
            bool added = false;
            for (std::size_t i = 0; i < mapCount_; ++i) {
                const RefMapElement& x = map_[i];
                // The mask removes the note number, so every note of the kit passes here and the
                // group test below narrows them down.
                if ((x.SoundKey & 0x1FF00) != kRefDrumKeyBase + (kit & 0x7F) * 256) continue;
                if (GetDrumGroup(x.SoundKey & 0x7F) != group) continue;
                AddRefElement(r, x);
                added = true;
            }
            if (!added) return std::nullopt;
            ComputeRefAverages(r);
            return r;
        };
        std::optional<RefMapElement> r = lookUp(kitKey);
        // Kit 0 of the map is tried only when the style has a record of this very note in this
        // kit. Otherwise the whole kit's reference serves.
        if (!r && exact) r = lookUp(kRefKitKeyBase);
        choice.reference = r ? *r : kitReference;
    }

    const std::vector<RefMapElement>& style_;
    std::size_t styleCount_;
    const std::vector<RefMapElement>& map_;
    std::size_t mapCount_;
    bool headersOnly_;
};

// Carries the adjusted values of a measured drum track back into the track as it was.
// When the measurement kept the events one for one (the usual case), only velocities and
// level controllers are taken over, so note numbers, both length words and program changes
// stay exactly as they were. Otherwise the measured track is taken, with its kept-aside
// note numbers and, where their number still matches, its original program changes.
void CarryDrumTrackBack(const EventList& measured, int part, int slot) {
    const TrackHeader& h = StyleHeaders(part, slot);
    const std::size_t first = static_cast<std::size_t>(h.FirstEvent);
    const std::size_t count = static_cast<std::size_t>(std::max(0, h.EventCount));
    // The measured form has one event more in front, so event i of the track pairs with measured
    // event i + 1.
    if (measured.size() == count + 1) {
        for (std::size_t i = 0; i < count; ++i) {
            MidiEvent& o = StyleEvents[first + i];
            const MidiEvent& a = measured[i + 1];
            const std::uint8_t type = GetEventType(o.Status);
            if (type != GetEventType(a.Status) || IsEndMarker(o)) continue;
            // A controller's value is taken only where the controller number agrees; otherwise the
            // value would belong to another controller.
            if (type == kNoteOn || (type == kControlChange && o.Data1 == a.Data1)) o.Data2 = a.Data2;
        }
        return;
    }
    // The original program changes must be collected now, because PutStyleTrack below replaces the
    // track they are read from.
    std::vector<MidiEvent> programs;
    for (std::size_t i = 0; i < count; ++i)
        if (GetEventType(StyleEvents[first + i].Status) == kProgramChange && !IsEndMarker(StyleEvents[first + i]))
            programs.push_back(StyleEvents[first + i]);
    // Leaves out the extra front event. The measured track must not be empty; the caller passes
    // only tracks with at least one event.
    EventList list(measured.begin() + 1, measured.end());
    std::size_t measuredPrograms = 0;
    for (const MidiEvent& e : list)
        if (GetEventType(e.Status) == kProgramChange && !IsEndMarker(e)) ++measuredPrograms;
    std::size_t nextProgram = 0;
    for (MidiEvent& e : list) {
        const std::uint8_t type = GetEventType(e.Status);
        if (IsEndMarker(e)) continue;
        // ApplyReferenceMap marked the note before the measurement: note 38 was kept as 0x80 | 38
        // = 0xA6, and the low seven bits give 38 back. The mark is then cleared so that it does
        // not stay in the style.
        if (type == kNoteOn && (e.Spare & 0x80) != 0) {
            e.Data1 = e.Spare & 0x7F;
            e.Spare = 0;
        } else if (type == kProgramChange && measuredPrograms == programs.size()) {
            // Programs are matched by order alone, hence the test for equal numbers. The whole
            // event is put back, its timing included.
            e = programs[nextProgram++];
        }
    }
    if (TracksPerChord == 0) return;
    // Splits the slot into chord group and track: with 5 tracks per chord, slot 7 is group 1,
    // track 2. The test above guards this division against zero.
    PutStyleTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(part),
                  static_cast<std::uint8_t>(slot / TracksPerChord), static_cast<std::uint8_t>(slot % TracksPerChord));
}

}  // namespace

void ResetRefElement(RefMapElement& x) {
    x.Number = 0;
    // The range starts inside out, so the first record added sets both ends: a value of 60 gives
    // min(127, 60) and max(0, 60).
    x.MinValue.fill(127);
    x.MaxValue.fill(0);
    x.EventCount.fill(0);
    x.ValueSum.fill(0);
    x.Average.fill(0.0f);
}

// Leaves Average alone, so ComputeRefAverages must run after the last record is added. Since sums
// and counts are added, a sound with many events weighs more than one with few.
void AddRefElement(RefMapElement& t, const RefMapElement& x) {
    for (std::size_t k = 0; k < kRefValueKinds; ++k) {
        if (x.EventCount[k] <= 0) continue;
        // Adds in 64 bits and then limits to 32, so a very large map saturates instead of
        // overflowing.
        const std::int64_t count = static_cast<std::int64_t>(t.EventCount[k]) + x.EventCount[k];
        const std::int64_t sum = static_cast<std::int64_t>(t.ValueSum[k]) + x.ValueSum[k];
        t.EventCount[k] = static_cast<std::int32_t>(std::min<std::int64_t>(count, 0x7FFFFFFF));
        t.ValueSum[k] = static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, -0x7FFFFFFF - 1, 0x7FFFFFFF));
        t.MinValue[k] = std::min(t.MinValue[k], x.MinValue[k]);
        t.MaxValue[k] = std::max(t.MaxValue[k], x.MaxValue[k]);
    }
}

// A kind without events keeps the average it had, which avoids a division by zero.
void ComputeRefAverages(RefMapElement& x) {
    for (std::size_t k = 0; k < kRefValueKinds; ++k)
        if (x.EventCount[k] > 0) x.Average[k] = static_cast<float>(static_cast<double>(x.ValueSum[k]) / x.EventCount[k]);
}

int GetDrumGroup(int note) {
    switch (note) {
    case 31: case 32: case 33: case 34: case 37: case 39: return 1;
    case 35: case 36: case 86: case 88: return 2;
    case 38: case 40: return 3;
    case 41: case 43: case 45: case 47: case 48: case 50: case 65: case 66: return 4;
    case 42: case 44: case 46: return 5;
    case 49: case 51: case 52: case 53: case 54: case 55: case 57: case 59: return 6;
    case 56: case 67: case 68: case 75: case 76: case 77: case 85: return 7;
    case 58: case 71: case 72: case 73: case 74: case 78: case 79: return 8;
    case 60: case 61: case 62: case 63: case 64: return 9;
    case 69: case 70: case 82: return 10;
    case 80: case 81: case 83: case 84: return 11;
    // Notes not listed share group 0, and comparisons by group treat them as belonging together.
    default: return 0;
    }
}

float MaxExpandFactorOf(std::size_t kind) {
    // Translates the order of the kinds into that of MaxExpandFactors, which differ: kind 1 reads
    // entry 2, and kind 2 entry 1.
    static constexpr std::array<std::size_t, kRefValueKinds> kEntry = {0, 2, 1, 4, 3};   // by RefValueKind
    return MaxExpandFactors[kEntry[kind]];
}

ExpandFactors GetExpandFactors(const RefMapElement& e, const RefMapElement& r) {
    ExpandFactors f;
    for (std::size_t k = 0; k < kRefValueKinds; ++k) {
        if (e.EventCount[k] >= 1 && r.EventCount[k] >= 1) {
            const float eMax = e.MaxValue[k], eMin = e.MinValue[k], eAvg = e.Average[k];
            const float rMax = r.MaxValue[k], rMin = r.MinValue[k], rAvg = r.Average[k];
            // With style average 80 and maximum 100 against map average 90 and maximum 120, the up
            // factor is 30 / 20 = 1.5 before the cap. Where the extreme equals the average the
            // division would be by zero, so the factor stays 1.
            if (eMax != eAvg) f.up[k] = (rMax - rAvg) / (eMax - eAvg);
            if (eMin != eAvg) f.down[k] = (rAvg - rMin) / (eAvg - eMin);
        }
        f.up[k] = std::min(f.up[k], MaxExpandFactorOf(k));
        f.down[k] = std::min(f.down[k], MaxExpandFactorOf(k));
    }
    return f;
}

double MapRefValue(int value, const RefMapElement& e, const RefMapElement& r, const ExpandFactors& f, std::size_t k) {
    // With a style minimum of 60, average 80 and a map average of 90, factors 1.5 up and 1 down
    // take 90 to 10 * 1.5 + 90 = 105. A value of 50 is first raised to 60 and becomes 90 - 20 =
    // 70.
    const float x = static_cast<float>(std::max<int>(value, e.MinValue[k]));
    const float avg = e.Average[k];
    const float mapped = x > avg ? (x - avg) * f.up[k] + r.Average[k] : r.Average[k] - (avg - x) * f.down[k];
    return RoundHalfEven(mapped);
}

namespace {

// A KN composer keeps one record per track for all three chord groups, and a load gives each
// track what its record holds. The volume the map gave a track of 1-4 goes into its record;
// then every track of the parts the map treated plays what its record keeps, as the saved set
// loads back: the digital effect stays on or off, the drum track takes track 1's volume.
void KeepKnLevelsInRecords(int parts) {
    // The loops below use tracks 0 to 4, so at least five tracks per chord are needed.
    if (!IsKnDestination(DestinationModel) || TracksPerChord < 5) return;
    for (int p = 0; p < parts; ++p) {
        if (!ComposerParaTable.Contains(p, kKnComposerRows - 1)) continue;
        for (int t = 1; t < 5; ++t) {
            if (!StyleHeaders.Contains(p, t) || StyleHeaders(p, t).EventCount < 2) continue;
            // Slots 1 to 4 belong to the first chord group, so its volumes decide for all groups.
            // An unset volume, -1, is not written to the record.
            const std::int16_t volume = StyleHeaders(p, t).Volume;
            if (volume >= 0 && volume <= 127) ComposerParaTable.At(p, KnSoundRow(t) + 4) = static_cast<std::uint8_t>(volume);
        }
        // Runs after all volumes of the part are stored, since each header is set from the record.
        for (int g = 0; g < std::min<int>(ChordGroups, 3); ++g)
            for (int t = 0; t < 5; ++t) SetKnTrackHeaderFromRecord(p, g, t);
    }
}

}  // namespace

void ApplyReferenceMap(const std::string& mode) {
    const std::size_t mapCount =
        std::min(RefMapElements.size(), static_cast<std::size_t>(std::max(0, ReferenceMapWindow.mElementCounter)));
    if (ReferenceMapWindow.mCurrentMapName.empty() || mapCount == 0 || TracksPerChord == 0) return;
    const int span = RefPartSpan();
    // Limits only which parts are written. The measurement still covers the whole span, so the
    // style's averages come from all its parts.
    const int range = mode == "From Conversion" ? std::min<int>(DestinationPartCount, span) : span;
    const bool headersOnly = mode == "From Dest";
    const int slots = std::min<int>(ChordGroups * TracksPerChord, StyleHeaders.SlotCount());

    // The measurement turns the style into its GS form in the buffer; the style as it is
    // comes back afterwards, and only the adjusted values are written into it.
    // Only the used events are kept: the array itself is far longer than a style.
    const std::size_t used = static_cast<std::size_t>(std::clamp<std::int64_t>(GetStyleEventEnd(), 0, static_cast<std::int64_t>(StyleEvents.size())));
    // Taken before the notes are marked below, so that restoring it also removes the marks.
    const EventList keptEvents(StyleEvents.begin(), StyleEvents.begin() + static_cast<std::ptrdiff_t>(used));
    HeaderTable keptHeaders = StyleHeaders;
    for (int p = 0; p < span; ++p) {
        for (int t = 0; t < slots; ++t) {
            if (!IsRefDrumTrack(p, t)) continue;
            const TrackHeader& h = StyleHeaders(p, t);
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                MidiEvent& e = StyleEvents[static_cast<std::size_t>(h.FirstEvent + i)];
                // Keeps the original note number in the spare byte while the measurement changes
                // the notes to GS ones; the high bit tells a kept note 0 from an unused byte.
                if (GetEventType(e.Status) == kNoteOn && !IsEndMarker(e)) e.Spare = static_cast<std::uint8_t>(0x80 | e.Data1);
            }
        }
    }
    ReferenceMapWindow.mRefCounter = 0;
    RefEvents.clear();
    GetRefEvents();
    std::vector<RefMapElement> style;
    const std::int32_t n = AnalyzeStyleData(style, ReferenceMapWindow.mRefCounter);
    ShowStatus(-1);
    const std::size_t measuredEnd = static_cast<std::size_t>(std::clamp<std::int64_t>(GetStyleEventEnd(), 0, static_cast<std::int64_t>(StyleEvents.size())));
    const EventList measured(StyleEvents.begin(), StyleEvents.begin() + static_cast<std::ptrdiff_t>(measuredEnd));
    const HeaderTable measuredHeaders = std::move(StyleHeaders);
    std::copy(keptEvents.begin(), keptEvents.end(), StyleEvents.begin());
    // The measured form can be longer than the style; what it wrote beyond the style's end is
    // cleared.
    if (measuredEnd > used) std::fill(StyleEvents.begin() + static_cast<std::ptrdiff_t>(used), StyleEvents.begin() + static_cast<std::ptrdiff_t>(measuredEnd), MidiEvent{});
    StyleHeaders = std::move(keptHeaders);
    // Tested only after the style is restored, so that a measurement without results still leaves
    // the style as it was.
    if (n <= 0) return;

    const TrackAdjuster adjust(style, static_cast<std::size_t>(n), RefMapElements, mapCount, headersOnly);
    for (int p = 0; p < range; ++p) {
        for (int t = 0; t < slots; ++t) {
            const TrackHeader& m = measuredHeaders(p, t);
            if (m.EventCount < 2) continue;
            const std::size_t mFirst = static_cast<std::size_t>(m.FirstEvent);
            const std::size_t mEnd = std::min(measured.size(), mFirst + static_cast<std::size_t>(m.EventCount));
            if (mFirst >= mEnd) continue;
            TrackHeader& h = StyleHeaders(p, t);
            if (IsRefDrumTrack(p, t)) {
                // Drums changes the events it is given, so it works on a copy of the track.
                EventList track(measured.begin() + static_cast<std::ptrdiff_t>(mFirst),
                                measured.begin() + static_cast<std::ptrdiff_t>(mEnd));
                adjust.Drums(track, h);
                CarryDrumTrackBack(track, p, t);
            } else {
                // Reads the programs at the measured positions but writes at those of the restored
                // header; the two layouts need not agree.
                adjust.Melodic(measured, mFirst, mEnd, StyleEvents, static_cast<std::size_t>(h.FirstEvent),
                               static_cast<std::size_t>(std::max(0, h.EventCount)), h);
            }
        }
    }
    // Comes last because the records take over the header volumes just adjusted.
    KeepKnLevelsInRecords(range);
}

}  // namespace qv
