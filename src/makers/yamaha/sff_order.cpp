// Moving SFF part-tracks with their channel records: swaps, the slot order after a
// conversion, the channel check of the style editor and the four-to-two part reorder.
#include "state/program_state.h"
#include "makers/yamaha/sff_write.h"
#include "makers/yamaha/yamaha.h"
#include "model/track_merge.h"

namespace qv {

// Moves part-tracks together with their CASM records, so that a channel's rules stay with its
// events. SwapSffTracks does one exchange; the slot arrangement and the part reorder are fixed
// lists of such swaps, run in sequence on the shared style buffer. A separate check reads the same
// headers and records without changing them.
SffEditorHooks SffEditor;

void ResetSffWriterState() {
    SffEditor = SffEditorHooks{};
    ResetVariationAssignment();
}

void InstallSffWriterHooks() {
    YamahaHooks.CheckSffChannels = [] { CheckSffChannels(); };
    YamahaHooks.CopySffPart = [](std::uint8_t from, std::uint8_t to) { CopySffPart(from, to); };
    YamahaHooks.ResetVariationAssignment = [] { ResetVariationAssignment(); };
}

void SwapSffTracks(std::uint8_t part1, std::uint8_t track1, std::uint8_t part2, std::uint8_t track2) {
    CasmRecord* first = CasmRecordAt(part1, track1);
    CasmRecord* second = CasmRecordAt(part2, track2);
    // Everything is checked before the first change, so a slot without a record or header leaves
    // both sides untouched.
    if (first == nullptr || second == nullptr || !StyleHeaders.Contains(part1, track1) ||
        !StyleHeaders.Contains(part2, track2))
        return;
    // The events first: a refused swap leaves the records with their tracks.
    if (!SwapStyleTracks(part1, track1, part2, track2)) return;
    const CasmRecord kept = *second;
    *second = *first;
    // The copied record still names the slot it came from; SourceChannel has to match its new
    // slot.
    second->SourceChannel = track2;
    *first = kept;
    first->SourceChannel = track1;
    if (CurrentPage == 4 && SffEditor.TransferCasmToEditTrack) {
        SffEditor.TransferCasmToEditTrack(part1, track1);
        SffEditor.TransferCasmToEditTrack(part2, track2);
    }
}

void ArrangeSffPartTracks(std::uint8_t part) {
    // Order matters, as slots recur: the track from slot 8 goes to 0 with the first pair and on to
    // 9 with the second.
    static constexpr std::uint8_t kPairs[20][2] = {{8, 0},  {9, 0},  {16, 10}, {11, 1},  {12, 0},
                                                   {13, 17}, {14, 2}, {15, 16}, {18, 16}, {17, 3},
                                                   {18, 1}, {20, 4}, {21, 0},  {22, 4},  {23, 5},
                                                   {3, 0},  {3, 1},  {6, 2},   {6, 3},   {7, 5}};
    for (const auto& pair : kPairs) SwapSffTracks(part, pair[0], part, pair[1]);
}

bool MarkSffChannelTracks(std::uint8_t channel) {
    bool marked[16] = {};
    // An EventCount of 1 is the end marker alone, so such a track doesn't count.
    auto dataTrack = [](int p, int t) { return StyleHeaders.Contains(p, t) && StyleHeaders(p, t).EventCount > 1; };
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int t = 0; t < 16; ++t)
            if (dataTrack(p, t))
                if (const CasmRecord* r = CasmRecordAt(p, t); r != nullptr && r->DestChannel == channel) marked[t] = true;
    // Needs the finished marks, since a conflicting slot may lie in an earlier part than the one
    // that marked it.
    for (int p = 0; p < DestinationPartCount; ++p)
        for (int t = 0; t < 16; ++t)
            if (dataTrack(p, t) && marked[t])
                if (const CasmRecord* r = CasmRecordAt(p, t); r != nullptr && r->DestChannel != channel) return false;
    return true;
}

void SwapSffParts(std::uint8_t partA, std::uint8_t partB) {
    for (std::uint8_t track = 0; track < 16; ++track) SwapSffTracks(partA, track, partB, track);
}

void ReorderSffPartsFor2Variations() {
    // The swaps chain: part 2 moves to 5, then 9, and ends at 14.
    static constexpr std::uint8_t kSwaps[8][2] = {{2, 5}, {3, 6}, {4, 7}, {5, 9}, {7, 8}, {6, 11}, {8, 13}, {9, 14}};
    for (const auto& pair : kSwaps) SwapSffParts(pair[0], pair[1]);
}

}  // namespace qv
