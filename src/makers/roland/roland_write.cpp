// Writing the style in memory as a Roland .STL or .STH file: the preparation of the style
// model, the header and the tables, the rest and shared tracks, the save with its database
// update, the memory information and the empty templates.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "common/error_log.h"
#include "common/file_io.h"
#include "common/message_box.h"
#include "common/name_cleaning.h"
#include "common/part_names.h"
#include "common/paths.h"
#include "common/platform.h"
#include "common/rounding.h"
#include "common/status_line.h"
#include "common/strings.h"
#include "convert/convert_state.h"
#include "convert/track_lookup.h"
#include "convert/track_names.h"
#include "makers/common/save_flow.h"
#include "makers/roland/roland.h"
#include "makers/roland/roland_tables.h"
#include "model/bar_ticks.h"
#include "model/content_tests.h"
#include "model/identical_parts.h"
#include "model/memory_manager.h"
#include "state/model_name.h"
#include "state/program_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

// Share indices start at 0, so -1 can mark a track that writes its own block.
constexpr int kNoShare = -1;

// Numbers a track in the order the build writes them: track, then level, type and chord. With
// level 0-1, type 0-5 and chord 0-2 the number can be taken apart again. Track 2, level 1, type 4,
// chord 1 gives 72 + 18 + 12 + 1 = 103, and back: 103 / 36 = 2, 31 / 18 = 1, 13 / 3 = 4, 103 % 3 =
// 1.
int ShareIndex(int track, int level, int type, int chord) { return 36 * track + 18 * level + 3 * type + chord; }

// A slot outside the header table and a track with fewer than two events both count as empty.
bool TrackHasEvents(std::uint8_t part, std::uint8_t slot) {
    return StyleHeaders.Contains(part, slot) && StyleHeaders(part, slot).EventCount >= 2;
}

// Two tracks that one data block can serve: the same track number (the drum track's notes
// are written one tick long, and each track has its own default pan, reverb and chorus),
// the same events in every byte (velocities, controller values and variations too, which
// the common comparison leaves out), the same length entry and the same measure, so that
// the shared block reads back as each of them.
bool TracksShareOneBlock(const std::vector<std::uint8_t>& header, int typeA, int levelA, int trackA, int chordA,
                         int typeB, int levelB, int trackB, int chordB) {
    if (trackA != trackB) return false;
    // The style model counts a part as 2 * type + level and a slot as 8 * chord + track: type 3,
    // level 1 is part 7, and chord 2, track 5 is slot 21.
    const auto partA = static_cast<std::uint8_t>(2 * typeA + levelA), partB = static_cast<std::uint8_t>(2 * typeB + levelB);
    const auto slotA = static_cast<std::uint8_t>(8 * chordA + trackA), slotB = static_cast<std::uint8_t>(8 * chordB + trackB);
    if (!StyleHeaders.Contains(partA, slotA) || !StyleHeaders.Contains(partB, slotB)) return false;
    const TrackHeader& a = StyleHeaders(partA, slotA);
    const TrackHeader& b = StyleHeaders(partB, slotB);
    if (a.EventCount != b.EventCount || a.FirstEvent < 0 || b.FirstEvent < 0) return false;
    // The block's initial settings come from the header where the events leave a setting
    // open, so the headers must say the same too.
    if (a.Sound != b.Sound || a.BankSelectMsb != b.BankSelectMsb || a.BankSelectLsb != b.BankSelectLsb ||
        a.Volume != b.Volume || a.Expression != b.Expression || a.Pan != b.Pan || a.Reverb != b.Reverb ||
        a.Chorus != b.Chorus || a.Resonance != b.Resonance || a.Brightness != b.Brightness)
        return false;
    // Both event ranges must lie inside StyleEvents, or the loop below would read past its end.
    // The sums are made in 64 bits so that a large start plus a large count cannot overflow.
    const auto size = static_cast<std::int64_t>(StyleEvents.size());
    if (a.FirstEvent + std::int64_t{a.EventCount} > size || b.FirstEvent + std::int64_t{b.EventCount} > size) return false;
    const auto ta = static_cast<std::uint8_t>(typeA), la = static_cast<std::uint8_t>(levelA);
    const auto tb = static_cast<std::uint8_t>(typeB), lb = static_cast<std::uint8_t>(levelB);
    if (GetRolandTrackLength(header, ta, la, static_cast<std::uint8_t>(trackA), static_cast<std::uint8_t>(chordA)) !=
            GetRolandTrackLength(header, tb, lb, static_cast<std::uint8_t>(trackB), static_cast<std::uint8_t>(chordB)) ||
        GetRolandPartMeasure(header, ta, la) != GetRolandPartMeasure(header, tb, lb))
        return false;
    // The E-600/500/300 takes every track's length from its part's drum track.
    if (DestinationModel == kRolandE500Model &&
        (!StyleHeaders.Contains(partA, 0) || !StyleHeaders.Contains(partB, 0) ||
         StyleHeaders(partA, 0).LengthBars != StyleHeaders(partB, 0).LengthBars))
        return false;
    // An end marker closes the comparison early. The tracks are equal when both reach it at the
    // same index, and whatever the counts still cover after it is not compared.
    for (std::int32_t i = 0; i < a.EventCount; ++i) {
        const MidiEvent& x = StyleEvents[static_cast<std::size_t>(a.FirstEvent + i)];
        const MidiEvent& y = StyleEvents[static_cast<std::size_t>(b.FirstEvent + i)];
        if (IsEndMarker(x) || IsEndMarker(y)) return IsEndMarker(x) && IsEndMarker(y);
        if (x.Time != y.Time || x.Status != y.Status || x.Data1 != y.Data1 || x.Data2 != y.Data2 ||
            x.LengthLow != y.LengthLow || x.LengthHigh != y.LengthHigh)
            return false;
    }
    // Reached when the counted events all match and none of them is an end marker, which includes
    // two tracks with no events.
    return true;
}

// Copies the 24 slots of a part, three chords of eight tracks. The part's measure is a separate
// entry, copied with CopyRolandPartMeasure.
void CopyPartTracks(std::uint8_t from, std::uint8_t to) {
    for (std::uint8_t s = 0; s < 24; ++s) CopyRolandTrack(from, s, to, s);
}

// Part length in Roland ticks from the kept header, as the automatic variations need it.
std::int32_t PartLengthOf(std::uint8_t part, const std::vector<std::uint8_t>& header) {
    // The low byte of a measure is the numerator and the high byte the power of two of the
    // denominator: 0x0204 is 4 over 1 << 2, so 4/4. A zero numerator or a power above 6 leaves the
    // default time signature.
    const std::int32_t measure = GetRolandPartMeasure(header, part / 2, part % 2);
    TimeSignature s;
    if ((measure & 0xFF) > 0 && (measure >> 8) <= 6) {
        s.Numerator = static_cast<std::uint8_t>(measure & 0xFF);
        s.Denominator = static_cast<std::uint8_t>(1 << (measure >> 8));
    }
    // BarTicks is shared state. It holds this part's bar while the length is worked out and is put
    // back before the return, so a caller sees no change. A signature without a usable bar length
    // counts as 768 ticks.
    const std::int16_t saved = BarTicks;
    BarTicks = GetBarTicks(s) > 0 ? GetBarTicks(s) : 768;
    std::uint8_t p = part;
    const std::int32_t length = StyleToRolandTicks(GetRolandPartLength(p, header));
    BarTicks = saved;
    return length;
}

// The style model's preparation (steps 1 to 6 of the build).
void PrepareStyle(std::array<std::int32_t, 13>& partLengths) {
    // The tempo is a divisor two lines below, so zero or less is replaced by 120. For 120 the
    // stored value is 500000 / 120 = 4166, the fraction dropped.
    const std::int32_t tempo = DestinationTempo > 0 ? DestinationTempo : 120;
    std::vector<std::uint8_t> header = RolandKeptHeader();
    PutU16BE(header, 20, 500000 / tempo);
    StoreRolandKeptHeader(header);
    // Fills these parts when they are empty. Parts 6 and 8 stand in for each other, as do 7 and 9,
    // and the rest take part 2. With 6 and 8 both empty, 6 falls back to part 2, and 8, reached
    // later, then finds 6 as its donor.
    for (const std::uint8_t p : {0, 1, 6, 7, 8, 9, 10, 11}) {
        if (StylePartHasData(p)) continue;
        std::uint8_t donor = 2;
        if (p == 6 || p == 7) donor = static_cast<std::uint8_t>(p + 2);
        if (p == 8 || p == 9) donor = static_cast<std::uint8_t>(p - 2);
        if (donor != 2 && !StylePartHasData(donor)) donor = 2;
        CopyPartTracks(donor, p);
        // The copied tracks were made for the donor's bar, so its measure goes with them.
        CopyRolandPartMeasure(donor, p);
    }
    // Slots 0-7 are the first chord group and 16-23 the third. In these four parts the third group
    // becomes a copy of the first.
    if (InEnd7thMajor != 0) {
        for (const std::uint8_t p : {0, 1, 10, 11}) {
            // The save tells each seventh track the copy changes: one that was empty and
            // stays empty, or that plays as its major track already, is no change.
            header = RolandKeptHeader();
            ReplacedChordGroup replaced{p, 2, 0, {}};
            for (std::uint8_t t = 0; t < 8; ++t) {
                const auto seventh = static_cast<std::uint8_t>(16 + t);
                const bool bothEmpty = !TrackHasEvents(p, t) && !TrackHasEvents(p, seventh);
                // The comparison has to come before the copy below, because afterwards the two
                // tracks would no longer show what was lost.
                if (!bothEmpty && !TracksShareOneBlock(header, p / 2, p % 2, t, 0, p / 2, p % 2, t, 2))
                    replaced.changedTracks.push_back(seventh);
                CopyRolandTrack(p, t, p, seventh);
            }
            // The group is noted even when no track changed. Its changedTracks list is then empty.
            NoteReplacedChordGroup(std::move(replaced));
        }
    }
    if (DrumsMaMi7 != 0) {
        for (std::uint8_t p = 0; p < 12; ++p) {
            for (std::uint8_t c = 1; c <= 2; ++c) {
                header = RolandKeptHeader();
                // The first chord's drum track replaces that of chords 1 and 2, slots 8 and 16,
                // where the length entries agree. A chord with a different drum length keeps its
                // own drums.
                if (GetRolandTrackLength(header, p / 2, p % 2, 0, 0) == GetRolandTrackLength(header, p / 2, p % 2, 0, c))
                    CopyRolandTrack(p, 0, p, static_cast<std::uint8_t>(8 * c));
            }
        }
    }
    if (AutoVari != 0) {
        // With parts 4 and 5 both empty, part 5 is made from part 3. In each slot the plain copy
        // to part 5 comes first, because the next call writes part 3 onto itself with the last
        // argument set.
        if (!StylePartHasData(4) && !StylePartHasData(5)) {
            for (std::uint8_t s = 0; s < 24; ++s) {
                CopyRolandTrack(3, s, 5, s);
                CopyRolandTrack(3, s, 3, s, true);
            }
            CopyRolandPartMeasure(3, 5);
        }
        // Parts go in pairs, 0 with 1, 2 with 3 and so on. An empty one takes the tracks of its
        // filled partner: with 4 empty and 5 filled, 4 takes those of 5. When both are empty, both
        // stay so.
        for (std::uint8_t p = 0; p < 12; ++p) {
            const std::uint8_t partner = static_cast<std::uint8_t>(p % 2 == 0 ? p + 1 : p - 1);
            if (StylePartHasData(partner) && !StylePartHasData(p)) CopyPartTracks(partner, p);
            partLengths[p] = PartLengthOf(p, RolandKeptHeader());
        }
        // Looks at each pair and chord for parts that sound alike. If tracks 2-7 match in both,
        // one of those tracks in the even part is picked and rewritten, so that the pair differs.
        // Tracks 0 and 1 are neither compared nor picked.
        for (std::uint8_t p = 0; p < 12; p += 2) {
            for (std::uint8_t c = 0; c < 3; ++c) {
                bool equal = true;
                for (std::uint8_t t = 2; t <= 7 && equal; ++t)
                    equal = TracksAreEqual(StyleData, p, 8 * c + t, static_cast<std::uint8_t>(p + 1), 8 * c + t);
                if (!equal) continue;
                // The pick is the track with the highest program number, leaving out 120, and the
                // lower track wins a tie. Programs 24, 48, 120 and 48 on tracks 2-5 choose track
                // 3. Since the search starts from 0, a track with program 0 cannot win, and track
                // 7 remains when no track qualifies.
                int chosen = 7;
                int highest = 0;
                for (std::uint8_t t = 2; t <= 7; ++t) {
                    const auto s = static_cast<std::uint8_t>(8 * c + t);
                    if (TrackIsEmpty(StyleData, p, s)) continue;
                    const std::int32_t sound = GetTrackSound(DestinationModel, p, s);
                    if (sound == -1) continue;
                    // Brings the sound into 0-127 even when it is negative, as C++ gives a
                    // negative remainder there: -5 becomes (-5 + 128) % 128 = 123.
                    const int program = static_cast<int>(((sound % 128) + 128) % 128);
                    if (program == 120 || program <= highest) continue;
                    highest = program;
                    chosen = t;
                }
                const auto s = static_cast<std::uint8_t>(8 * c + chosen);
                // Notes the style loses here are told with the save (an E-600/500/300's Basic
                // intros, fills and endings are copies of their Advanced ones: each loses one).
                if (!TrackIsEmpty(StyleData, p, s)) NoteVariedTrack(p, static_cast<std::uint8_t>(p + 1), s);
                CopyRolandTrack(p, s, p, s, true);
            }
        }
    }
}

}  // namespace

// The tables have eight type slots for the six types in use, and this fills the spare slots 3 and
// 6. It reads the entries of slots 2 and 5, so it must run after the tracks are written. Its
// offsets are those of the .STL layout, so it must run before MapRolandStlToSth.
void FillRolandSpareSlots(std::vector<std::uint8_t>& image) {
    // Measures are two bytes each at 24 + 4 * slot + 2 * level. Slot 2 sits at 32 and 34 and goes
    // to slot 3 at 36 and 38; slot 5 sits at 44 and 46 and goes to slot 6 at 48 and 50.
    const std::array<std::pair<int, int>, 4> measures = {{{32, 36}, {34, 38}, {44, 48}, {46, 50}}};
    for (const auto& [from, to] : measures) {
        image[static_cast<std::size_t>(to)] = image[static_cast<std::size_t>(from)];
        image[static_cast<std::size_t>(to) + 1] = image[static_cast<std::size_t>(from) + 1];
    }
    for (int track = 0; track < 8; ++track)
        for (int level = 0; level < 2; ++level)
            for (int chord = 0; chord < 3; ++chord)
                for (const auto& [spare, from] : {std::pair<int, int>{3, 2}, std::pair<int, int>{6, 5}}) {
                    // Three tables share this index: pointers of four bytes from 58, lengths of
                    // two bytes from 1594 and sizes of two bytes from 2362. Track 1, level 1,
                    // spare 3, chord 2 is entry 48 + 24 + 9 + 2 = 83, so its pointer is at 390,
                    // its length at 1760 and its size at 2528.
                    const std::size_t to = static_cast<std::size_t>(48 * track + 24 * level + 3 * spare + chord);
                    const std::size_t src = static_cast<std::size_t>(48 * track + 24 * level + 3 * from + chord);
                    // For the E-86 the spare tracks are marked empty. The other models get a copy
                    // of the neighbour's three entries, so both slots lead to the same data block
                    // and no bytes are added to the file.
                    if (DestinationModel == kRolandE86Model) {
                        PutU32LE(image, 58 + 4 * to, 0xFFFFFFFFu);
                        PutU16BE(image, 1594 + 2 * to, kRolandEmptyLength);
                        PutU16LE(image, 2362 + 2 * to, 0);
                    } else {
                        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(58 + 4 * src), 4, image.begin() + static_cast<std::ptrdiff_t>(58 + 4 * to));
                        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(1594 + 2 * src), 2, image.begin() + static_cast<std::ptrdiff_t>(1594 + 2 * to));
                        std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(2362 + 2 * src), 2, image.begin() + static_cast<std::ptrdiff_t>(2362 + 2 * to));
                    }
                }
}

// Builds the file in SaveBuffer and returns its size in bytes, or 0 on failure, with the reason in
// the log and in failure when that is not null. It prepares the style, maps equal tracks, plans
// lengths, writes the blocks with their table entries, and sets the model's own bytes last. The
// style in memory stays changed afterwards.
std::int32_t BuildRolandStyleFile(RolandBuildFailure* failure) {
    RolandBuildFailure problem;
    // Hands out problem as it stands, so its fields must be filled before this is called.
    const auto fail = [&]() {
        LogError("Roland save: " + problem.why);
        if (failure != nullptr) *failure = problem;
        return 0;
    };
    std::array<std::int32_t, 13> partLengths{};
    // Comes before PrepareStyle, which notes the varied tracks of this build.
    ForgetVariedParts();
    PrepareStyle(partLengths);
    // Read after the preparation, so that the tempo and the measures it stored reach the file.
    const std::vector<std::uint8_t> header = RolandKeptHeader();
    const std::uint8_t model = DestinationModel;
    const bool e500 = model == kRolandE500Model;

    // Sharing map (entry k holds the index of an earlier equal track, or -1). On the
    // E-600/500/300 the tracks it plays take part: 0-3 of both levels, 4-5 of the Advanced.
    std::array<int, 385> share;
    share.fill(kNoShare);
    if (OptimizeSize != 0) {
        struct Place {
            int track, level, type, chord;
        };
        // The places are listed in rising ShareIndex order, which is also the order of the write
        // loop. A later equal track can therefore rely on the entries of the earlier one being in
        // SaveBuffer already.
        std::vector<Place> places;
        for (int t = 0; t < 8; ++t)
            for (int l = 0; l < 2; ++l)
                for (int y = 0; y < 6; ++y)
                    for (int c = 0; c < 3; ++c) {
                        if (e500 && !(t <= 3 || (t <= 5 && l == 1))) continue;
                        places.push_back({t, l, y, c});
                    }
        for (std::size_t a = 0; a < places.size(); ++a) {
            const Place& A = places[a];
            const int ka = ShareIndex(A.track, A.level, A.type, A.chord);
            // A track that already shares is not offered as an owner. The map thus leads in one
            // step to a track that has no entry itself, and chains cannot arise.
            if (share[static_cast<std::size_t>(ka)] != kNoShare) continue;
            const auto pa = static_cast<std::uint8_t>(2 * A.type + A.level);
            const int sa = 8 * A.chord + A.track;
            // An empty track of the E-600/500/300 gets a rest block sized by its own part, so it
            // is not offered to other parts.
            if (e500 && A.track <= 5 && !TrackHasEvents(pa, static_cast<std::uint8_t>(sa))) continue;
            for (std::size_t b = a + 1; b < places.size(); ++b) {
                const Place& B = places[b];
                const int kb = ShareIndex(B.track, B.level, B.type, B.chord);
                if (share[static_cast<std::size_t>(kb)] != kNoShare) continue;
                if (TracksShareOneBlock(header, A.type, A.level, A.track, A.chord, B.type, B.level, B.track, B.chord))
                    share[static_cast<std::size_t>(kb)] = ka;
            }
        }
    }

    SaveBuffer.assign(kRolandSaveBufferBytes, 0);
    const std::int32_t dataStart = RolandDataStart(model);
    // A kept header longer than the table area is cut at dataStart, because the track blocks begin
    // there.
    std::copy_n(header.begin(), std::min<std::size_t>(header.size(), static_cast<std::size_t>(dataStart)), SaveBuffer.begin());
    // Clears whatever the kept header held in these 64 bytes. The part sizes are written into this
    // area after the tracks.
    if (model == kRolandG800Model) std::fill(SaveBuffer.begin() + 3130, SaveBuffer.begin() + 3194, 0);
    // The lengths the tracks are written with before loop shortening. In each main part the
    // longest track keeps its whole length, so that the load finds the part's length again
    // and repeats the shortened ones to it.
    std::array<std::int32_t, 385> planned;
    planned.fill(-1);
    std::array<int, 13> keeper;
    keeper.fill(-1);
    for (int y = 0; y < 6; ++y)
        for (int l = 0; l < 2; ++l) {
            const auto part = static_cast<std::uint8_t>(2 * y + l);
            std::int32_t longest = -1;
            for (int c = 0; c < 3; ++c)
                for (int t = 0; t < 8; ++t) {
                    if (!TrackHasEvents(part, static_cast<std::uint8_t>(8 * c + t))) continue;
                    const std::int32_t length = PlannedRolandTrackLength(static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(l),
                                                                         static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(c));
                    planned[static_cast<std::size_t>(ShareIndex(t, l, y, c))] = length;
                    // The strict comparison keeps the first of several equally long tracks: for
                    // lengths 768, 1536 and 1536 the second track becomes the keeper. A part
                    // without events keeps -1, which matches no slot.
                    if (length > longest) {
                        longest = length;
                        keeper[part] = 8 * c + t;
                    }
                }
        }
    std::array<std::int32_t, 13> partSizes{};
    std::int32_t position = dataStart;
    // The nesting must stay the same as in ShareIndex. Otherwise a shared track could be reached
    // before the track whose pointer, size and length it copies.
    for (int t = 0; t < 8; ++t) {
        for (int l = 0; l < 2; ++l) {
            for (int y = 0; y < 6; ++y) {
                for (int c = 0; c < 3; ++c) {
                    const auto type = static_cast<std::uint8_t>(y), level = static_cast<std::uint8_t>(l);
                    const auto track = static_cast<std::uint8_t>(t), chord = static_cast<std::uint8_t>(c);
                    const auto part = static_cast<std::uint8_t>(2 * y + l);
                    const auto slot = static_cast<std::uint8_t>(8 * c + t);
                    std::int32_t pointerAt = 0, lengthAt = 0, sizeAt = 0;
                    // These three calls serve to find where the track's entries lie in the buffer.
                    // The values they return are not used.
                    GetRolandTrackPointer(SaveBuffer, type, level, track, chord, &pointerAt);
                    GetRolandTrackLength(SaveBuffer, type, level, track, chord, &lengthAt);
                    GetRolandTrackSize(SaveBuffer, type, level, track, chord, &sizeAt);
                    const auto writeEmpty = [&] {
                        PutU32LE(SaveBuffer, static_cast<std::size_t>(pointerAt), 0xFFFFFFFFu);
                        PutU16LE(SaveBuffer, static_cast<std::size_t>(sizeAt), 0);
                        PutU16BE(SaveBuffer, static_cast<std::size_t>(lengthAt), kRolandEmptyLength);
                    };
                    // A local copy of the map entry. Refusing the share below affects this track
                    // alone and sends it on to the branches that write its own block.
                    int e = share[static_cast<std::size_t>(ShareIndex(t, l, y, c))];
                    if (e != kNoShare) {
                        // A block written shorter than this track (a loop) serves it only in a
                        // main part, which the load repeats to its length, and only when
                        // another track keeps that length.
                        const auto et0 = static_cast<std::uint8_t>(e / 36), el0 = static_cast<std::uint8_t>((e % 36) / 18);
                        const auto ey0 = static_cast<std::uint8_t>((e % 18) / 3), ec0 = static_cast<std::uint8_t>(e % 3);
                        const std::int32_t own = planned[static_cast<std::size_t>(ShareIndex(t, l, y, c))];
                        const bool blockIsEmpty = GetRolandTrackPointer(SaveBuffer, ey0, el0, et0, ec0) == -1;
                        const bool sameLength = GetRolandTrackLength(SaveBuffer, ey0, el0, et0, ec0) == own;
                        // Say both tracks were planned at 1536 and the owner's block came out at
                        // 768. In parts 2-5 a track that is not the keeper may still use it. In
                        // part 8, or as the keeper, the track is written anew.
                        const bool repeated =
                            (y == 1 || y == 2) && planned[static_cast<std::size_t>(e)] == own && keeper[part] != slot;
                        if (!blockIsEmpty && !sameLength && !repeated) e = kNoShare;
                    }
                    if (e != kNoShare) {
                        const auto et = static_cast<std::uint8_t>(e / 36), el = static_cast<std::uint8_t>((e % 36) / 18);
                        const auto ey = static_cast<std::uint8_t>((e % 18) / 3), ec = static_cast<std::uint8_t>(e % 3);
                        std::int32_t from = 0;
                        GetRolandTrackPointer(SaveBuffer, ey, el, et, ec, &from);
                        // The pointer's four bytes are copied as they are, so an empty owner hands
                        // on its empty mark as well. Nothing is added at position, and the shared
                        // block is stored once.
                        std::copy_n(SaveBuffer.begin() + from, 4, SaveBuffer.begin() + pointerAt);
                        PutU16LE(SaveBuffer, static_cast<std::size_t>(sizeAt), GetRolandTrackSize(SaveBuffer, ey, el, et, ec));
                        PutU16BE(SaveBuffer, static_cast<std::size_t>(lengthAt), GetRolandTrackLength(SaveBuffer, ey, el, et, ec));
                    } else if (TrackHasEvents(part, slot)) {
                        // Position moves past the block that is written. The last argument is true
                        // for tracks other than the part's keeper, which is how the keeper holds
                        // its whole length. A negative result means failure, with the reason in
                        // problem.why.
                        const std::int32_t size =
                            EncodeRolandTrack(type, level, track, chord, position, problem.why, keeper[part] != slot);
                        if (size < 0) {
                            // A track the format cannot code ends the build before the file's
                            // size is known: what is told is that limit, not a size.
                            problem.bytesNeeded = 0;
                            return fail();
                        }
                        // Counts the blocks encoded for this part. Shared and rest tracks add
                        // nothing to the sum, which the G-800 table uses below.
                        partSizes[part] += size;
                    } else if (e500 && (t <= 3 || (t <= 5 && l == 1))) {
                        // A rest track: no-ops over the part length, the end and empty bar records.
                        const TimeSignature s = [&] {
                            TimeSignature sig;
                            const std::int32_t m = GetRolandPartMeasure(SaveBuffer, type, level);
                            if ((m & 0xFF) > 0 && (m >> 8) <= 6) {
                                sig.Numerator = static_cast<std::uint8_t>(m & 0xFF);
                                sig.Denominator = static_cast<std::uint8_t>(1 << (m >> 8));
                            }
                            return sig;
                        }();
                        // At least 1, because the count of bar records below divides by it.
                        const std::int32_t bar = std::max<std::int32_t>(StyleToRolandTicks(GetBarTicks(s)), 1);
                        const std::int32_t L = partLengths[part];
                        const std::int32_t start = position;
                        std::vector<std::uint8_t> rest;
                        // A record is six bytes and its time is one byte, so the length is cut
                        // into steps of at most 240. With L = 1000 and a bar of 480 there are four
                        // steps of 240 and one of 40, then the end, then (480 + 999) / 480 = 3 bar
                        // records: nine records, 54 bytes.
                        for (std::int32_t time = 0; time < L; time += 240)
                            rest.insert(rest.end(), {static_cast<std::uint8_t>(std::min(240, L - time)), 128, 0, 0, 0, 0});
                        rest.insert(rest.end(), {0, 143, 0, 0, 0, 0});
                        for (std::int32_t b = 0; b < (bar + L - 1) / bar; ++b) rest.insert(rest.end(), {0, 0, 0, 0, 0, 255});
                        PlaceRolandBlock(position, rest);
                        PutU32LE(SaveBuffer, static_cast<std::size_t>(pointerAt), static_cast<std::uint32_t>(start));
                        PutU16LE(SaveBuffer, static_cast<std::size_t>(sizeAt), position - start);
                        PutU16BE(SaveBuffer, static_cast<std::size_t>(lengthAt), bar);
                    } else {
                        writeEmpty();
                    }
                    // Remembers the first track that crosses the limit, since bytesNeeded is no
                    // longer 0 after that. The loop goes on, and position keeps counting. A file
                    // of exactly the buffer's size still fits.
                    if (position > kRolandSaveBufferBytes && problem.bytesNeeded == 0) {
                        problem.bytesNeeded = position;
                        problem.part = part, problem.chord = chord, problem.track = track;
                    }
                }
            }
        }
    }
    if (position > kRolandSaveBufferBytes) {
        // Counted to its end, so that the user learns by how much it is too big.
        problem.bytesNeeded = position;
        problem.why = "the file takes " + std::to_string(position) + " bytes, " +
                      std::to_string(position - kRolandSaveBufferBytes) + " more than the " +
                      std::to_string(kRolandSaveBufferBytes) + " bytes a Roland style file holds; the first track beyond them: part " +
                      std::to_string(problem.part) + ", chord " + std::to_string(problem.chord) + ", track " +
                      std::to_string(problem.track);
        return fail();
    }
    if (model == kRolandG800Model) {
        for (std::uint8_t type = 0; type < 6; ++type) {
            // The larger of the two levels, in units of 64 bytes rounded down, goes into both
            // tables: with 6400 and 5000 bytes the entry is 100.
            const std::int32_t m = std::max(partSizes[2 * type], partSizes[2 * type + 1]) / 64;
            PutU16BE(SaveBuffer, 3130 + 2 * RolandTableSlot(type), m);
            PutU16BE(SaveBuffer, 3146 + 2 * RolandTableSlot(type), m);
        }
    }
    FillRolandSpareSlots(SaveBuffer);
    // The start of the buffer came from the kept header as it stood, so the bytes that depend on
    // the destination model are set here, after everything else.
    switch (model) {
        case kRolandE86Model:
            SaveBuffer[0] = 'E', SaveBuffer[1] = 'V', SaveBuffer[18] = 120, SaveBuffer[19] = 0;
            SaveBuffer[56] = 71, SaveBuffer[57] = 68;
            break;
        case kRolandE500Model:
            SaveBuffer[0] = 'E', SaveBuffer[1] = 'V', SaveBuffer[11] = '5', SaveBuffer[12] = '0', SaveBuffer[13] = '0';
            SaveBuffer[18] = 0, SaveBuffer[19] = 0, SaveBuffer[56] = 0, SaveBuffer[57] = 1;
            break;
        case kRolandG800Model:
            SaveBuffer[0] = 'G', SaveBuffer[1] = '8', SaveBuffer[18] = 120, SaveBuffer[19] = 0;
            SaveBuffer[56] = 0, SaveBuffer[57] = 3;
            break;
        default: {
            // Has to run before the bytes below are set, because their offsets belong to the .STH
            // layout.
            MapRolandStlToSth(SaveBuffer);
            const std::int32_t data = position - kRolandSthDataStart;
            SaveBuffer[0] = 0, SaveBuffer[1] = 1;
            // The size of the data goes in with the high byte first: 40000 is stored as 156 and
            // 64, since 156 * 256 + 64 = 40000.
            SaveBuffer[128] = static_cast<std::uint8_t>(data / 256 & 0xFF);
            SaveBuffer[129] = static_cast<std::uint8_t>(data % 256);
            SaveBuffer[1704] = 0, SaveBuffer[1705] = 3;
            break;
        }
    }
    return position;
}

// Fills in the steps that RunMakerSave carries out. The steps share this function's locals by
// reference: settleName decides extension, database and shortened, and the later steps read them.
// The caller's extension is changed too.
bool SaveRolandStyle(std::string& extension) {
    const std::uint8_t model = DestinationModel;
    bool database = false;
    std::string databaseFolder;
    // The status line names the file being written, not the one loaded before.
    const std::string previousFileName = CurrentFileName;
    bool shortened = false;
    MakerSaveSteps steps;
    steps.pattern = extension;
    steps.longNamesInDialog = false;
    steps.settleName = [&](std::string& chosen) {
        if (chosen.size() >= 4 && chosen.substr(chosen.size() - 4) == ".STL") extension = ".STL";
        // From the G-1000 on, .STH or a folder named STYLE, in upper or lower case, means a disk
        // with a database. Saving /disk/Style/SONG.STL there becomes SONG.STH, with /disk as the
        // database folder.
        if ((extension == ".STH" || extension == ".STL") && model >= kRolandG1000Model) {
            if (extension == ".STH" || UpperAscii(GetFileName(GetFolder(chosen))) == "STYLE") {
                extension = ".STH";
                database = true;
                databaseFolder = GetFolder(GetFolder(chosen));
            } else {
                extension = ".STL";
            }
        }
        // The name is rebuilt without its old extension, so the one settled above is the one the
        // file gets.
        chosen = GetFolder(chosen) + "/" + GetFileName(chosen, true) + extension;
        // The keyboards read DOS names of 8 characters: the user is told the name the file takes.
        shortened = LongFileNames == 0 && GetFileName(chosen, true).size() >= 9;
        if (shortened) chosen = MakeShortFileName(chosen);
        return true;
    };
    steps.confirm = [&](const std::string& chosen) {
        if (shortened) ShowMessage(64, FilledMessageText(kSavedAsShortNameText, {ModelName(model), GetFileName(chosen)}));
        return true;
    };
    steps.build = [&](const std::string&) {
        // An .STL for a model above the G-800 is built as a G-800 file. The switch lasts for the
        // build and is undone right after it, before the failure text looks up part and track
        // names by DestinationModel.
        if (extension == ".STL" && model > kRolandG800Model) DestinationModel = kRolandG800Model;
        RolandBuildFailure failure;
        const std::int32_t size = BuildRolandStyleFile(&failure);
        DestinationModel = model;
        if (size <= 0) {
            CurrentFileName = previousFileName;
            ShowMessage(48, RolandBuildFailureText(failure));
        }
        return size;
    };
    // A function and not a fixed value, because database is not settled until settleName has run.
    steps.beep = [&] { return !database; };
    steps.saved = [&](const std::string& chosen) {
        std::string name;
        if (ComposerParaTable.Contains(0, 9))
            for (long i = 2; i <= 9; ++i) name += static_cast<char>(ComposerParaTable.At(0, i));
        // Only a file that was written goes into the disk's database.
        if (database) UpdateRolandStyleDatabase(databaseFolder, GetFileName(chosen), name, StyleSlotCountries[0], StyleSlotGenres[0]);
    };
    return RunMakerSave(steps);
}

// Tells the two kinds of failure apart by bytesNeeded. The build leaves 0 there for a track that
// cannot be coded, and a number above the buffer size for a file that is too big.
std::string RolandBuildFailureText(const RolandBuildFailure& failure) {
    // A limit other than the file's size: the limit as the log says it.
    if (failure.bytesNeeded <= kRolandSaveBufferBytes) return MessageTexts[kRolandLimitText] + failure.why;
    std::string text = MessageTexts[kRolandTooBigText];
    const std::string fills[] = {std::to_string(failure.bytesNeeded),
                                 std::to_string(failure.bytesNeeded - kRolandSaveBufferBytes),
                                 std::to_string(kRolandSaveBufferBytes),
                                 GetPartName(DestinationModel, failure.part),
                                 GetChordTypeName(DestinationModel, failure.chord),
                                 GetTrackName(DestinationModel, failure.track)};
    // Puts the six values in place of %1 to %6. The marks may stand in any order in the text, the
    // first of each kind is replaced, and a mark that the text does not use is passed over. For
    // 132000 bytes needed, %2 becomes 132000 - 131073 = 927.
    for (std::size_t k = 0; k < std::size(fills); ++k) {
        const std::string mark = "%" + std::to_string(k + 1);
        const std::size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), fills[k]);
    }
    return text;
}

// Gets both sizes by really building the file twice, first without shared blocks and then with
// them. The options that copy or vary tracks are off in both builds, so the two numbers differ by
// the sharing alone. A build that fails shows as 0.
void ShowRolandMemInfo() {
    SetMousePointer(11);
    // The report changes nothing: the style and its kept header are taken back afterwards.
    const EventList events = StyleEvents;
    const HeaderTable headers = StyleHeaders;
    const std::vector<std::uint8_t> header = RolandKeptHeader();
    const std::array<std::int16_t, 4> options = {OptimizeSize, InEnd7thMajor, DrumsMaMi7, AutoVari};
    OptimizeSize = InEnd7thMajor = DrumsMaMi7 = AutoVari = 0;
    const std::int32_t a = BuildRolandStyleFile();
    // The first build has changed the style, so it is put back here and the second build starts
    // from the same data.
    StyleEvents = events;
    StyleHeaders = headers;
    StoreRolandKeptHeader(header);
    OptimizeSize = kTrue;
    const std::int32_t b = BuildRolandStyleFile();
    StyleEvents = events;
    StyleHeaders = headers;
    StoreRolandKeptHeader(header);
    OptimizeSize = options[0], InEnd7thMajor = options[1], DrumsMaMi7 = options[2], AutoVari = options[3];
    SetMousePointer(0);
    // Pads to six characters so that the numbers line up: 45210 gets one leading blank. A
    // successful build is at most 131073 bytes, so no digit is cut off.
    const auto right6 = [](std::int32_t v) {
        std::string s = "      " + std::to_string(v);
        return s.substr(s.size() - 6);
    };
    const std::string name = StyleSlotNames.empty() ? std::string() : StyleSlotNames[0];
    ShowMessage(64, MessageTexts[152] + "< " + name + " >" + MessageTexts[153] + right6(a) + MessageTexts[154] + right6(b), 0,
                MessageArg(), MemoryInfoText(MemoryInfoWord::Title));
}

// Builds a file from a style without events and returns its bytes. It replaces the style in
// memory, with its model, layout, tempo and name, and puts back nothing but the four options, so a
// caller must not need the old style any more.
std::vector<std::uint8_t> BuildEmptyRolandTemplate(std::uint8_t model) {
    DestinationModel = model;
    ChordGroups = 3;
    TracksPerChord = 8;
    StyleHeaders.Dim(23, 23);
    for (TrackHeader& h : StyleHeaders.InOrder()) InitTrackHeader(h);
    ClearStyleData();
    SetRolandPartLayout(model);
    DestinationTimeSignature = TimeSignature{4, 3, 4};
    DestinationTempo = 120;
    StyleName = "INIT";
    ComposerParaTable.Resize(3, static_cast<int>(kRolandHeaderBytes) + 1);
    std::vector<std::uint8_t> header(kRolandHeaderBytes, 0);
    const std::string name = "INIT    ";
    std::copy(name.begin(), name.end(), header.begin() + 2);
    // Sets 16 measures, eight type slots of two levels, to 4/4. Written low byte first, 0x0204
    // puts the numerator 4 before the power 2, the form PartLengthOf takes apart.
    for (std::size_t at = 24; at < 56; at += 2) PutU16LE(header, at, 0x0204);
    // Must come before the build, which takes the name and the measures from the kept header.
    StoreRolandKeptHeader(header);
    const std::array<std::int16_t, 4> options = {OptimizeSize, InEnd7thMajor, DrumsMaMi7, AutoVari};
    OptimizeSize = InEnd7thMajor = DrumsMaMi7 = AutoVari = 0;
    const std::int32_t n = BuildRolandStyleFile();
    OptimizeSize = options[0], InEnd7thMajor = options[1], DrumsMaMi7 = options[2], AutoVari = options[3];
    // SaveBuffer has a fixed size, so the result is cut to the bytes that were built. After a
    // failed build, n is 0 and the result is empty.
    return std::vector<std::uint8_t>(SaveBuffer.begin(), SaveBuffer.begin() + std::max(n, 0));
}

}  // namespace qv
