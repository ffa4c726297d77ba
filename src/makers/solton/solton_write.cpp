// The section writers of the pattern data: every part-track of the style buffer, merged in
// time order per section, turned into event records; one record stands for the same event
// in several parts and chord variants when the reader gives each of them back unchanged.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "common/error_log.h"
#include "common/file_io.h"
#include "convert/convert_state.h"
#include "makers/solton/solton.h"
#include "makers/solton/solton_tables.h"
#include "model/bar_ticks.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

namespace {

struct Section {
    std::uint8_t firstPart;
    std::uint8_t parts;
    std::int32_t base;
    int bitOffset;
};

std::vector<Section> SectionsOf(std::uint8_t model) {
    if (model == kSoltonMs50Model)
        return {{0, 4, 0xA000, 0}, {6, 3, 0x9200, 0}, {4, 1, 0x9400, 0}, {5, 1, 0x9400, 3}, {9, 1, 0x9800, 0}, {10, 1, 0x9800, 3}};
    const std::uint8_t e = model == kKetronSd1Model ? 12 : 11;
    std::vector<Section> s = {{0, 4, 0x9000, 0},
                              {7, 4, 0xA000, 0},
                              {4, 1, 0xB000, 0},
                              {5, 1, 0xB000, 3},
                              {6, 1, 0xB000, 6},
                              {e, 1, 0xC000, 0},
                              {static_cast<std::uint8_t>(e + 1), 1, 0xC000, 3},
                              {static_cast<std::uint8_t>(e + 2), 1, 0xC000, 6}};
    if (model == kKetronSd1Model) s.push_back({11, 1, 0xA000, 6});
    return s;
}

struct Record {
    std::int32_t key = 0;   // group word, + 0x10000 for a note
    std::array<std::uint8_t, 4> bytes{};
    std::uint8_t size = 2;
};

class SectionWriter {
public:
    explicit SectionWriter(std::uint8_t model)
        : model_(model), ketron_(IsKetronModel(model)), T_(ketron_ ? 8 : 5), S_(3 * T_) {
        barTicks_ = std::max<std::int32_t>(GetBarTicks(DestinationTimeSignature), 1);
    }

    // Returns the file length, 0 when the style cannot be written.
    std::int32_t Run() {
        SoltonEventsLeftOut = 0;
        SoltonSectionTooBig = {};
        CleanUp();
        InsertFillResets();
        marks_.assign(StyleEvents.size(), 0);
        std::size_t pos = 0;
        if (ketron_) {
            const std::size_t mark = model_ == kKetronSd1Model ? 325 : model_ == kKetronXd9Model ? 293 : 261;
            Put(mark, 0);
            Put(mark + 1, 0);
            pos = mark + 2;
            if (model_ == kKetronSd1Model && Sd1BlockConversion == ConversionsStarted)
                for (std::uint8_t b : Sd1ExtraBlock) Put(pos++, b);
        } else {
            Put(kMs50DataMarkAt, 0xFF);
            Put(kMs50DataMarkAt + 1, 0xFF);
            pos = kMs50DataAt;
        }
        const std::vector<Section> sections = SectionsOf(model_);
        for (std::size_t k = 0; k < sections.size(); ++k) {
            const std::size_t start = pos;
            if (!WriteSection(sections[k], pos)) return 0;
            const std::size_t length = pos - start;
            if (length > kSoltonMaxSectionBytes) {
                LogError("Pattern save " + CurrentFileName + ": section " + std::to_string(k) + " of " +
                         std::to_string(length) + " bytes does not fit its 16-bit directory entry");
                SoltonSectionTooBig = {sections[k].firstPart, sections[k].parts, length};
                return 0;
            }
            if (!ketron_) {
                Put(kMs50DirectoryAt + 2 * k, static_cast<std::uint8_t>(length >> 8));
                Put(kMs50DirectoryAt + 2 * k + 1, static_cast<std::uint8_t>(length & 0xFF));
            } else if (k < 8) {
                Put(kKetronDirectoryAt + 5 * k + 3, static_cast<std::uint8_t>(length >> 8));
                Put(kKetronDirectoryAt + 5 * k + 4, static_cast<std::uint8_t>(length & 0xFF));
            }
        }
        SoltonEventsLeftOut = dropped_;
        if (dropped_ > 0)
            LogError("Pattern save " + CurrentFileName + ": " + std::to_string(dropped_) +
                     " events the pattern coding cannot hold were left out");
        return static_cast<std::int32_t>(pos);
    }

private:
    void Put(std::size_t at, std::uint8_t value) {
        if (SaveBuffer.size() <= at) SaveBuffer.resize(std::max(at + 1, SaveBuffer.size() * 2), 0);
        SaveBuffer[at] = value;
    }

    bool Track(int part, int slot, std::int32_t& first, std::int32_t& count) const {
        if (!StyleHeaders.Contains(part, slot)) return false;
        const TrackHeader& h = StyleHeaders(part, slot);
        first = h.FirstEvent;
        count = h.EventCount;
        return count > 1 && first >= 0 && static_cast<std::size_t>(first) + static_cast<std::size_t>(count) <= StyleEvents.size();
    }

    std::int32_t PartLength(int part) const {
        if (!StyleHeaders.Contains(part, 0)) return 0;
        return std::max<std::int32_t>(StyleHeaders(part, 0).LengthBars, 0) * barTicks_;
    }

    // Controllers the header states for the whole track become removed events where the
    // reader would meet them before the track's first note; pitch bends and modulation of the
    // main variations are noted for the resets of the fills.
    void CleanUp() {
        modulationTracks_.assign(static_cast<std::size_t>(T_), false);
        pitchBendTracks_.assign(static_cast<std::size_t>(T_), false);
        const int parts = ketron_ ? DestinationPartCount : 11;
        for (int part = 0; part < parts; ++part) {
            for (int slot = 0; slot < S_; ++slot) {
                std::int32_t first = 0;
                std::int32_t count = 0;
                if (!Track(part, slot, first, count)) continue;
                std::int32_t firstNoteStep = INT_MAX;
                for (std::int32_t i = first; i < first + count; ++i) {
                    const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                    if (GetEventType(e.Status) == 9 && e.Data2 > 0) {
                        firstNoteStep = e.Time / 4;
                        break;
                    }
                }
                for (std::int32_t i = first; i < first + count; ++i) {
                    MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
                    const std::uint8_t type = GetEventType(e.Status);
                    if (type == 14 && part <= 3) pitchBendTracks_[static_cast<std::size_t>(slot % T_)] = true;
                    if (type != 11 || IsEndMarker(e) || e.Time / 4 > firstNoteStep) continue;
                    // Within the step of the first note the reader puts controllers before
                    // the note, so the step counts as before it.
                    // The header carries the reverb, chorus and pan the track starts its first
                    // note with, so that a second save finds the levels the first one wrote.
                    if (e.Data1 == 91 || e.Data1 == 93 || e.Data1 == 10) {
                        TrackHeader& h = StyleHeaders(part, slot);
                        (e.Data1 == 91 ? h.Reverb : e.Data1 == 93 ? h.Chorus : h.Pan) = e.Data2;
                        e.Status = 0xF8;
                    } else if (e.Data1 == 64 && e.Data2 < 63) {
                        e.Status = 0xF8;
                    } else if (e.Data1 == 1 && part <= 3) modulationTracks_[static_cast<std::size_t>(slot % T_)] = true;
                }
            }
        }
    }

    bool StartsWith(std::int32_t first, std::int32_t count, std::uint8_t type, std::uint8_t data1, std::uint8_t data2) const {
        for (std::int32_t i = first; i < first + count; ++i) {
            const MidiEvent& e = StyleEvents[static_cast<std::size_t>(i)];
            if (e.Time != 0 || IsEndMarker(e)) return false;
            if (GetEventType(e.Status) == type && e.Data1 == data1 && e.Data2 == data2) return true;
        }
        return false;
    }

    void InsertAt(int part, int slot, const MidiEvent& event) {
        const std::int32_t at = StyleHeaders(part, slot).FirstEvent;
        if (!ShiftStyleEvents(at, 1)) return;
        StyleEvents[static_cast<std::size_t>(at)] = event;
    }

    // The fills reset modulation and pitch bend at their start when the main variations use
    // them; a fill that already starts with the reset gets no second one.
    void InsertFillResets() {
        const int firstFill = ketron_ ? FillParts[1] : 6;
        const int lastFill = ketron_ ? FillParts[4] : 8;
        if (firstFill == kUnusedPart || lastFill == kUnusedPart) return;
        for (int part = firstFill; part <= lastFill; ++part) {
            for (int slot = 0; slot < S_; ++slot) {
                if (!StyleHeaders.Contains(part, slot)) continue;
                const std::size_t track = static_cast<std::size_t>(slot % T_);
                for (int pass = 0; pass < 2; ++pass) {
                    const bool modulation = pass == 0;
                    if (!(modulation ? modulationTracks_[track] : pitchBendTracks_[track])) continue;
                    // A part-track without events plays nothing to reset, and the loader
                    // keeps no track without notes.
                    const TrackHeader& h = StyleHeaders(part, slot);
                    if (h.EventCount < 2) continue;
                    MidiEvent e{};
                    e.Status = modulation ? 0xB0 : 0xE0;
                    e.Data1 = modulation ? 1 : 0;
                    e.Data2 = modulation ? 0 : 64;
                    if (StartsWith(h.FirstEvent, h.EventCount, modulation ? 11 : 14, e.Data1, e.Data2)) continue;
                    InsertAt(part, slot, e);
                }
            }
        }
    }

    bool WriteSection(const Section& section, std::size_t& pos) {
        const int slots = section.parts * S_;
        std::vector<std::int32_t> first(static_cast<std::size_t>(slots), 0);
        std::vector<std::int32_t> count(static_cast<std::size_t>(slots), 0);
        std::vector<std::int32_t> cursor(static_cast<std::size_t>(slots), 0);
        std::int32_t sectionLength = 0;
        for (int p = 0; p < section.parts; ++p) sectionLength = std::max(sectionLength, PartLength(section.firstPart + p));
        for (int s = 0; s < slots; ++s) {
            std::int32_t f = 0;
            std::int32_t n = 0;
            if (Track(section.firstPart + s / S_, s % S_, f, n)) {
                first[static_cast<std::size_t>(s)] = f;
                count[static_cast<std::size_t>(s)] = n - 1;   // without the end marker
            }
        }
        first_ = &first;
        count_ = &count;
        cursor_ = &cursor;
        section_ = &section;
        running_ = DestinationTempo;
        std::int32_t t = 0;
        for (;;) {
            // Events past the part's end, or later than the coding can hold, are not written.
            if (t >= sectionLength || t > kSoltonLastCodedTick) break;
            records_.clear();
            for (int s = 0; s < slots; ++s) {
                const std::size_t k = static_cast<std::size_t>(s);
                for (std::int32_t i = cursor[k]; i < count[k]; ++i) {
                    const std::int32_t index = first[k] + i;
                    const MidiEvent& e = StyleEvents[static_cast<std::size_t>(index)];
                    if (e.Time / 4 != t / 4) break;
                    if (marks_[static_cast<std::size_t>(index)] == 0) Encode(index, s, t);
                }
            }
            std::int32_t next = INT_MAX;
            for (int s = 0; s < slots; ++s) {
                const std::size_t k = static_cast<std::size_t>(s);
                while (cursor[k] < count[k] && StyleEvents[static_cast<std::size_t>(first[k] + cursor[k])].Time / 4 <= t / 4)
                    ++cursor[k];
                if (cursor[k] < count[k]) next = std::min(next, StyleEvents[static_cast<std::size_t>(first[k] + cursor[k])].Time);
            }
            if (!records_.empty()) {
                const std::int32_t units = t / 4;
                Put(pos++, static_cast<std::uint8_t>((ketron_ ? 0xE0 : 0xC0) + (units >> 8)));
                Put(pos++, static_cast<std::uint8_t>(units & 0xFF));
                // Notes come behind the other events of the step, grouped by their group word.
                // The other events keep the order they were met in: of two program changes (or
                // two values of one controller) of a track in one step, the reader must meet
                // the later one last, or the track plays on with the earlier one.
                std::stable_partition(records_.begin(), records_.end(), [](const Record& r) { return r.key < 0x10000; });
                const auto notes = std::find_if(records_.begin(), records_.end(), [](const Record& r) { return r.key >= 0x10000; });
                std::stable_sort(notes, records_.end(), [](const Record& a, const Record& b) { return a.key < b.key; });
                std::int32_t lastGroup = -1;
                for (const Record& r : records_) {
                    const std::int32_t group = r.key & 0xFFFF;
                    if (group != lastGroup) {
                        Put(pos++, static_cast<std::uint8_t>(group >> 8));
                        Put(pos++, static_cast<std::uint8_t>(group & 0xFF));
                        lastGroup = group;
                    }
                    for (std::uint8_t i = 0; i < r.size; ++i) Put(pos++, r.bytes[i]);
                }
            }
            if (next == INT_MAX) break;
            // Later events that fall behind every part of the section are counted as left out.
            if (next > kSoltonLastCodedTick && next < sectionLength) ++dropped_;
            t = next;
        }
        Put(pos++, 0xFF);
        Put(pos++, 0xFF);
        return true;
    }

    int VariantBit(int s) const { return s / T_ + section_->bitOffset; }

    bool IsDrumTrack(int track) const { return ketron_ ? track <= 1 : track == 0; }

    // The note the reader gives the record's note in variant `variant` of the part whose
    // variant bits start at `partBit`, with the bits of w.
    std::uint8_t ReadBack(std::uint8_t note, int track, int variant, std::int32_t w, int partBit) const {
        if (IsDrumTrack(track)) return note;
        if (!ketron_ && track > 4) return note;
        if (ketron_ && track > 7) return note;
        const bool major = ((w >> partBit) & 1) != 0;
        const bool minor = ((w >> (partBit + 1)) & 1) != 0;
        // Key track of the slot: MS 40/50 track t is key track t, Ketron track t is key track t - 1.
        const int keyTrack = ketron_ ? track - 1 : track;
        if (keyTrack < 1 || keyTrack > (ketron_ ? 6 : 4)) return note;
        return SoltonReadNote(note, variant, major, minor, keyTrack >= (ketron_ ? 3 : 2));
    }

    static bool ControllerKind(bool ketron, std::uint8_t controller, int& kind) {
        if (ketron) {
            switch (controller) {
            case 1: kind = 0; return true;
            case 84: kind = 1; return true;
            case 91: kind = 3; return true;
            case 11: kind = 4; return true;
            case 64: kind = 5; return true;
            case 65: kind = 6; return true;
            case 66: kind = 7; return true;
            case 10: kind = 9; return true;
            case 7: kind = 10; return true;
            case 9: kind = 11; return true;
            case 5: kind = 12; return true;
            case 85: kind = 14; return true;
            default: return false;
            }
        }
        switch (controller) {
        case 1: case 7: case 10: case 11: case 64: case 66: case 91: case 93: kind = controller; return true;
        default: return false;
        }
    }

    // Whether writing `later` before `earlier` of the same slot changes what the slot plays:
    // events of one kind that set the same value (program, one controller, bend, tempo).
    static bool Overtakes(const MidiEvent& later, const MidiEvent& earlier) {
        const std::uint8_t type = GetEventType(later.Status);
        if (type == 9 || type != GetEventType(earlier.Status) || IsEndMarker(earlier)) return false;
        if (later.Status == 0xF3 || earlier.Status == 0xF3) return later.Status == earlier.Status;
        if (type == 11) return later.Data1 == earlier.Data1;
        return type == 12 || type == 14;
    }

    void Encode(std::int32_t index, int s, std::int32_t t) {
        MidiEvent& e = StyleEvents[static_cast<std::size_t>(index)];
        const std::uint8_t type = GetEventType(e.Status);
        int kind = 0;
        if (IsEndMarker(e)) return;
        if (type == 11 && !ControllerKind(ketron_, e.Data1, kind)) return;
        const int track = s % T_;
        const int chordGroup = (s % S_) / T_;
        const int part = section_->firstPart + s / S_;
        const std::uint8_t c = ketron_ ? kKetronFileTrackOfTrack[static_cast<std::size_t>(track)]
                                       : kMs50FileTrackOfTrack[static_cast<std::size_t>(track)];
        marks_[static_cast<std::size_t>(index)] = 1;
        if (e.Time >= PartLength(part)) return;
        const bool note = type == 9 && e.Data2 > 0;
        std::int32_t w = section_->base + (1 << VariantBit(s));

        // Folding: the same event in later slots of the same track, where the reader gives
        // the record back as that slot's event.
        for (int s2 = s + 1; s2 < section_->parts * S_; ++s2) {
            if (s2 % T_ != track) continue;
            const std::size_t k = static_cast<std::size_t>(s2);
            const int variant = (s2 % S_) / T_;
            const int partBit = (s2 / S_) * 3 + section_->bitOffset;
            for (std::int32_t i = (*cursor_)[k]; i < (*count_)[k]; ++i) {
                const std::int32_t xi = (*first_)[k] + i;
                const MidiEvent& x = StyleEvents[static_cast<std::size_t>(xi)];
                if (x.Time / 4 != t / 4) break;
                if (marks_[static_cast<std::size_t>(xi)] != 0) continue;
                const bool same = x.Time == e.Time && GetEventType(x.Status) == type && x.Data2 == e.Data2 &&
                                  x.LengthLow == e.LengthLow && x.LengthHigh == e.LengthHigh &&
                                  (note ? x.Data1 == ReadBack(e.Data1, track, variant, w | (1 << (partBit + variant)), partBit)
                                        : x.Data1 == e.Data1) &&
                                  (type != 11 || (x.Status & 0xF0) == 0xB0);
                if (!same) {
                    // An event of the slot still to be written that the record would overtake
                    // (an earlier program change, an earlier value of the same controller)
                    // keeps the record from standing for the slot's event.
                    if (!note && Overtakes(e, x)) break;
                    continue;
                }
                w |= 1 << (partBit + variant);
                marks_[static_cast<std::size_t>(xi)] = 1;
                // One record stands for one event of each slot: a second equal event of
                // the slot (a repeated program change) keeps a record of its own.
                break;
            }
        }

        Record r;
        if (note) {
            const std::int32_t length = NoteLength(e);
            // The end is the note's own end on the grid: the step time is that of the
            // earliest event of the step, which may lie up to 3 ticks before this note.
            // A note keeps at least one step, and its end goes to the nearest step.
            const std::int32_t end =
                std::min(length <= 0 ? e.Time / 4 : std::max((length + e.Time + 2) / 4, e.Time / 4 + 1), kSoltonLastStep);
            const std::uint8_t n = e.Data1 & 0x7F;
            const std::uint8_t v = e.Data2 & 0x7F;
            if (ketron_) {
                if (c == 7 && n >= 112) {
                    ++dropped_;
                    return;
                }
                r.bytes = {static_cast<std::uint8_t>(8 * c + n / 16), static_cast<std::uint8_t>(16 * (n % 16) + v / 8),
                           static_cast<std::uint8_t>(32 * (v % 8) + (end / 256) % 16), static_cast<std::uint8_t>(end % 256)};
            } else {
                r.bytes = {static_cast<std::uint8_t>(16 * c + n / 8), static_cast<std::uint8_t>(32 * (n % 8) + v / 4),
                           static_cast<std::uint8_t>(64 * (v % 4) + (end / 256) % 16), static_cast<std::uint8_t>(end % 256)};
            }
            r.size = 4;
            r.key = w + 0x10000;
            records_.push_back(r);
            return;
        }
        if (e.Status == 0xF3) {
            if (chordGroup != 0) return;
            // A tempo change stands for all three variants of every part it was found in.
            for (int p = 0; p < section_->parts; ++p) {
                const int partBit = p * 3 + section_->bitOffset;
                if (((w >> partBit) & 7) != 0) w |= 7 << partBit;
            }
            const int reference = ketron_ ? DestinationTempo : running_;
            const int diff = e.Data1 - reference;
            if (ketron_ ? (diff < -63 || diff > 64) : (diff < -128 || diff > 127)) {
                ++dropped_;
                return;
            }
            if (ketron_) {
                r.bytes[0] = 0x47;
                r.bytes[1] = static_cast<std::uint8_t>(128 + (diff < 0 ? 64 : 0) + std::abs(diff));
            } else {
                running_ = e.Data1;
                r.bytes[0] = 0x81;
                r.bytes[1] = static_cast<std::uint8_t>(diff & 0xFF);
            }
            r.key = w;
            records_.push_back(r);
            return;
        }
        // The MS 40/50 drum track takes no controllers; a Ketron record can address any
        // file track, the drum track's included, and the reader gives them back there.
        if (!ketron_ && track == 0) return;
        const std::uint8_t d1 = e.Data1 & 0x7F;
        const std::uint8_t d2 = e.Data2 & 0x7F;
        if (type == 12) {
            if (e.Data2 > (ketron_ ? 3 : 2)) {
                ++dropped_;
                return;
            }
            r.bytes[0] = static_cast<std::uint8_t>((ketron_ ? 0x80 + 2 * c : 0xB2 + 4 * c) + e.Data2 / 2);
            r.bytes[1] = static_cast<std::uint8_t>(d1 + 128 * (e.Data2 % 2));
        } else if (type == 14) {
            if (ketron_) {
                r.bytes[0] = static_cast<std::uint8_t>(0x40 + 8 * c + 13 / 2);
                r.bytes[1] = static_cast<std::uint8_t>(128 + d2);
            } else {
                r.bytes[0] = static_cast<std::uint8_t>(0xB3 + 4 * c);
                r.bytes[1] = static_cast<std::uint8_t>(128 + d2);
            }
        } else if (type == 11) {
            if (ketron_) {
                r.bytes[0] = static_cast<std::uint8_t>(0x40 + 8 * c + kind / 2);
                r.bytes[1] = static_cast<std::uint8_t>(128 * (kind % 2) + d2);
            } else {
                const std::uint8_t b0 = static_cast<std::uint8_t>(4 * c);
                switch (kind) {
                case 64: r.bytes = {static_cast<std::uint8_t>(0xB0 + b0), static_cast<std::uint8_t>(63 * (d2 / 64)), 0, 0}; break;
                case 1: r.bytes = {static_cast<std::uint8_t>(0xB0 + b0), static_cast<std::uint8_t>(64 + d2 / 2), 0, 0}; break;
                case 91: r.bytes = {static_cast<std::uint8_t>(0xB0 + b0), static_cast<std::uint8_t>(128 + d2 / 2), 0, 0}; break;
                case 10: r.bytes = {static_cast<std::uint8_t>(0xB0 + b0), static_cast<std::uint8_t>(192 + d2 / 2), 0, 0}; break;
                case 11: r.bytes = {static_cast<std::uint8_t>(0xB1 + b0), static_cast<std::uint8_t>(d2 / 2), 0, 0}; break;
                case 66: r.bytes = {static_cast<std::uint8_t>(0xB1 + b0), static_cast<std::uint8_t>(64 + 63 * (d2 / 64)), 0, 0}; break;
                case 7: r.bytes = {static_cast<std::uint8_t>(0xB1 + b0), static_cast<std::uint8_t>(128 + d2 / 2), 0, 0}; break;
                default: r.bytes = {static_cast<std::uint8_t>(0xB1 + b0), static_cast<std::uint8_t>(192 + d2 / 2), 0, 0}; break;
                }
            }
            // The loader drops volume, pan and expression at the very start of a track (the
            // header holds them), so they are not written there.
            if ((e.Data1 == 7 || e.Data1 == 10 || e.Data1 == 11) && t / 4 == 0) return;
        } else {
            return;
        }
        r.key = w;
        records_.push_back(r);
    }

    std::uint8_t model_;
    bool ketron_;
    int T_;
    int S_;
    std::int32_t barTicks_ = 768;
    std::vector<std::uint8_t> marks_;
    std::vector<bool> modulationTracks_;
    std::vector<bool> pitchBendTracks_;
    std::vector<Record> records_;
    const std::vector<std::int32_t>* first_ = nullptr;
    const std::vector<std::int32_t>* count_ = nullptr;
    const std::vector<std::int32_t>* cursor_ = nullptr;
    const Section* section_ = nullptr;
    int running_ = 120;
    std::int32_t dropped_ = 0;
};

}  // namespace

std::int32_t WriteMs50Sections() { return SectionWriter(kSoltonMs50Model).Run(); }

std::int32_t WriteKetronSections() {
    const std::uint8_t model = IsKetronModel(DestinationModel) ? DestinationModel : kKetronX1Model;
    return SectionWriter(model).Run();
}

}  // namespace qv
