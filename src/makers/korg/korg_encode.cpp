// Turning the style in memory back into an i-series style record: cutting the tracks into
// groups of bars, sharing the groups that recur as patterns, and coding every event in the
// 4-byte form the decoder reads.
#include <algorithm>
#include <map>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "makers/korg/korg.h"
#include "makers/korg/korg_tables.h"
#include "model/buffers.h"
#include "model/content_tests.h"
#include "model/memory_manager.h"
#include "model/track_clean.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

namespace {

// Upper bound on the entries Build asks InitKorgPatternMemory for, however many bars the style
// has.
constexpr std::int32_t kMaxCuts = 2001;

// The velocity a note event codes: 6 bits, the lowest bit of the velocity dropped. A note
// that sounds keeps at least 2, since a coded 0 would read back as a silent note.
std::uint8_t CodedVelocity(std::uint8_t velocity) {
    // The result is even, which leaves the lowest bit of the coded byte free for the ninth bit of
    // the step. Velocity 101 codes as 100, 127 as 126 (the decoder reads 126 as 127), and 1 is
    // halved to 0 and then raised to 2.
    if (velocity == 0) return 0;
    return static_cast<std::uint8_t>(std::max(std::min<int>(velocity, 127) / 2 * 2, 2));
}

// A run of whole bars of one track. Its index in cuts_ is also the index of its header in
// KorgPatternHeaders, so neither list may be reordered or thinned out alone. CutTrack fills the
// place and the length; NumberPatterns sets the last three fields later.
struct Cut {
    std::uint8_t part = 0;
    std::uint8_t slot = 0;
    std::int32_t startBar = 0;
    std::int32_t bars = 0;
    bool called = false;          // written as a call of a shared pattern
    bool owner = false;           // the cut whose events the pattern holds
    std::int32_t number = 0;
};

// One item of a list to code: a measure, an event or the end.
struct Item {
    enum Kind : std::uint8_t { Measure, Event, End };
    Kind kind = Event;
    std::int32_t sortTime = 0;    // order in the list (stable among equal times)
    std::int32_t codeTime = 0;    // the time whose step is coded
    MidiEvent event{};
    bool tie = false;             // the continuation of a tied note
    std::uint8_t measureByte = 0;
    std::int32_t pattern = 255;   // 255: a plain bar
};

// Builds one record for one smallest group length. The tracks are first cut and compared in the
// pattern memory, then tracks and patterns become lists of Items, and Encode turns each list into
// bytes and notes its start in the header's tables. An object serves for one Build, since cuts_ is
// appended to and not cleared at the start.
class Builder {
public:
    Builder(std::int32_t groupLength, bool noShared, std::vector<std::uint8_t> header)
        : groupLength_(groupLength), noShared_(noShared), header_(std::move(header)) {}

    // Returns false with a reason in failure, either before any byte is coded (a bar too long) or
    // after the whole record is built (too many bytes). TooBig tells the two apart.
    bool Build(std::string& failure) {
        shift_ = KorgLayoutShift(DestinationModel);
        // Only the low 6 bits hold the signature; the upper two are kept free for the call flags
        // that MeasureItem adds.
        measureByte_ = static_cast<std::uint8_t>(KorgSignatureByte(DestinationTimeSignature) & 0x3F);
        barTicks_ = KorgBarTicksOf(measureByte_);
        if (barTicks_ > kKorgLongestBar) {
            failure = "a bar of " + std::to_string(barTicks_) + " ticks is longer than the format can code";
            return false;
        }
        // A track of n bars gives at most n cuts.
        std::int32_t entries = 1;
        // A track with fewer than 2 events holds no more than its end marker, so it needs no room
        // here and is treated as empty throughout the build.
        ForEachTrack([&](std::uint8_t p, std::uint8_t slot) {
            if (StyleHeaders(p, slot).EventCount < 2) return;
            entries += BarsOf(p, slot, TrackEvents(p, slot)) + 1;
        });
        InitKorgPatternMemory(std::min(entries, kMaxCuts));
        // Without shared patterns cuts_ stays empty, so CallAt finds nothing, each track is
        // written out in full and the whole pattern table becomes empty entries.
        if (!noShared_) {
            ForEachTrack([&](std::uint8_t p, std::uint8_t slot) {
                if (StyleHeaders(p, slot).EventCount >= 2) CutTrack(p, slot);
            });
            // Has to wait until the last track is cut, because a group may recur in another track,
            // chord group or part.
            NumberPatterns();
        }
        // Offsets in the tables count from the start of the record, header included, so the first
        // block begins right behind the header.
        position_ = kKorgRecordHeaderBytes + shift_;
        data_.assign(static_cast<std::size_t>(position_), 0);
        // A record without any track data is an empty slot to every reader: a style of its
        // own name that plays nothing keeps one empty bar in its first track.
        bool anyTrack = false;
        ForEachTrack([&](std::uint8_t p, std::uint8_t slot) { anyTrack = anyTrack || StyleHeaders(p, slot).EventCount >= 2; });
        const bool keepEmptyBar = !anyTrack && !IsKorgEmptySlotName(HeaderName());
        ForEachTrack([&](std::uint8_t p, std::uint8_t slot) {
            const std::int32_t entry = shift_ + KorgTrackEntryOffset(p, slot / TracksPerChord, slot % TracksPerChord);
            // The empty bar is one measure event and one end event, 8 bytes in all.
            if (keepEmptyBar && p == 0 && slot == 0) {
                std::vector<Item> items = {MeasureItem(0, 255, 0), EndItem()};
                Encode(items, entry, 1);
                return;
            }
            if (StyleHeaders(p, slot).EventCount < 2) {
                // An empty track gets the position where the next block will start, so it spans no
                // bytes of its own.
                PutEntry(entry, position_);
                return;
            }
            Host().feedback->YieldEvents();
            std::int32_t bars = 0;
            std::vector<Item> items = TrackItems(p, slot, bars);
            Encode(items, entry, bars);
        });
        // Patterns follow the tracks in the order of their numbers, so that entry n + 1 marks
        // where pattern n stops. The decoder compares these two entries to see whether a pattern
        // is empty.
        for (std::int32_t n = 0; n < patternCount_; ++n) {
            const auto owner = std::find_if(cuts_.begin(), cuts_.end(), [&](const Cut& c) { return c.owner && c.number == n; });
            if (owner == cuts_.end()) continue;
            std::vector<Item> items = PatternItems(static_cast<std::int32_t>(owner - cuts_.begin()));
            Encode(items, shift_ + kKorgPatternTableAt + 2 * n, owner->bars);
        }
        // The loop runs up to and including kKorgMaxPatterns: the table has one entry more than
        // there are patterns, which closes the last one. Unused numbers get equal neighbouring
        // entries, and the decoder takes start == next as a call of nothing.
        for (std::int32_t n = patternCount_; n <= kKorgMaxPatterns; ++n) PutEntry(shift_ + kKorgPatternTableAt + 2 * n, position_);
        if (position_ > kKorgRecordMaxBytes) {
            failure = "the style needs " + std::to_string(position_) + " bytes, more than " + std::to_string(kKorgRecordMaxBytes);
            return false;
        }
        // The header goes in last, because PutEntry has been filling its tables in header_ during
        // the coding. If header_ is shorter than the room kept for it, the rest stays zero.
        std::copy(header_.begin(), header_.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(header_.size()), kKorgRecordHeaderBytes + shift_), data_.begin());
        return true;
    }

    // Empty when Build stopped at the bar length; otherwise the complete record, even one that is
    // too big, so that its size can be reported.
    const std::vector<std::uint8_t>& Record() const { return data_; }
    // The record was built to its end but passes the 16-bit offsets.
    bool TooBig() const { return position_ > kKorgRecordMaxBytes; }
    const std::vector<std::uint8_t>& Header() const { return header_; }

private:
    // Visits the tracks by part, chord group and track number, which fixes the order of cuts_ and
    // of the blocks in the record. The first four parts have 6 chord groups, the others 2. Slots
    // that StyleHeaders does not contain are passed over.
    template <typename F>
    void ForEachTrack(F f) {
        for (std::uint8_t p = 0; p < kKorgParts && p <= StyleHeaders.LastPart(); ++p)
            for (std::uint8_t g = 0; g < (p < 4 ? 6 : 2); ++g)
                for (std::uint8_t t = 0; t < kKorgTracks; ++t) {
                    const int slot = g * TracksPerChord + t;
                    if (StyleHeaders.Contains(p, slot)) f(p, static_cast<std::uint8_t>(slot));
                }
    }

    // The style's name as the header holds it.
    std::string HeaderName() const {
        // The name field is 10 bytes long in the layout without a shift and 16 in the other.
        const std::size_t n = std::min<std::size_t>(header_.size(), shift_ == 0 ? 10 : 16);
        return std::string(header_.begin(), header_.begin() + static_cast<std::ptrdiff_t>(n));
    }

    static Item EndItem() {
        Item end;
        end.kind = Item::End;
        // The late sort time keeps the end event behind all the others when Encode sorts the list.
        end.sortTime = kEndMarkerTime;
        return end;
    }

    // Stores a 16-bit offset, low byte first: 0x1234 becomes 0x34, 0x12. A place outside the
    // header is ignored, and bits above the 16th are lost, which is why Build checks the final
    // position.
    void PutEntry(std::int32_t at, std::int32_t value) {
        if (at < 0 || static_cast<std::size_t>(at) + 1 >= header_.size()) return;
        header_[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(value & 0xFF);
        header_[static_cast<std::size_t>(at) + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    }

    // The track's events in time order, its end marker last.
    static EventList TrackEvents(std::uint8_t p, std::uint8_t slot) {
        const TrackHeader& h = StyleHeaders(p, slot);
        EventList events;
        // The last event of the track, its end marker, is left out by the bound, and any marker
        // found earlier is dropped too. Callers add their own end, so the list returned may be
        // empty.
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) {
            const std::int64_t at = static_cast<std::int64_t>(h.FirstEvent) + i;
            if (at < 0 || static_cast<std::size_t>(at) >= StyleEvents.size()) break;
            if (!IsEndMarker(StyleEvents[static_cast<std::size_t>(at)])) events.push_back(StyleEvents[static_cast<std::size_t>(at)]);
        }
        // Stable, so events at the same tick keep their stored order, such as a controller placed
        // before the note it is meant for.
        std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.Time < b.Time; });
        return events;
    }

    static bool IsNote(const MidiEvent& e) { return (e.Status & 0xF0) == 0x90; }

    // Splits a track into groups of at least groupLength_ bars that no note sounds out of, and
    // stores each in the pattern memory with times counted from its own start. A group that can't
    // be closed at a bar line simply grows until a later one, so cuts may be longer than
    // groupLength_.
    void CutTrack(std::uint8_t p, std::uint8_t slot) {
        const EventList events = TrackEvents(p, slot);
        const std::int32_t bt = barTicks_;
        const std::int32_t trackLength = StyleHeaders(p, slot).LengthTicks;
        // Leading empty bars stay outside the first group: with bars of 768 ticks and a first
        // event at 1600, the group starts at 1536, in bar 2.
        std::int32_t groupStart = !events.empty() && events.front().Time > bt ? events.front().Time / bt * bt : 0;
        std::int32_t currentBar = 0;
        std::int32_t latestEnd = 0;
        bool crossing = false;
        std::int32_t previousTime = groupStart;
        EventList list;
        // Runs one step past the last event, so that the group still open is offered for closing
        // at the end of the track.
        for (std::size_t i = 0; i <= events.size(); ++i) {
            const bool end = i == events.size();
            const MidiEvent e = end ? MidiEvent{} : events[i];
            if (end || e.Time / bt != previousTime / bt) {
                std::int32_t w = 0;
                if (!end) {
                    currentBar = e.Time / bt;
                    // Counts the bars from the group's start to the bar just reached, empty ones
                    // included. With events in bars 0 and 3 only, w is 3 when bar 3 is reached,
                    // and the cut covers bars 0 to 2.
                    w = currentBar - groupStart / bt;
                } else {
                    // No further event shows where the last group ends, so the track's length
                    // does.
                    currentBar = trackLength / bt;
                    w = (trackLength - groupStart) / bt;
                }
                // A group is closed only if no note sounds over this bar line, it has enough bars,
                // and the pattern memory has a header left. Material that fails this is later
                // written out in its track.
                if (!crossing && w >= groupLength_ && cuts_.size() < KorgPatternHeaders.size()) {
                    MidiEvent marker{};
                    marker.Time = kEndMarkerTime;
                    marker.Status = kEndMarkerStatus;
                    marker.Data2 = static_cast<std::uint8_t>(cuts_.size() & 0xFF);
                    list.push_back(marker);
                    // Must come before the push_back below: cuts_.size() is still the index the
                    // new cut is about to get, and header and cut have to share it.
                    PutKorgPattern(list, static_cast<std::int32_t>(list.size()), static_cast<std::int32_t>(cuts_.size()));
                    cuts_.push_back(Cut{p, slot, groupStart / bt, w, false, false, 0});
                    if (!end) groupStart = e.Time / bt * bt;
                    list.clear();
                }
                crossing = false;
            }
            // The flag was just cleared for the new bar, but a long note may still sound through
            // it. With bars of 768 ticks, a note at 0 of length 2000 passes 1536 and so blocks the
            // next bar line too; in bar 2 it ends before 2304 and no longer does.
            if (latestEnd > (currentBar + 1) * bt) crossing = true;
            if (end) break;
            if (IsNote(e)) {
                const std::int32_t length = NoteLength(e);
                // A note that ends exactly on the bar line does not cross it: start 576 and length
                // 192 give 768, which is not greater than 768.
                if (e.Time % bt + length > bt) crossing = true;
                latestEnd = std::max(latestEnd, e.Time + length);
            }
            MidiEvent copy = e;
            // Times relative to the group let the same music in different bars compare as equal.
            copy.Time -= groupStart;
            list.push_back(copy);
            previousTime = e.Time;
        }
    }

    // Two cuts share a pattern only when they code to the same bytes: every event with its
    // time, status, data bytes and length, and the velocity a note keeps (its lowest bit is
    // not coded). Cuts that differ in velocity alone stay apart, so that neither takes the
    // other's dynamics.
    static bool CutsCodeAlike(std::int32_t a, std::int32_t b) {
        // Takes indices into cuts_, which are the same in KorgPatternHeaders. Bar counts are not
        // compared: the decoder leaves a pattern at its end event or at the end of the call's
        // bars, whichever comes first.
        const TrackHeader& ha = KorgPatternHeaders[static_cast<std::size_t>(a)];
        const TrackHeader& hb = KorgPatternHeaders[static_cast<std::size_t>(b)];
        if (ha.EventCount != hb.EventCount) return false;
        // The last event is the marker, which carries the cut's own number in Data2 and would make
        // each pair differ.
        for (std::int32_t i = 0; i + 1 < ha.EventCount; ++i) {
            const MidiEvent& x = KorgPatternEvents[static_cast<std::size_t>(ha.FirstEvent + i)];
            const MidiEvent& y = KorgPatternEvents[static_cast<std::size_t>(hb.FirstEvent + i)];
            if (x.Time != y.Time || x.Status != y.Status || x.Data1 != y.Data1 || x.LengthLow != y.LengthLow ||
                x.LengthHigh != y.LengthHigh)
                return false;
            const bool note = IsNote(x);
            // Velocities 100 and 101 both code as 100 and match; 100 and 102 do not. Data2 of
            // other events is coded whole and must be equal.
            if (note ? CodedVelocity(x.Data2) != CodedVelocity(y.Data2) : x.Data2 != y.Data2) return false;
        }
        return true;
    }

    // Finds the cuts that are alike, counts them, and hands out pattern numbers to those used at
    // least twice.
    void NumberPatterns() {
        const std::int32_t n = static_cast<std::int32_t>(cuts_.size());
        // Holds the index of the first cut that codes alike, or -1 for a cut that is itself the
        // first. Twins thus point straight at their first cut, never at one another.
        std::vector<std::int32_t> sameAs(static_cast<std::size_t>(n), -1);
        for (std::int32_t i = 0; i < n; ++i) {
            if (sameAs[static_cast<std::size_t>(i)] != -1) continue;
            for (std::int32_t j = i + 1; j < n; ++j)
                if (sameAs[static_cast<std::size_t>(j)] == -1 && CutsCodeAlike(i, j))
                    sameAs[static_cast<std::size_t>(j)] = i;
        }
        // Counted at the first cut of each family, itself included; its twins keep 0.
        std::vector<std::int32_t> uses(static_cast<std::size_t>(n), 0);
        for (std::int32_t i = 0; i < n; ++i) {
            if (sameAs[static_cast<std::size_t>(i)] == -1) ++uses[static_cast<std::size_t>(i)];
            else ++uses[static_cast<std::size_t>(sameAs[static_cast<std::size_t>(i)])];
        }
        patternCount_ = 0;
        // Families with 200 down to 2 uses get numbers, higher counts first, until
        // kKorgMaxPatterns are given out. A cut without a twin gets none, since a call would only
        // add to the bytes of its events.
        for (std::int32_t use = 200; use >= 2 && patternCount_ < kKorgMaxPatterns; --use)
            for (std::int32_t i = 0; i < n && patternCount_ < kKorgMaxPatterns; ++i) {
                if (sameAs[static_cast<std::size_t>(i)] != -1 || uses[static_cast<std::size_t>(i)] != use) continue;
                for (std::int32_t j = i; j < n; ++j)
                    if (j == i || sameAs[static_cast<std::size_t>(j)] == i) {
                        cuts_[static_cast<std::size_t>(j)].called = true;
                        cuts_[static_cast<std::size_t>(j)].number = patternCount_;
                    }
                // Only the first cut supplies the events Build writes as the pattern; its twins
                // merely call the number.
                cuts_[static_cast<std::size_t>(i)].owner = true;
                ++patternCount_;
            }
    }

    // The flags are 0xC0 for the first bar of a call, 0x80 for its further bars and 0 for a plain
    // bar. The decoder plays the pattern at 0xC0 and counts the following bars with the same
    // number and a flag as part of the call.
    Item MeasureItem(std::int32_t bar, std::int32_t pattern, std::uint8_t flags) const {
        Item m;
        m.kind = Item::Measure;
        m.sortTime = m.codeTime = bar * barTicks_;
        m.pattern = pattern;
        m.measureByte = static_cast<std::uint8_t>(measureByte_ | flags);
        return m;
    }

    // Appends an event; a note that runs into a later bar becomes a tied note and its tie
    // continuations at the start of every later bar it sounds in.
    void AddEvent(std::vector<Item>& items, const MidiEvent& e, std::int32_t sortDelay) const {
        Item item;
        item.event = e;
        item.sortTime = e.Time + sortDelay;
        item.codeTime = e.Time;
        const std::int32_t length = NoteLength(e);
        // What counts is the last tick that sounds. With bars of 768 ticks, a note at 700 of
        // length 68 ends on tick 767 and stays whole, while length 69 reaches tick 768 and is
        // tied.
        if (!IsNote(e) || (e.Time + length - 1) / barTicks_ <= e.Time / barTicks_ || length <= 0) {
            items.push_back(item);
            return;
        }
        // Encode halves the length, so the field receives kKorgTieLength itself, the value that
        // makes the decoder search for the end of the note.
        SetNoteLength(item.event, 2 * kKorgTieLength);
        items.push_back(item);
        // With bars of 768 ticks, a note at 576 of length 1200 leaves 1008 after its first bar.
        // Bar 1 gets a continuation that is tied again, bar 2 one of 240 ticks. The decoder adds 2
        // * 768 + 240 - 576 and gets 1200 back.
        std::int32_t remaining = length - (barTicks_ - e.Time % barTicks_);
        for (std::int32_t i = 1; remaining >= 1; ++i) {
            Item tie;
            tie.tie = true;
            // Keeps the note number of the start, by which the decoder recognises the
            // continuation.
            tie.event = e;
            // One tick past the bar line puts the continuation behind the measure event of its
            // bar.
            tie.sortTime = tie.codeTime = (e.Time / barTicks_ + i) * barTicks_ + 1;
            SetNoteLength(tie.event, remaining > barTicks_ ? 2 * kKorgTieLength : remaining);
            items.push_back(tie);
            remaining -= barTicks_;
        }
    }

    // Gives the call that starts exactly at this bar. A cut that got no pattern number returns
    // null just as a bar without a cut does, and the track is then written out there.
    const Cut* CallAt(std::uint8_t p, std::uint8_t slot, std::int32_t bar) const {
        for (const Cut& c : cuts_)
            if (c.part == p && c.slot == slot && c.startBar == bar) return c.called ? &c : nullptr;
        return nullptr;
    }

    // The coded list of a track; bars receives the number of its bars: the header's, or as
    // many as its events and the notes tied from them reach.
    std::int32_t BarsOf(std::uint8_t p, std::uint8_t slot, const EventList& events) const {
        std::int32_t bars = std::max<std::int32_t>(StyleHeaders(p, slot).LengthBars, 1);
        for (const MidiEvent& e : events) {
            // The last tick in which the event sounds; a note without length counts as one tick. A
            // note at 700 of length 68 ends at 767 and so doesn't add a second bar of 768 ticks.
            const std::int32_t last = IsNote(e) ? e.Time + std::max(NoteLength(e), 1) - 1 : e.Time;
            bars = std::max(bars, last / barTicks_ + 1);
        }
        return bars;
    }

    // The record keeps one volume and pan per track number for the whole style and no
    // other mix at all: a track whose own mix differs from what the record gives it starts
    // with the controllers that set it, unless it sets that controller on its first step
    // itself (tick 0 or 1, both coded at step 0). Its own controller is the later one and
    // must stay the value read last: where the first bar is a shared pattern, the reader
    // plays the pattern's events before the block's own, so a controller added here would
    // come after it and win.
    void AddMixControllers(std::vector<Item>& items, std::uint8_t p, std::uint8_t slot, const EventList& events) const {
        const TrackHeader& h = StyleHeaders(p, slot);
        const int t = slot % TracksPerChord;
        const auto headerByte = [&](std::int32_t at) {
            return at >= 0 && static_cast<std::size_t>(at) < header_.size() ? header_[static_cast<std::size_t>(at)] : 0;
        };
        const int volume = headerByte(shift_ + kKorgProgramAt + 2 + 4 * t);
        const int panByte = headerByte(shift_ + kKorgProgramAt + 3 + 4 * t);
        // Turns the header's pan into the 0 to 127 scale: 10 becomes 42, and 31 would give 130 and
        // is held at 127. An unset pan becomes -1, so that a pan of the track's own differs from
        // it and is written.
        const int pan = panByte == kKorgUnsetPan ? -1 : static_cast<int>(std::min(127.0, RoundHalfEven(panByte * 4.2)));
        const struct {
            int controller;
            int value;
            int fromRecord;   // what the slot reader gives the track without the controller
        } mix[] = {{7, h.Volume, volume}, {10, h.Pan, pan},           {91, h.Reverb, -1},    {93, h.Chorus, -1},
                   {11, h.Expression, -1}, {71, h.Resonance, -1},    {74, h.Brightness, -1}};
        for (const auto& m : mix) {
            // A negative value means the track sets no such level. The controllers with -1 as
            // fromRecord have no place in the header, so whatever level is set is written.
            if (m.value < 0 || m.value == m.fromRecord) continue;
            const bool own = std::any_of(events.begin(), events.end(), [&](const MidiEvent& e) {
                return e.Time >= 0 && e.Time < 2 && (e.Status & 0xF0) == 0xB0 && e.Data1 == m.controller;
            });
            if (own) continue;
            MidiEvent cc{};
            cc.Status = 0xB0;
            cc.Data1 = static_cast<std::uint8_t>(m.controller);
            cc.Data2 = static_cast<std::uint8_t>(std::min(m.value, 127));
            // The delay of 1 sorts the controller behind the measure event of bar 0, while its
            // coded time stays 0. As these items are added first, they also precede the track's
            // own events of that tick.
            AddEvent(items, cc, 1);
        }
    }

    // Lists the track bar by bar, putting calls in place of the cuts that became patterns. Each
    // bar needs its measure event, empty bars too, because the decoder moves its clock on by
    // measures alone.
    std::vector<Item> TrackItems(std::uint8_t p, std::uint8_t slot, std::int32_t& bars) const {
        const EventList events = TrackEvents(p, slot);
        bars = BarsOf(p, slot, events);
        std::vector<Item> items;
        AddMixControllers(items, p, slot, events);
        std::int32_t lastMeasure = -1;
        std::int32_t lastBarSeen = -1;
        std::int32_t skipUntil = -1;
        for (const MidiEvent& e : events) {
            // These events belong to a called pattern; writing them here as well would play them
            // twice.
            if (e.Time < skipUntil) continue;
            const std::int32_t bar = e.Time / barTicks_;
            // Calls are looked up once for a bar, at its first event.
            if (bar > lastBarSeen) {
                lastBarSeen = bar;
                if (const Cut* call = CallAt(p, slot, bar)) {
                    // Bars without events before the call are filled with plain measures, so that
                    // the call falls on its own bar.
                    for (std::int32_t b = lastMeasure + 1; b < bar; ++b) items.push_back(MeasureItem(b, 255, 0));
                    for (std::int32_t b = 0; b < call->bars; ++b)
                        items.push_back(MeasureItem(bar + b, call->number, b == 0 ? 0xC0 : 0x80));
                    lastMeasure = bar + call->bars - 1;
                    skipUntil = (bar + call->bars) * barTicks_;
                    if (e.Time < skipUntil) continue;
                } else {
                    for (std::int32_t b = lastMeasure + 1; b <= bar; ++b) items.push_back(MeasureItem(b, 255, 0));
                    lastMeasure = std::max(lastMeasure, bar);
                }
            }
            AddEvent(items, e, 1);
        }
        bars = std::max(bars, lastMeasure + 1);
        // Empty bars at the end are written out too, since the decoder takes the track's length
        // from its measures.
        for (std::int32_t b = lastMeasure + 1; b < bars; ++b) items.push_back(MeasureItem(b, 255, 0));
        items.push_back(EndItem());
        return items;
    }

    // Codes a cut from the copy in the pattern memory, whose times already start at 0. All
    // measures are listed before the events, so the stable sort keeps a measure ahead of an event
    // at the same tick and no sort delay is needed.
    std::vector<Item> PatternItems(std::int32_t cut) const {
        std::vector<Item> items;
        const Cut& c = cuts_[static_cast<std::size_t>(cut)];
        for (std::int32_t b = 0; b < c.bars; ++b) items.push_back(MeasureItem(b, 255, 0));
        const TrackHeader& h = KorgPatternHeaders[static_cast<std::size_t>(cut)];
        for (std::int32_t i = 0; i + 1 < h.EventCount; ++i) AddEvent(items, KorgPatternEvents[static_cast<std::size_t>(h.FirstEvent + i)], 0);
        items.push_back(EndItem());
        return items;
    }

    void Encode(std::vector<Item>& items, std::int32_t entry, std::int32_t bars) {
        // The sort has to be stable: the order of items with equal sort times was settled when the
        // lists were made, such as a continuation before the new notes of its bar.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.sortTime < b.sortTime; });
        // Noted before the first byte is added, so the table entry points at the start of this
        // block.
        PutEntry(entry, position_);
        for (const Item& item : items) {
            std::uint8_t b[4] = {0, 0, 0, 0};
            // A step is two ticks, counted from the start of the bar: in bars of 768, tick 1000
            // gives 232 / 2 = 116. An odd tick falls on the step below it.
            const std::int32_t step = (item.codeTime % barTicks_) / 2;
            const MidiEvent& e = item.event;
            if (item.kind == Item::Measure) {
                b[0] = static_cast<std::uint8_t>((item.codeTime / barTicks_) & 0xFF);
                b[1] = 0x60;
                // A plain bar stores 0, which is also a valid pattern number; the flags in the
                // last byte tell the two apart.
                b[2] = static_cast<std::uint8_t>(item.pattern == 255 ? 0 : item.pattern);
                b[3] = item.measureByte;
            } else if (item.kind == Item::End) {
                // The end event carries the bar's length in steps and the number of bars less one.
                // For 768 ticks that is 384, coded as 0x80 and 0x71; the decoder still sees kind
                // 0x70, as it masks the low half of that byte.
                b[0] = static_cast<std::uint8_t>((barTicks_ / 2) & 0xFF);
                b[1] = static_cast<std::uint8_t>(0x70 + (barTicks_ / 2) / 256);
                b[2] = static_cast<std::uint8_t>((std::max(bars, 1) - 1) & 0xFF);
            } else {
                const std::uint8_t type = GetEventType(e.Status);
                if (type == 9) {
                    const std::int32_t length = std::clamp<std::int32_t>(NoteLength(e), 0, 2 * kKorgTieLength);
                    b[0] = static_cast<std::uint8_t>(item.tie ? kKorgTieStep : step % 256);
                    // The velocity is even, so the lowest bit can carry the step's ninth bit: step
                    // 300 is stored as 44 here plus 256 in that bit. A continuation has fixed step
                    // bytes instead of a time.
                    b[1] = static_cast<std::uint8_t>(0x80 + CodedVelocity(e.Data2) + (item.tie ? 1 : step / 256));
                    b[2] = static_cast<std::uint8_t>((length / 2) % 256);
                    // The note number sits in the upper 7 bits and the length's ninth bit in the
                    // lowest. Note 60 with 600 ticks has length 300, so the third byte is 44 and
                    // this one 120 + 1 = 121.
                    b[3] = static_cast<std::uint8_t>((e.Data1 & 0x7F) * 2 + length / 512);
                } else if (type >= 10 && type <= 14) {
                    // Indexed by event type 10 to 14. The decoder takes back 0x40 as controllers,
                    // 0x30 as program changes and 0x10 as pitch bends.
                    static constexpr std::uint8_t kKinds[] = {0x50, 0x40, 0x30, 0x20, 0x10};
                    b[0] = static_cast<std::uint8_t>(step % 256);
                    b[1] = static_cast<std::uint8_t>(kKinds[type - 10] + step / 256);
                    b[2] = e.Data1;
                    // A program change carries its bank in the low length word.
                    b[3] = type == 12 ? static_cast<std::uint8_t>(e.LengthLow & 0xFF) : e.Data2;
                } else {
                    continue;
                }
            }
            // A record past the 16-bit offsets is still built to its end: its size says how
            // much is too much.
            data_.insert(data_.end(), b, b + 4);
            // Moves together with data_, so position_ equals the size of the record so far.
            position_ += 4;
        }
    }

    std::int32_t groupLength_;
    bool noShared_;
    std::vector<std::uint8_t> header_;
    std::int32_t shift_ = 0;
    std::uint8_t measureByte_ = 0x13;
    std::int32_t barTicks_ = 768;
    std::vector<Cut> cuts_;
    std::int32_t patternCount_ = 0;
    std::int32_t position_ = 0;
    std::vector<std::uint8_t> data_;
};

// Collects row 0 of ComposerParaTable as the header to start from; bytes the table does not
// contain stay zero.
std::vector<std::uint8_t> HeaderOfSlotInMemory() {
    const std::int32_t size = kKorgRecordHeaderBytes + KorgLayoutShift(DestinationModel);
    std::vector<std::uint8_t> header(static_cast<std::size_t>(size), 0);
    for (std::int32_t i = 0; i < size; ++i)
        if (ComposerParaTable.Contains(0, i)) header[static_cast<std::size_t>(i)] = ComposerParaTable.At(0, i);
    return header;
}

}  // namespace

// Builds the record with groups of at least two bars and again with groups of at least one, and
// keeps the smaller. Both builds refill the same pattern memory, so they must run one after the
// other, but each keeps its own record and header. An empty result means failure.
std::vector<std::uint8_t> BuildKorgIRecord(bool noSharedPatterns, std::string& failure, std::int32_t* size) {
    const std::vector<std::uint8_t> header = HeaderOfSlotInMemory();
    Builder twoBars(2, noSharedPatterns, header);
    std::string twoBarsFailure;
    const bool twoBarsBuilt = twoBars.Build(twoBarsFailure);
    Builder oneBar(1, noSharedPatterns, header);
    std::string oneBarFailure;
    const bool oneBarBuilt = oneBar.Build(oneBarFailure);
    // What the material cannot be coded in fails both builds alike.
    if (!oneBarBuilt && !oneBar.TooBig()) {
        failure = oneBarFailure;
        return {};
    }
    if (!twoBarsBuilt && !twoBars.TooBig()) {
        failure = twoBarsFailure;
        return {};
    }
    // At equal size the one-bar build wins. Since the smaller record is chosen, one that is too
    // big means that the other is too big as well.
    const bool oneBarChosen = oneBar.Record().size() <= twoBars.Record().size();
    const Builder& chosen = oneBarChosen ? oneBar : twoBars;
    // Set before the size test, so the caller learns how many bytes were needed even when no
    // record is returned. Other failures leave it untouched.
    if (size != nullptr) *size = static_cast<std::int32_t>(chosen.Record().size());
    if (chosen.TooBig()) {
        failure = oneBarChosen ? oneBarFailure : twoBarsFailure;
        return {};
    }
    // The header in memory keeps the tables of the record written.
    for (std::size_t i = 0; i < chosen.Header().size(); ++i)
        if (ComposerParaTable.Contains(0, static_cast<long>(i))) ComposerParaTable.At(0, static_cast<long>(i)) = chosen.Header()[i];
    return chosen.Record();
}

// Builds the record, saves it as the slot's work file and returns its size, or 0 when building or
// saving failed.
std::int32_t WriteKorgIStyle(std::int32_t slot, bool noSharedPatterns) {
    const std::size_t s = static_cast<std::size_t>(std::clamp<std::int32_t>(slot, 0, kKorgBankSlots - 1));
    std::string name = TrimBlanks(BankStyleNames[s]);
    std::string shown;
    for (char c : name) shown += c == '&' ? std::string("&&") : std::string(1, c);
    ShowStatus(101, ProgramTexts[18] + " '" + shown + "'");
    SetMousePointer(11);
    // Each way out after this point goes through here, so the pointer and the status line are
    // reset on failure too.
    const auto finish = [](std::int32_t size) {
        SetMousePointer(0);
        ShowStatus(-1);
        return size;
    };
    std::string failure;
    std::int32_t needed = 0;
    const std::vector<std::uint8_t> record = BuildKorgIRecord(noSharedPatterns, failure, &needed);
    if (record.empty()) {
        LogError("Tracks To Pattern - " + name + ", " + failure);
        // What does not fit, and by how much, in the user's language: the record's bytes or
        // the bar's steps; another failure keeps its own description.
        const std::int32_t bar = KorgBarTicksOf(static_cast<std::uint8_t>(KorgSignatureByte(DestinationTimeSignature) & 0x3F));
        std::string told = failure;
        // A bar that is too long leaves needed at 0, as the build stops before a size is known, so
        // the second test decides that case.
        if (needed > kKorgRecordMaxBytes) told = KorgRecordTooBigText(needed);
        else if (bar > kKorgLongestBar) told = KorgBarTooLongText(DestinationTimeSignature, bar);
        ShowMessage(48, "Error in Create Pattern Structure|" + told);
        return finish(0);
    }
    // The save call below is given only a path and a size, so the bytes have to be in the shared
    // buffer first.
    SaveBuffer.assign(record.begin(), record.end());
    const auto size = static_cast<std::int32_t>(record.size());
    // The slot's size is updated only after the full number of bytes was written.
    if (SaveWorkFile(KorgSlotPath(slot), size) != size) return finish(0);
    KorgSlotSizes[s] = size;
    return finish(size);
}

// The header has room for one sound per track number. Where the tracks of that number don't all
// agree with it, each of them that has events gets a program change at its start, those that match
// included.
void InsertKorgTrackPrograms() {
    const std::int32_t shift = KorgLayoutShift(DestinationModel);
    const auto headerByte = [](long at) { return ComposerParaTable.Contains(0, at) ? ComposerParaTable.At(0, at) : 0; };
    for (int t = 0; t < TracksPerChord && t < kKorgTracks; ++t) {
        // Bank and program combined into one number: a program byte of 5 and a bank byte of 1 give
        // 261. soundOf forms the same number from a track header, with unset values counted as 0.
        const std::int32_t headerSound = 256 * headerByte(shift + 39 + 4 * t) + headerByte(shift + 38 + 4 * t);
        const auto soundOf = [](const TrackHeader& h) {
            return (std::max(h.Sound, 0) & 0xFF) + 256 * (std::max<int>(h.BankSelectLsb, 0) & 0xFF);
        };
        bool differs = false;
        for (int p = 0; p < DestinationPartCount && p <= StyleHeaders.LastPart(); ++p)
            for (int g = 0; g < ChordGroups; ++g) {
                const int slot = g * TracksPerChord + t;
                if (StyleHeaders.Contains(p, slot) && StyleHeaders(p, slot).EventCount >= 2 &&
                    soundOf(StyleHeaders(p, slot)) != headerSound)
                    differs = true;
            }
        // The header's sound fits all the tracks of this number, so no event is needed.
        if (!differs) continue;
        for (int p = 0; p < DestinationPartCount && p <= StyleHeaders.LastPart(); ++p)
            for (int g = 0; g < ChordGroups; ++g) {
                const int slot = g * TracksPerChord + t;
                if (!StyleHeaders.Contains(p, slot) || StyleHeaders(p, slot).EventCount < 2) continue;
                const TrackHeader& h = StyleHeaders(p, slot);
                // Position and sound are read before ShiftStyleEvents opens a gap at this place.
                const std::int32_t at = h.FirstEvent;
                MidiEvent pc{};
                pc.Status = 0xC0;
                pc.Data1 = static_cast<std::uint8_t>(std::max(h.Sound, 0) & 0x7F);
                // The bank travels in the low length word, where Encode looks for it. Time stays
                // 0, and at that tick the decoder takes a program change as the track's sound.
                pc.LengthLow = static_cast<std::int16_t>(std::max<int>(h.BankSelectLsb, 0) & 0xFF);
                // If no gap can be made, this track is left as it is and the others still get
                // theirs.
                if (!ShiftStyleEvents(at, 1)) continue;
                StyleEvents[static_cast<std::size_t>(at)] = pc;
            }
        CheckStyleStructure();
    }
}

// Puts the levels held in the track headers into the tracks as controllers at tick 0.
// AddMixControllers then finds them as the track's own and adds no second copy.
void StartKorgTracksWithTheirLevels(int firstPart) {
    if (!IsKorgIModel(DestinationModel) || TracksPerChord <= 0) return;
    // The levels in the order the writer adds them.
    constexpr std::pair<std::uint8_t, std::int16_t TrackHeader::*> kLevels[] = {
        {7, &TrackHeader::Volume},      {10, &TrackHeader::Pan},        {91, &TrackHeader::Reverb},
        {93, &TrackHeader::Chorus},     {11, &TrackHeader::Expression}, {71, &TrackHeader::Resonance},
        {74, &TrackHeader::Brightness}};
    bool changed = false;
    for (int p = std::max(firstPart, 0); p < firstPart + DestinationPartCount && p <= StyleHeaders.LastPart(); ++p)
        for (int slot = 0; slot <= StyleHeaders.LastSlot(); ++slot) {
            if (!StyleHeaders.Contains(p, slot) || StyleHeaders(p, slot).EventCount < 2) continue;
            EventList start;
            for (const auto& [controller, field] : kLevels) {
                const TrackHeader& h = StyleHeaders(p, slot);
                const std::int16_t value = h.*field;
                // Negative means unset. Unlike in AddMixControllers, a volume or pan equal to the
                // record header's is still added.
                if (value < 0) continue;
                bool own = false;
                // Searches the whole track up to its end marker, so the events needn't be in time
                // order.
                for (std::int32_t i = 0; i + 1 < h.EventCount && !own; ++i) {
                    const std::int64_t k = std::int64_t{h.FirstEvent} + i;
                    if (k < 0 || static_cast<std::size_t>(k) >= StyleEvents.size()) break;
                    const MidiEvent& e = StyleEvents[static_cast<std::size_t>(k)];
                    // Ticks 0 and 1 share the record's first step.
                    own = e.Time >= 0 && e.Time < 2 && (e.Status & 0xF0) == 0xB0 && e.Data1 == controller;
                }
                if (own) continue;
                MidiEvent cc{};
                cc.Status = 0xB0;
                cc.Data1 = controller;
                cc.Data2 = static_cast<std::uint8_t>(std::min<int>(value, 127));
                start.push_back(cc);
            }
            if (start.empty()) continue;
            const std::int32_t at = StyleHeaders(p, slot).FirstEvent;
            // One gap is made for all the controllers of the track. They are copied in only if it
            // could be opened, otherwise they would overwrite existing events.
            if (at < 0 || !ShiftStyleEvents(at, static_cast<std::int32_t>(start.size()))) continue;
            std::copy(start.begin(), start.end(), StyleEvents.begin() + at);
            changed = true;
        }
    // Done once, after all insertions, and left out when no track was touched.
    if (changed) CheckStyleStructure();
}

}  // namespace qv
