// Track sorting of SFF parts by destination channel, the channel sound grouping of a
// converted style and the common slot layout of all parts.
//
// A part holds sixteen tracks. Every step that re-orders a part first checks that all of
// the part's data tracks find a place; a part that would not fit (or holds a data track
// on a channel the order does not know) keeps its order and the case goes to the error
// log, so no track is ever overwritten or dropped by a sort.
#include <algorithm>
#include <array>
#include <vector>

#include "common/error_log.h"
#include "common/message_box.h"
#include "common/platform.h"
#include "common/status_line.h"
#include "state/edit_track_table.h"
#include "state/program_state.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "model/track_ops.h"

namespace qv {

namespace {

// Track order used by the sorts: the order starts at track 8, runs to 15 and wraps to 0 to 7.
// "First" and "last" track in the loops over this table mean this order, so track 7 comes last and
// not track 15.
constexpr std::array<std::uint8_t, 16> kCyclic = {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7};
// The same order without tracks 8 and 9 at the front; track 8 comes back as the last entry, so
// track 9 alone is left out of the loops that use this table.
constexpr std::array<std::uint8_t, 15> kNoRhythm2 = {10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7, 8};

using Counts = std::array<int, 16>;   // by destination channel (8 to 15 used)

// A track with one event or none counts as empty throughout the sorting, even when its header
// exists. The bounds check comes first, so a part or track outside the header table is simply "no
// data".
bool IsData(int part, int track) {
    return StyleHeaders.Contains(part, track) && StyleHeaders(part, track).EventCount > 1;
}
// Dereferences without a check, so the record must exist. Callers establish that with HasRow or
// EnsureScratchRows before they come here.
CasmRecord& Rec(int part, int track) { return *CasmRecordAt(part, track); }
// Testing slot 23, the highest one used, stands for the whole row: sixteen playing tracks plus the
// eight scratch slots 16 to 23.
bool HasRow(int part) { return StyleHeaders.Contains(part, 23) && CasmRecordAt(part, 23) != nullptr; }

// Scratch slot d: tracks 16 to 23 of the last part (d 0-7) and of the part after it (d 8-15).
int ScratchPart(int d) { return DestinationPartCount - 1 + d / 8; }
// With ScratchPart this spreads sixteen tracks over two parts: d = 3 gives track 19 of the last
// part, d = 11 gives track 19 of the part after it. Tracks 0 to 15 of either part are not touched,
// so the last part can itself be sorted through these slots.
int ScratchTrack(int d) { return 16 + d % 8; }

// One number for sound and bank, so that two tracks can be compared at once: Sound 48 with
// BankSelectLsb 2 gives 48 + 256 = 304. The value -1 is used elsewhere as "no sound yet".
std::int16_t Key(int part, int track) {
    const TrackHeader& h = StyleHeaders(part, track);
    return static_cast<std::int16_t>(h.Sound + 128 * static_cast<std::int32_t>(h.BankSelectLsb));
}
// Compares the Sound alone. Two tracks that differ only in BankSelectLsb pass here but have
// different Keys, so the two tests can't be exchanged for each other.
bool SameSound(int part, int a, int b) { return StyleHeaders(part, a).Sound == StyleHeaders(part, b).Sound; }
bool Major(const CasmRecord& r) { return r.PlaysMajor != 0; }
bool Minor(const CasmRecord& r) { return r.PlaysMinor != 0; }
bool Seventh(const CasmRecord& r) { return r.PlaysSeventh != 0; }

// Keeps the editor's copy in step with a changed channel rule. It does nothing unless page 4 is
// current and the editor has set its callback.
void TransferToEditor(int part, int track) {
    if (CurrentPage == 4 && SffEditor.TransferCasmToEditTrack)
        SffEditor.TransferCasmToEditTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(track));
}

// Data tracks per destination channel; false when a data track has a channel outside 8-15.
bool CountChannels(int part, Counts& n) {
    // Entries 0 to 7 stay zero, which lets callers index the array directly by channel number.
    n.fill(0);
    bool known = true;
    for (int t = 0; t < 16; ++t) {
        if (!IsData(part, t)) continue;
        const std::uint8_t c = Rec(part, t).DestChannel;
        if (c >= 8 && c <= 15) ++n[c];
        else known = false;
    }
    // The counting goes on after an unknown channel, so the numbers are complete for channels 8 to
    // 15 even when the answer is false.
    return known;
}

// Lays a part out: channel 9, channel 8, blanks up to track 10, channels 10 to 14 and
// channel 15 to track 7, each channel taking grant(c) tracks or its own count when larger.
// false (nothing changed) when the part's tracks do not fit into sixteen.
bool LayOutPart(int part, const Counts& grants) {
    // The part after the last one is needed as well, because it holds the second half of the
    // scratch slots. Without it half of the tracks would have no copy to be placed from.
    if (!HasRow(part) || !HasRow(DestinationPartCount)) return false;
    Counts n{};
    const bool known = CountChannels(part, n);
    // Taking the larger of count and grant means a grant can only add empty tracks to a channel;
    // it never cuts off tracks that hold data.
    auto take = [&](int c) { return std::max(n[static_cast<std::size_t>(c)], grants[static_cast<std::size_t>(c)]); };
    int used = take(9) + take(8);
    // The two tracks before track 10 are used up even when channels 8 and 9 need fewer, since the
    // blanks below fill them.
    used = std::max(used, 2);
    for (int c = 10; c <= 14; ++c) used += take(c);
    // Channel 15 enters with its own count and not its grant: it gets whatever is left at the end.
    // With two tracks granted to each channel, channels 8 to 14 take 14 tracks and two remain for
    // channel 15.
    used += n[15];
    if (!known || used > 16) {
        LogError("SFF sort: part " + std::to_string(part) + " holds more tracks than its channel order has room for; "
                 "it keeps its order");
        return false;
    }
    // The copy has to be made after the check and before the first placing. From here on the
    // part's own tracks are overwritten, and the placing reads from the scratch slots only.
    CopySffPartToScratch(static_cast<std::uint8_t>(part));
    // t runs on from 8 to at most 24 without wrapping, so the distance used stays readable; "t &
    // 15" turns it into the real track, for example 18 into track 2.
    int t = 8;
    PlaceSffChannelTracks(static_cast<std::uint8_t>(part), 8, 9, static_cast<std::uint8_t>(take(9)));
    t += take(9);
    PlaceSffChannelTracks(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(t & 15), 8,
                          static_cast<std::uint8_t>(take(8)));
    t += take(8);
    // Reached when channels 9 and 8 together filled fewer than two tracks. Clearing removes what
    // the part held there before, which by now lives in the scratch slots.
    while (t < 10) {
        ClearStyleTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(t));
        InitCasmRecord(Rec(part, t), static_cast<std::uint8_t>(t));
        TransferToEditor(part, t);
        ++t;
    }
    for (int c = 10; c <= 14; ++c) {
        PlaceSffChannelTracks(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(t & 15),
                              static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(take(c)));
        t += take(c);
    }
    const int at = t & 15;
    // The tracks left up to and including track 7. With t = 13 that is 24 - 13 = 11 (13 to 15,
    // then 0 to 7); with t = 18, at is 2 and 8 - 2 = 6 remain. At t = 24 the part is full, and the
    // check above ensures that channel 15 then has no data.
    const int rest = t >= 24 ? 0 : (at < 9 ? 8 - at : 24 - at);
    PlaceSffChannelTracks(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(at), 15,
                          static_cast<std::uint8_t>(std::max(rest, 0)));
    return true;
}

// ---- Classification and balancing of one part (after a conversion).

// An empty track of an accompaniment channel gets no class: the sort that follows
// re-initialises it, and no move may count it or carry it to another channel.
bool HasNoClass(int part, int t) { return Rec(part, t).DestChannel >= 11 && !IsData(part, t); }

// Moves one channel's tracks from one class to another. However many tracks change, the counts
// move by one, since they count channels; if no track matched they stay as they are.
void MoveClass(int part, int from, int to, int channel, int& countFrom, int& countTo) {
    bool moved = false;
    for (int t = 0; t < 16; ++t) {
        CasmRecord& r = Rec(part, t);
        if (HasNoClass(part, t)) continue;
        if (r.DestChannel == channel && r.SourceChannel == from) {
            r.SourceChannel = static_cast<std::uint8_t>(to);
            moved = true;
        }
    }
    if (moved) {
        ++countTo;
        --countFrom;
    }
}

// Gives the accompaniment tracks new channels by their sound. While this runs, SourceChannel holds
// the class and DestChannel still the old channel, so tracks can be regrouped by where they came
// from; only the last loop turns classes into channels.
void ClassifyPart(int part) {
    // Taken before any record is changed, so the last loop leaves the same tracks alone as the
    // first one did.
    std::array<bool, 16> noClass{};
    for (int t = 0; t < 16; ++t) noClass[static_cast<std::size_t>(t)] = HasNoClass(part, t);
    for (const std::uint8_t t : kCyclic) {
        CasmRecord& r = Rec(part, t);
        if (noClass[t]) continue;
        // There is no upper limit here, so a track on a channel above 15 is classed as well and
        // ends on a channel from 11 to 15.
        if (r.DestChannel >= 11) {
            const int program = StyleHeaders(part, t).Sound & 127;
            int cls = 14;
            // Sorts by the program number without its higher bits: program 5 gives class 11,
            // program 50 class 13 and program 33, found in neither list, stays at 14.
            if (program <= 7 || (program >= 16 && program <= 20) || (program >= 24 && program <= 31)) cls = 11;
            else if (program == 44 || (program >= 48 && program <= 54) || (program >= 88 && program <= 103)) cls = 13;
            r.SourceChannel = static_cast<std::uint8_t>(cls);
        } else {
            // Channels below 11 are their own class, so the final copy back to DestChannel leaves
            // them unchanged.
            r.SourceChannel = r.DestChannel;
        }
    }
    // Each old channel counts for a single class, that of its first classed data track in cyclic
    // order. A channel whose first track has class 11 and whose second has class 13 sets chord
    // only, because each flag blocks the other two.
    bool chord[16] = {}, pad[16] = {}, phrase[16] = {};
    for (const std::uint8_t t : kCyclic) {
        const CasmRecord& r = Rec(part, t);
        if (!IsData(part, t) || r.DestChannel < 11 || r.DestChannel > 15) continue;
        const int c = r.DestChannel;
        if (r.SourceChannel == 11 && !pad[c] && !phrase[c]) chord[c] = true;
        if (r.SourceChannel == 13 && !chord[c] && !phrase[c]) pad[c] = true;
        if (r.SourceChannel == 14 && !chord[c] && !pad[c]) phrase[c] = true;
    }
    int nChord = 0, nPad = 0, nPhrase = 0;
    for (int c = 11; c <= 15; ++c) {
        nChord += chord[c];
        nPad += pad[c];
        nPhrase += phrase[c];
    }
    // The counts follow the moves, not the channels, so each loop is bounded.
    for (int guard = 0; nChord > 2 && guard < 8; ++guard) {
        // Aims at no more than two channels of class 11. Four of them with one of class 14 and
        // none of 13 go this way: one moves to 14, which is then full with two, and the next to
        // 13, leaving two, one and two.
        for (int c = 15; c >= 11 && nChord > 2 && nPhrase < 2; --c) MoveClass(part, 11, 14, c, nChord, nPhrase);
        for (int c = 15; c >= 11 && nPad == 0 && nChord > 2; --c) MoveClass(part, 11, 13, c, nChord, nPad);
    }
    // At most one channel of class 13 is wanted. Surplus ones fill class 11 up to two first, then
    // class 14.
    for (int guard = 0; nPad > 1 && guard < 8; ++guard) {
        for (int c = 15; c >= 11 && nPad > 1 && nChord < 2; --c) MoveClass(part, 13, 11, c, nPad, nChord);
        for (int c = 15; c >= 11 && nPad > 1 && nPhrase < 2; --c) MoveClass(part, 13, 14, c, nPad, nPhrase);
    }
    // Works from channel 11 upwards, unlike the two loops before it. Four channels of class 14 and
    // nothing else become two of class 11 and two of class 14, and class 13 stays empty.
    for (int guard = 0; nPhrase > 2 && guard < 8; ++guard) {
        for (int c = 11; c <= 15 && nChord < 2 && nPhrase > 2; ++c) MoveClass(part, 14, 11, c, nPhrase, nChord);
        for (int c = 11; c <= 15 && nPad == 0 && nPhrase > 2; ++c) MoveClass(part, 14, 13, c, nPhrase, nPad);
    }
    // Splits a class that came from several old channels. The old channel met first keeps 11 or
    // 14, and tracks from other old channels go to 12 or 15. This scan runs from track 0 and not
    // in cyclic order, which decides who comes first.
    int chord1 = -1, phrase1 = -1;
    for (int t = 0; t < 16; ++t) {
        if (!IsData(part, t)) continue;
        CasmRecord& r = Rec(part, t);
        if (r.SourceChannel == 11) {
            if (chord1 < 0) chord1 = r.DestChannel;
            else if (r.DestChannel != chord1) r.SourceChannel = 12;
        } else if (r.SourceChannel == 14) {
            if (phrase1 < 0) phrase1 = r.DestChannel;
            else if (r.DestChannel != phrase1) r.SourceChannel = 15;
        }
    }
    for (int t = 0; t < 16; ++t) {
        CasmRecord& r = Rec(part, t);
        if (!noClass[static_cast<std::size_t>(t)]) r.DestChannel = r.SourceChannel;
        // SourceChannel gets its ordinary value back, the track's own number. Left out, the class
        // would stay in the record as a source channel.
        r.SourceChannel = static_cast<std::uint8_t>(t);
    }
}

// Meant for the end of a sort. The copies in tracks 16 to 23 would otherwise remain as data tracks
// in the last part and the part after it.
void EmptyScratchSlots() {
    // With no destination parts the first index would be -1, hence the test on the next line.
    for (int part = DestinationPartCount - 1; part <= DestinationPartCount; ++part) {
        if (part < 0 || !HasRow(part)) continue;
        for (int t = 16; t < 24; ++t) {
            ClearStyleTrack(static_cast<std::uint8_t>(part), static_cast<std::uint8_t>(t));
            InitCasmRecord(Rec(part, t), static_cast<std::uint8_t>(t));
            TransferToEditor(part, t);
        }
    }
}

// The scratch slots lie in the last part and in the part after it. A channel-rule table laid
// out for fewer parts (reading a Yamaha style as a conversion source lays it out for the
// source's fifteen) gets the rows and slots the scratch slots need, as fresh records.
void EnsureScratchRows() {
    // ScratchPart(15) is the part after the last one, so the table needs one row more than there
    // are parts, plus one for counting from zero.
    const std::size_t rows = static_cast<std::size_t>(ScratchPart(15)) + 1;
    if (CasmTable.size() < rows) CasmTable.resize(rows);
    for (std::size_t p = static_cast<std::size_t>(std::max(ScratchPart(0), 0)); p < rows; ++p) {
        std::vector<CasmRecord>& row = CasmTable[p];
        const std::size_t had = row.size();
        if (had >= 24) continue;
        // Growing a row may move its records in memory. References from Rec taken before this call
        // must not be used after it. Existing records keep their values; only the added slots are
        // initialised.
        row.resize(24);
        for (std::size_t t = had; t < row.size(); ++t) InitCasmRecord(row[t], static_cast<std::uint8_t>(t));
    }
}

}  // namespace

// Copies header, channel rule and, on page 4, the editor's row of all sixteen tracks, since the
// placing later needs all three together. A slot missing from the header table is skipped.
void CopySffPartToScratch(std::uint8_t part) {
    EnsureScratchRows();
    for (int t = 0; t < 16; ++t) {
        const int sp = ScratchPart(t);
        const int st = ScratchTrack(t);
        if (!StyleHeaders.Contains(sp, st) || !StyleHeaders.Contains(part, t)) continue;
        CopyStyleTrack(part, 0, static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(sp), 0,
                       static_cast<std::uint8_t>(st));
        if (CasmRecord* to = CasmRecordAt(sp, st)) *to = Rec(part, t);
        if (CurrentPage == 4 && EditTrackTable.Contains(part, t) && EditTrackTable.Contains(sp, st))
            EditTrackTable(sp, st) = EditTrackTable(part, t);
    }
}

// Writes one channel's tracks from the scratch slots into the part, starting at startTrack and
// wrapping from 15 to 0. CopySffPartToScratch must have run for the same part. Tracks keep their
// cyclic order within the channel.
void PlaceSffChannelTracks(std::uint8_t part, std::uint8_t startTrack, std::uint8_t channel, std::uint8_t count) {
    int t = startTrack;
    int written = 0;
    for (const std::uint8_t d : kCyclic) {
        const int sp = ScratchPart(d);
        const int st = ScratchTrack(d);
        // Neither this test nor the loop looks at count: all data tracks of the channel are
        // written even when there are more. The caller must therefore have counted them and moved
        // its next start by at least that number.
        if (!IsData(sp, st) || Rec(sp, st).DestChannel != channel) continue;
        const auto track = static_cast<std::uint8_t>(t & 15);
        CopyStyleTrack(static_cast<std::uint8_t>(sp), 0, static_cast<std::uint8_t>(st), part, 0, track);
        Rec(part, track) = Rec(sp, st);
        // The copied record still names the track it came from, so SourceChannel is set to the new
        // place.
        Rec(part, track).SourceChannel = track;
        if (CurrentPage == 4) {
            if (EditTrackTable.Contains(sp, st) && EditTrackTable.Contains(part, track))
                EditTrackTable(part, track) = EditTrackTable(sp, st);
            if (SffEditor.WriteEditorSound) SffEditor.WriteEditorSound(DestinationModel, part, track);
        }
        ++t;
        ++written;
    }
    // Fills up to count with empty tracks. They carry the channel number all the same, so the
    // place stays reserved for that channel: count 3 with two data tracks leaves one such track
    // after them.
    while (written < count) {
        const auto track = static_cast<std::uint8_t>(t & 15);
        ClearStyleTrack(part, track);
        InitCasmRecord(Rec(part, track), track);
        Rec(part, track).DestChannel = channel;
        Rec(part, track).SourceChannel = track;
        ++written;
        ++t;
    }
}

void SortSffPartTracks(std::uint8_t part) {
    // Passing the part's own counts as grants adds no spare tracks to channels 8 to 14. The result
    // of the count can be ignored, because LayOutPart counts again and refuses the part itself.
    Counts own{};
    CountChannels(part, own);
    LayOutPart(part, own);
}

// Sees to it that tracks with different sounds share a channel only if they play for different
// chord types. A track that gets in the way is moved to another channel from 11 to 15, or stays
// where it is if none can take it.
void SeparateSffChannelSounds() {
    // The taken flags are not updated when a track moves, so two tracks may choose the same
    // channel in one sweep. The second sweep judges the parts again with the channels as they are
    // then.
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (int p = 0; p < DestinationPartCount; ++p) {
            if (!HasRow(p)) continue;
            bool majorTaken[16] = {}, minorTaken[16] = {}, seventhTaken[16] = {};
            std::int16_t channelKey[16];
            std::fill(std::begin(channelKey), std::end(channelKey), std::int16_t{-1});
            bool partnered[16] = {};
            auto onChannel = [&](int t, int c) { return IsData(p, t) && Rec(p, t).DestChannel == c; };
            for (const std::uint8_t t : kCyclic) {
                const CasmRecord& r = Rec(p, t);
                const int c = r.DestChannel;
                // The first data track in cyclic order that plays major leads its channel, and its
                // Key becomes the channel's sound. majorTaken keeps later major tracks from
                // replacing it.
                if (c < 11 || c > 15 || !IsData(p, t) || majorTaken[c] || !Major(r)) continue;
                majorTaken[c] = true;
                channelKey[c] = Key(p, t);
                for (const std::uint8_t k : kNoRhythm2) {
                    if (!onChannel(k, c)) continue;
                    const CasmRecord& rk = Rec(p, k);
                    // A track with the leader's sound, the leader included, only adds its chord
                    // types to those the channel covers.
                    if (SameSound(p, k, t)) {
                        minorTaken[c] = minorTaken[c] || Minor(rk);
                        seventhTaken[c] = seventhTaken[c] || Seventh(rk);
                        continue;
                    }
                    // A track with another sound may stay as a partner when none of its chord
                    // types is played by another track here. Sound 0 for major and sound 48 for
                    // minor can share channel 11; if the second also played major, they would
                    // collide.
                    bool collides = false;
                    for (const std::uint8_t m : kNoRhythm2) {
                        if (m == k || !onChannel(m, c)) continue;
                        const CasmRecord& rm = Rec(p, m);
                        if ((Major(rk) && Major(rm)) || (Minor(rk) && Minor(rm)) || (Seventh(rk) && Seventh(rm)))
                            collides = true;
                    }
                    if (!collides) {
                        minorTaken[c] = minorTaken[c] || Minor(rk);
                        seventhTaken[c] = seventhTaken[c] || Seventh(rk);
                        partnered[k] = true;
                    }
                }
            }
            // Channels without a major track get their sound here, from the first track that plays
            // minor or seventh. For a channel with a leader, only chord types not yet marked are
            // added.
            for (int c = 11; c <= 15; ++c) {
                for (const std::uint8_t t : kCyclic) {
                    if (!onChannel(t, c)) continue;
                    const CasmRecord& r = Rec(p, t);
                    if (!minorTaken[c] && Minor(r)) {
                        minorTaken[c] = true;
                        if (channelKey[c] == -1) channelKey[c] = Key(p, t);
                    }
                    if (!seventhTaken[c] && Seventh(r)) {
                        seventhTaken[c] = true;
                        if (channelKey[c] == -1) channelKey[c] = Key(p, t);
                    }
                }
            }
            for (const std::uint8_t t : kCyclic) {
                CasmRecord& r = Rec(p, t);
                const int c = r.DestChannel;
                // What passes is a data track that has neither the channel's Key nor a partner's
                // place.
                if (c < 11 || c > 15 || !IsData(p, t) || partnered[t] || Key(p, t) == channelKey[c]) continue;
                auto conflicts = [&](int d) {
                    return (majorTaken[d] && Major(r)) || (minorTaken[d] && Minor(r)) ||
                           (seventhTaken[d] && Seventh(r));
                };
                // A channel that already has this Key is preferred, and only then the first one
                // without a conflict, which may be unused. A major-only track of Key 48 thus goes
                // to channel 12 if that has Key 48 and no major yet, even when channel 11 is free.
                int target = -1;
                for (int d = 11; d <= 15 && target < 0; ++d)
                    if (!conflicts(d) && channelKey[d] == Key(p, t)) target = d;
                for (int d = 11; d <= 15 && target < 0; ++d)
                    if (!conflicts(d)) target = d;
                if (target >= 0) r.DestChannel = static_cast<std::uint8_t>(target);
            }
        }
    }
}

// Makes a channel carry the same sound in as many parts as it can. It first finds one
// representative Key for each channel, then exchanges channels inside single parts to match it.
// Exchanging renames whole channels, so the tracks that sounded together stay together.
void AlignSffChannelSounds() {
    std::array<std::int16_t, 16> representative{};
    const int mains = PartRoleCounts[0];
    auto exchange = [](int p, int a, int b) {
        for (int t = 0; t < 16; ++t) {
            CasmRecord& r = Rec(p, t);
            if (r.DestChannel == a) r.DestChannel = static_cast<std::uint8_t>(b);
            else if (r.DestChannel == b) r.DestChannel = static_cast<std::uint8_t>(a);
        }
    };
    // Representatives are worked out afresh after each round of exchanges. changed follows the
    // presence of accompaniment data and not an actual move, so the limit of five is what surely
    // ends the loop.
    for (int pass = 0; pass < 5; ++pass) {
        for (int c = 11; c <= 15; ++c) {
            std::vector<std::pair<std::int16_t, int>> list;
            for (int p = 0; p < DestinationPartCount; ++p) {
                if (!HasRow(p)) continue;
                for (int t = 0; t < 16; ++t) {
                    if (!IsData(p, t) || Rec(p, t).DestChannel != c) continue;
                    const std::int16_t key = Key(p, t);
                    // A track in a main part weighs three times as much as one elsewhere. Key 48
                    // in two main tracks has 6 and beats Key 0 with one main track and one other,
                    // which has 4.
                    const int weight = p < mains ? 3 : 1;
                    auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.first == key; });
                    if (it != list.end()) it->second += weight;
                    else list.emplace_back(key, weight);
                }
                // Once the main parts and the part right after them have given a Key, later parts
                // have no say. They are read only while the channel has not been found yet, or
                // when that next part has no row.
                if (!list.empty() && p == mains) break;
            }
            std::int16_t best = -1;
            int bestWeight = 0;
            for (const auto& [key, weight] : list) {
                // On equal weight the Key met first stays, so the result depends on part and track
                // order.
                if (weight > bestWeight) {
                    best = key;
                    bestWeight = weight;
                }
            }
            representative[static_cast<std::size_t>(c)] = list.empty() ? std::int16_t{-1} : best;
        }
        bool changed = false;
        for (int a = 11; a <= 15; ++a) {
            for (int b = a + 1; b <= 15; ++b) {
                // Two channels with the same representative: parts that lack this sound on channel
                // a have a and b exchanged, which may bring it over from b. In the next pass b can
                // then show a different Key.
                if (representative[static_cast<std::size_t>(a)] != representative[static_cast<std::size_t>(b)]) continue;
                for (int p = 0; p < DestinationPartCount; ++p) {
                    if (!HasRow(p)) continue;
                    bool owns = false, accompaniment = false;
                    for (int t = 0; t < 16; ++t) {
                        if (!IsData(p, t)) continue;
                        if (Rec(p, t).DestChannel == a && Key(p, t) == representative[static_cast<std::size_t>(a)])
                            owns = true;
                        if (Rec(p, t).DestChannel >= 11) accompaniment = true;
                    }
                    if (owns) continue;
                    for (int t = 0; t < 16; ++t) {
                        if (!IsData(p, t) || Rec(p, t).DestChannel < 11) continue;
                        CasmRecord& r = Rec(p, t);
                        if (r.DestChannel == a) r.DestChannel = static_cast<std::uint8_t>(b);
                        else if (r.DestChannel == b) r.DestChannel = static_cast<std::uint8_t>(a);
                    }
                    if (accompaniment) changed = true;
                }
            }
        }
        if (!changed) break;
    }
    for (int sweep = 0; sweep < 2; ++sweep) {
        for (int c = 11; c <= 15; ++c) {
            const std::int16_t rc = representative[static_cast<std::size_t>(c)];
            for (int p = 0; p < DestinationPartCount; ++p) {
                if (!HasRow(p)) continue;
                for (int g = 0; g < 16; ++g) {
                    // Looks at tracks that don't carry the channel's representative sound; an
                    // empty track on the channel counts as such too.
                    if (Rec(p, g).DestChannel != c || (IsData(p, g) && Key(p, g) == rc)) continue;
                    bool exchanged = false;
                    for (int h = 0; h < 16; ++h) {
                        const CasmRecord& rh = Rec(p, h);
                        // The range test must come before the next line, which uses the channel as
                        // an index into an array of sixteen.
                        if (!IsData(p, h) || rh.DestChannel < 11 || rh.DestChannel > 15 || Key(p, h) != rc) continue;
                        // A track already on a channel it represents is left there, otherwise one
                        // channel would be put right at the cost of another.
                        if (Key(p, h) == representative[rh.DestChannel]) continue;
                        const int a = Rec(p, g).DestChannel;
                        const int b = rh.DestChannel;
                        if (a != b) exchange(p, a, b);
                        exchanged = true;
                    }
                    if (exchanged) continue;
                    // No track to exchange with was found, so the whole channel may move to w,
                    // provided w stands for this sound and has no data in this part. With data
                    // there, two groups would be merged.
                    for (int w = 11; w <= 15; ++w) {
                        if (Key(p, g) != representative[static_cast<std::size_t>(w)]) continue;
                        bool hasW = false;
                        for (int t = 0; t < 16; ++t)
                            if (IsData(p, t) && Rec(p, t).DestChannel == w) hasW = true;
                        if (hasW) continue;
                        // Read once before the loop, because the loop changes track g too.
                        // Compared with the live value, the tracks after g would no longer match.
                        const int current = Rec(p, g).DestChannel;
                        for (int t = 0; t < 16; ++t)
                            if (Rec(p, t).DestChannel == current) Rec(p, t).DestChannel = static_cast<std::uint8_t>(w);
                    }
                }
            }
        }
    }
}

// Brings tracks of one sound that were split by chord type back onto the channel of the track that
// plays major. It doesn't ask whether that channel already plays the chord type, so
// SortYamahaTracks runs SeparateSffChannelSounds once more afterwards.
void JoinSffChordVariants(std::uint8_t part) {
    if (!HasRow(part)) return;
    for (const std::uint8_t d : kCyclic) {
        const CasmRecord& rd = Rec(part, d);
        const int c = rd.DestChannel;
        if (c < 11 || c > 15 || !IsData(part, d)) continue;
        // Weighs major 1, minor 2 and seventh 4 over the channel's tracks of this sound. One track
        // for major and one for minor and seventh make 7, so nothing is missing.
        int sum = 0;
        for (int h = 0; h < 16; ++h) {
            const CasmRecord& r = Rec(part, h);
            if (r.DestChannel != c || !SameSound(part, h, d)) continue;
            sum += (Major(r) ? 1 : 0) + (Minor(r) ? 2 : 0) + (Seventh(r) ? 4 : 0);
        }
        if (sum >= 7 || !Major(rd)) continue;
        const bool joinMinor = !Minor(rd);
        const bool joinSeventh = !Seventh(rd);
        for (const std::uint8_t k : kNoRhythm2) {
            CasmRecord& rk = Rec(part, k);
            if (rk.DestChannel < 11 || !SameSound(part, k, d)) continue;
            // If d on channel 11 plays major only, a track of the same Sound on channel 13 that
            // plays minor moves to 11.
            if ((joinMinor && Minor(rk)) || (joinSeventh && Seventh(rk))) rk.DestChannel = static_cast<std::uint8_t>(c);
        }
    }
}

namespace {

// Position of a track in the cyclic order: track 8 is 0, track 15 is 7, track 0 is 8 and track 7
// is 15.
int Cyclic(int track) { return (track + 8) & 15; }

// The raw indices of the data tracks of the channels in the main parts.
std::vector<int> MainTracksOf(std::initializer_list<int> channels) {
    // Holds plain track numbers from several parts, so a number can occur more than once.
    std::vector<int> tracks;
    for (int p = 0; p < PartRoleCounts[0] && p < DestinationPartCount; ++p) {
        if (!HasRow(p)) continue;
        for (int t = 0; t < 16; ++t) {
            if (!IsData(p, t)) continue;
            for (const int c : channels)
                if (Rec(p, t).DestChannel == c) tracks.push_back(t);
        }
    }
    return tracks;
}

// Compares plain track numbers and not cyclic positions: of tracks 14 and 2 it returns 2.
int SmallestOr(const std::vector<int>& tracks, int fallback) {
    return tracks.empty() ? fallback : *std::min_element(tracks.begin(), tracks.end());
}

// Moves the part's tracks of the channel to end at base, counting back (tracks 7, 6, ...
// are scanned from the end of the cyclic order).
void ShiftChannelBlock(int p, int channel, int base, int count) {
    int k = 0;
    if (count <= 0) return;
    // Visits tracks 7 down to 0, then 15 down to 9. With base 5 and tracks 1 and 2 on the channel,
    // track 2 goes to 5 and then track 1 to 4, so their order is kept.
    for (int i = 15; i >= 1; --i) {
        const int t = (i + 8) & 15;
        if (!IsData(p, t) || Rec(p, t).DestChannel != channel) continue;
        const int to = (base - k) & 15;
        // Moves only into an empty slot. A track that stays still counts in k, so the next one
        // aims one slot lower and not at the same slot.
        if (!IsData(p, to) && t <= base - k + 16)
            SwapSffTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(p),
                          static_cast<std::uint8_t>(to));
        if (++k == count) break;
    }
}

}  // namespace

// The channel blocks of every part end at common slots when no common layout fits.
void PackSffParts() {
    const int parts = DestinationPartCount;
    // The bass end of the main parts.
    int bassEnd = 0;
    bool anyBass = false;
    for (int p = 0; p < PartRoleCounts[0] && p < parts; ++p) {
        if (!HasRow(p)) continue;
        int last = -1;
        for (const std::uint8_t t : kCyclic)
            if (IsData(p, t) && Rec(p, t).DestChannel == 10) last = t;
        if (last >= 0) {
            bassEnd = std::max(bassEnd, last);
            anyBass = true;
        }
    }
    // The first track after the longest bass block of the main parts, where the accompaniment is
    // meant to begin in every part.
    const int b = anyBass ? bassEnd + 1 : 1;

    std::vector<Counts> own(static_cast<std::size_t>(std::max(parts, 0)));
    for (int p = 0; p < parts; ++p) {
        if (!HasRow(p)) continue;
        Counts& n = own[static_cast<std::size_t>(p)];
        const bool known = CountChannels(p, n);
        Counts laid = n;
        // Channels 9 and 8 fill at least tracks 8 and 9, so that the bass begins no earlier than
        // track 10.
        if (laid[8] + laid[9] < 2) laid[8] = 2 - laid[9];
        const int accompaniment = n[11] + n[12] + n[13] + n[14] + n[15];
        // 24 - b is the room from track b round to track 7. With b = 12 a part with more than
        // twelve accompaniment tracks is left alone.
        if (!known || 24 - b < accompaniment) continue;
        int t = 8 + laid[9] + laid[8];
        // Widens the bass block with empty tracks up to b. With t = 10, b = 12 and one bass track,
        // the block takes two tracks and channel 11 starts at 12; three bass tracks would pass b,
        // so their own count is used.
        int bass = Cyclic((t + n[10]) & 15) > Cyclic(b & 15) ? n[10] : b - t;
        bass = std::max(bass, n[10]);   // every bass track keeps a place
        int used = laid[9] + laid[8] + bass;
        for (int c = 11; c <= 15; ++c) used += n[static_cast<std::size_t>(c)];
        if (used > 16) {
            LogError("SFF layout: part " + std::to_string(p) + " does not fit the packed layout; it keeps its order");
            continue;
        }
        CopySffPartToScratch(static_cast<std::uint8_t>(p));
        t = 8;
        PlaceSffChannelTracks(static_cast<std::uint8_t>(p), 8, 9, static_cast<std::uint8_t>(laid[9]));
        t += laid[9];
        PlaceSffChannelTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t & 15), 8,
                              static_cast<std::uint8_t>(laid[8]));
        t += laid[8];
        PlaceSffChannelTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t & 15), 10,
                              static_cast<std::uint8_t>(bass));
        t += bass;
        for (int c = 11; c <= 14; ++c) {
            PlaceSffChannelTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t & 15),
                                  static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(n[static_cast<std::size_t>(c)]));
            t += n[static_cast<std::size_t>(c)];
        }
        const int at = t & 15;
        const int rest = t >= 24 ? 0 : (at < 9 ? 8 - at : 24 - at);
        PlaceSffChannelTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(at), 15,
                              static_cast<std::uint8_t>(std::max(rest, 0)));
    }
    // Counts data tracks only, so the empty places added above don't enter the block sizes used
    // from here on.
    for (int p = 0; p < parts; ++p) {
        if (!HasRow(p)) continue;
        Counts n{};
        CountChannels(p, n);
        own[static_cast<std::size_t>(p)] = n;
    }

    // Phrase 2 to the end of every part.
    for (int p = 0; p < parts; ++p) {
        if (!HasRow(p)) continue;
        const int count = own[static_cast<std::size_t>(p)][15];
        int k = 0;
        // Counts back from track 7: the last track of channel 15 goes to 7, the one before it to
        // 6. Unlike ShiftChannelBlock this swaps without asking whether the target is empty.
        for (int i = 15; i >= 1 && k < count; --i) {
            const int t = (i + 8) & 15;
            if (!IsData(p, t) || Rec(p, t).DestChannel != 15) continue;
            SwapSffTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(p),
                          static_cast<std::uint8_t>(7 - k));
            ++k;
        }
    }
    // Gives the slot just before the channel 15 tracks of the main parts: a smallest track of 6
    // gives 5. Without such tracks the fallback 8 gives 7.
    int e15 = std::min(SmallestOr(MainTracksOf({15}), 8), 8);
    e15 = e15 == 0 ? 15 : e15 - 1;
    for (int p = 0; p < parts; ++p) {
        if (!HasRow(p)) continue;
        const Counts& n = own[static_cast<std::size_t>(p)];
        // If e15 is 7, the main parts have kept no room at the end for channel 15. A part with two
        // such tracks then ends its channel 14 at 5 instead.
        ShiftChannelBlock(p, 14, e15 < 7 ? e15 : e15 - n[15], n[14]);
    }
    // Each block end is derived from the one before it and from where that channel now starts in
    // the main parts. The order 15, 14, 13, 12 is therefore fixed: each line reads the result of
    // the shifts above it.
    const int e14 = (std::min(e15, SmallestOr(MainTracksOf({14}), 16)) - 1) & 15;
    for (int p = 0; p < parts; ++p)
        if (HasRow(p)) ShiftChannelBlock(p, 13, e14, own[static_cast<std::size_t>(p)][13]);
    const int e13 = (std::min(e14, SmallestOr(MainTracksOf({13}), 16)) - 1) & 15;
    for (int p = 0; p < parts; ++p)
        if (HasRow(p)) ShiftChannelBlock(p, 12, e13, own[static_cast<std::size_t>(p)][12]);

    const std::vector<int> rhythm = MainTracksOf({8, 9});
    // The last rhythm track of the main parts, but at least 10, so the bass moved below never
    // starts before track 11.
    const int r = std::max(rhythm.empty() ? 10 : *std::max_element(rhythm.begin(), rhythm.end()), 10);
    const int e12 = (std::min(e13, SmallestOr(MainTracksOf({12}), 16)) - 1) & 15;
    const int c11 = std::min(e12, SmallestOr(MainTracksOf({11}), 16));
    for (int p = 0; p < parts; ++p) {
        if (!HasRow(p)) continue;
        int first = -1;
        for (const std::uint8_t t : kCyclic) {
            if (IsData(p, t) && Rec(p, t).DestChannel == 10 && t <= r) {
                first = t;
                break;
            }
        }
        if (first < 0) continue;
        const int next = (r + 1) & 15;
        if (IsData(p, next) || Cyclic(next) == c11) continue;
        // Moves the bass block as a whole to start right after r: with first = 10, r = 11 and two
        // bass tracks, track 11 goes to 13 and track 10 to 12.
        for (int n = own[static_cast<std::size_t>(p)][10]; n >= 1; --n)
            SwapSffTracks(static_cast<std::uint8_t>(p), static_cast<std::uint8_t>((first + n - 1) & 15),
                          static_cast<std::uint8_t>(p), static_cast<std::uint8_t>((r + n) & 15));
    }
}

// Tries three layouts from the most to the least uniform: one for all parts, one for the main
// parts alone, and at last the packed one. Parts should be sorted by channel beforehand, because a
// part that a layout leaves out keeps the order it has.
void AlignSffPartLayouts(std::int16_t silent) {
    Counts most{};
    for (int p = 0; p < DestinationPartCount; ++p) {
        if (!HasRow(p)) continue;
        Counts n{};
        CountChannels(p, n);
        for (int c = 8; c <= 15; ++c) most[static_cast<std::size_t>(c)] = std::max(most[static_cast<std::size_t>(c)], n[static_cast<std::size_t>(c)]);
    }
    int s = 0;
    for (int c = 10; c <= 15; ++c) s += most[static_cast<std::size_t>(c)];
    // Channels 10 to 15 may take fourteen tracks, as the first two belong to channels 9 and 8. If
    // those need more, LayOutPart finds out for the part concerned and leaves it unchanged.
    if (s <= 14) {
        Counts grants = most;
        const bool simple = SourceModel == 39 || EasyStyle != 0;
        if (silent != 0 && (simple || Get7thFromMajor != 0)) {
            // A fixed grant replaces the largest counts here. A part with more tracks on a channel
            // than the grant still keeps them all.
            for (int c = 8; c <= 15; ++c) grants[static_cast<std::size_t>(c)] = simple ? 1 : 2;
        } else if (silent == 0 && std::all_of(most.begin() + 8, most.end(), [](int m) { return m <= 2; })) {
            // Two tracks for each channel make exactly sixteen, so channel 10 starts at track 12
            // and channel 15 at track 6 in every part that fits.
            for (int c = 8; c <= 15; ++c) grants[static_cast<std::size_t>(c)] = 2;
        }
        for (int p = 0; p < DestinationPartCount; ++p) LayOutPart(p, grants);
        return;
    }
    // Too many channels for one layout: the main parts alone, when they fit.
    Counts mains{};
    for (int p = 0; p < PartRoleCounts[0] && p < DestinationPartCount; ++p) {
        if (!HasRow(p)) continue;
        Counts n{};
        CountChannels(p, n);
        for (int c = 8; c <= 15; ++c) mains[static_cast<std::size_t>(c)] = std::max(mains[static_cast<std::size_t>(c)], n[static_cast<std::size_t>(c)]);
    }
    if (mains[8] + mains[9] < 2) mains[8] = 2 - mains[9];
    int total = 0;
    for (int c = 8; c <= 15; ++c) total += mains[static_cast<std::size_t>(c)];
    if (total <= 16) {
        // The other parts are not touched and stay as SortSffPartTracks left them.
        for (int p = 0; p < PartRoleCounts[0] && p < DestinationPartCount; ++p) LayOutPart(p, mains);
        return;
    }
    PackSffParts();
}

// With silent zero the user is asked first and only the track order changes. Otherwise the
// accompaniment channels are assigned anew as well, without a question.
void SortYamahaTracks(std::int16_t silent) {
    if (silent == 0 && ShowMessage(2, MessageTexts[157], 1, 4, std::string(), true) != 6) return;
    SetMousePointer(11);
    // Has to come before the first HasRow, which would reject a last part whose rule row is still
    // too short.
    EnsureScratchRows();
    if (silent != 0)
        for (int p = 0; p < DestinationPartCount; ++p)
            if (HasRow(p)) ClassifyPart(p);
    // Classes are assigned before this sort because it goes by DestChannel. Afterwards the tracks
    // of each channel lie together for the steps that pick a "first" track.
    for (int p = 0; p < DestinationPartCount; ++p) SortSffPartTracks(static_cast<std::uint8_t>(p));
    if (silent != 0) {
        SeparateSffChannelSounds();
        AlignSffChannelSounds();
        for (int p = 0; p < DestinationPartCount; ++p) JoinSffChordVariants(static_cast<std::uint8_t>(p));
        SeparateSffChannelSounds();
        // The steps above changed channels without moving tracks, so the order has to be made
        // again. Parts that the common layout doesn't reach keep the order from this sort.
        for (int p = 0; p < DestinationPartCount; ++p) SortSffPartTracks(static_cast<std::uint8_t>(p));
    }
    AlignSffPartLayouts(silent);
    // Only now are the scratch slots free, since the layouts just before still copy parts through
    // them.
    EmptyScratchSlots();
    if (silent == 0) Host().feedback->Beep();
    SetMousePointer(0);
    ShowStatus(-1);
}

}  // namespace qv
