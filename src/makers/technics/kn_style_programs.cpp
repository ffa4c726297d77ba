// Style program files (.MSP, .PAD): the directory and names of the programs, their note data
// decoded like composer tracks into the style program memory, a small memory of its own.
#include <algorithm>

#include "common/file_io.h"
#include "common/message_box.h"
#include "common/status_line.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_tables.h"
#include "model/memory_manager.h"
#include "model/track_ops.h"
#include "state/program_state.h"

namespace qv {

// Loads a style program file from FileBuffer and keeps its programs as decoded events. The load
// checks every chain of blocks first, then copies directory and note data, builds the table of
// names and entries, and has each program decoded once per chord group. The decoded tracks lie end
// to end in ProgramEvents, and ProgramHeaders tells where each begins and how many events it has.
// Storing a track therefore moves all tracks behind it, and the structure check runs after each
// store. The headers must have been set up by InitProgramMemory before the first store.
std::vector<std::uint8_t> StyleProgramDirectory;
std::vector<std::array<std::uint8_t, 24>> StyleProgramTable;
std::uint8_t StyleProgramCount = 0;
EventList ProgramEvents;
std::array<std::array<ProgramTrack, 3>, 24> ProgramHeaders{};

namespace {

MidiEvent ProgramEndMarker(std::uint8_t chordGroup) {
    MidiEvent e{};
    e.Time = kEndMarkerTime;
    e.Status = kEndMarkerStatus;
    e.Data2 = chordGroup;
    return e;
}

// assign wipes a table, so it runs only while the table is too small; later calls keep what was
// loaded.
void EnsureProgramTables() {
    if (StyleProgramDirectory.size() < 3 * kKnProgramSlotBytes) StyleProgramDirectory.assign(3 * kKnProgramSlotBytes, 0);
    if (StyleProgramTable.size() < 25) StyleProgramTable.assign(25, {});
}

// Writes exactly 16 characters, cutting a longer name and filling a shorter one with spaces: "User
// Bank KN901" has 15 and gets one space.
void WriteBankName(std::size_t at, const std::string& name) {
    for (std::size_t i = 0; i < 16; ++i) StyleProgramDirectory[at + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
}

std::uint8_t ProgramCountOf(std::uint8_t fileModel) {
    return fileModel == kKn1500 || fileModel == kKn2000 ? 6 : fileModel == kKn3000 ? 9 : 12;
}

}  // namespace

// Walks the chain from block to block and joins the payloads. Only whole 256-byte blocks count, so
// a partial one at the end can't be reached. The visited list also bounds the loop, as no block is
// passed twice. After false the buffer may hold the start of the chain and must not be used.
bool GatherProgramStream(std::span<const std::uint8_t> noteData, std::int32_t first, std::vector<std::uint8_t>& buffer) {
    buffer.assign(kKnStreamBytes, 0);
    const std::size_t blockCount = noteData.size() / 256;
    std::vector<bool> visited(blockCount, false);
    std::int32_t d = first;
    for (std::size_t k = 0;; ++k) {
        // A chain must stay inside the note data and may not come back to a block.
        if (d < 0 || static_cast<std::size_t>(d) >= blockCount || visited[static_cast<std::size_t>(d)]) return false;
        visited[static_cast<std::size_t>(d)] = true;
        const std::size_t at = 256u * static_cast<std::size_t>(d);
        // 65 payloads fit (65 x 249 = 16185 of 16385 bytes). Later blocks are still followed and
        // checked, but not copied.
        if (249 * (k + 1) <= buffer.size())
            std::copy_n(noteData.begin() + static_cast<std::ptrdiff_t>(at + 6), 249, buffer.begin() + static_cast<std::ptrdiff_t>(249 * k));
        if (noteData[at] != 128) return true;
        // The low byte comes first: 2 and 1 give block 258. Two bytes of 255 give 65535, which
        // ends the chain like a first byte other than 128.
        d = noteData[at + 3] + 256 * noteData[at + 4];
        if (d > 65534) return true;
    }
}

// Drops every stored track. Track g of program p gets event 3p + g, so program 2, group 1 starts
// at event 7.
void InitProgramMemory() {
    ProgramEvents.assign(kKnProgramEventsLast + 1, MidiEvent{});
    std::int32_t n = 0;
    for (int p = 0; p < 24; ++p) {
        for (std::uint8_t g = 0; g < 3; ++g) {
            ProgramHeaders[static_cast<std::size_t>(p)][g] = {n, 1};
            ProgramEvents[static_cast<std::size_t>(n)] = ProgramEndMarker(g);
            ++n;
        }
    }
    EnsureProgramTables();
}

std::int32_t GetProgramMemoryEnd() { return ProgramHeaders[23][2].first + ProgramHeaders[23][2].count; }

// Opens (delta > 0) or removes (delta < 0) events at pos. The track holding pos changes its count
// and those starting behind it move. Growing the first of 72 empty tracks by 4 moves events 0-71
// to 4-75 and leaves 0-3 with old contents for the caller to overwrite. A shrink must stay inside
// the one track, or the counts no longer match the events.
void ResizeProgramTrack(std::int32_t pos, std::int32_t delta) {
    const std::int32_t e = GetProgramMemoryEnd();
    if (e == pos || delta == 0) return;
    for (auto& program : ProgramHeaders) {
        for (ProgramTrack& h : program) {
            if (pos < h.first) h.first += delta;
            else if (pos < h.first + h.count) h.count += delta;
        }
    }
    // The memory grows instead of overflowing.
    const std::size_t needed = static_cast<std::size_t>(std::max(e, e + delta)) + 1;
    // Must come before the copy below takes its iterators, since resize may move the storage.
    if (ProgramEvents.size() < needed) ProgramEvents.resize(needed);
    if (delta < 0) {
        // The ranges overlap, so the direction matters: shrinking copies from the front, growing
        // from the back, and neither overwrites an event before it was moved.
        std::copy(ProgramEvents.begin() + (pos - delta), ProgramEvents.begin() + e, ProgramEvents.begin() + pos);
    } else {
        std::copy_backward(ProgramEvents.begin() + pos, ProgramEvents.begin() + e, ProgramEvents.begin() + e + delta);
    }
}

// Each track must hold at least one event, lie inside ProgramEvents, end with an end marker and
// begin where the one before it ended. The check stops at the first fault; the track number in the
// message is the chord group plus 1.
bool CheckProgramMemory() {
    const ProgramTrack* previous = nullptr;
    for (int p = 0; p < 24; ++p) {
        for (std::uint8_t g = 0; g < 3; ++g) {
            const ProgramTrack& h = ProgramHeaders[static_cast<std::size_t>(p)][g];
            const std::int64_t last = static_cast<std::int64_t>(h.first) + h.count - 1;
            const bool ends = h.count > 0 && h.first >= 0 && last < static_cast<std::int64_t>(ProgramEvents.size()) &&
                              IsEndMarker(ProgramEvents[static_cast<std::size_t>(last)]);
            const bool follows = previous == nullptr || previous->first + previous->count == h.first;
            if (!ends || !follows) {
                ShowMessage(16, "Structure Error in MSP Data!|First Error in Track " + std::to_string(g + 1), 0, MessageArg(),
                            "Memory Manager");
                return false;
            }
            previous = &h;
        }
    }
    return true;
}

bool StoreProgramTrack(const EventList& list, std::int32_t n, std::uint8_t program, std::uint8_t chordGroup) {
    if (program >= 24 || chordGroup >= 3 || n < 1) return false;
    ProgramTrack& h = ProgramHeaders[program][chordGroup];
    // The old count must still be in the header here, as the difference is the room to make: 1
    // event replaced by 5 asks for 4 more. The list's event n - 1 has to be the end marker, or the
    // check below fails.
    ResizeProgramTrack(h.first, n - h.count);
    const std::int32_t copied = CopyEvents(list, 0, ProgramEvents, h.first, n);
    if (copied < n) ShowMessage(48, "MSP data copy incomplete!", 0, MessageArg(), "Memory Manager");
    return CheckProgramMemory();
}

// Reads ComposerNoteData and StyleProgramTable, so both must be filled first. A failed store is
// remembered and the remaining tracks are still stored.
bool DecodeStylePrograms(std::uint8_t slot) {
    bool sound = true;
    EnsureProgramTables();
    std::vector<std::uint8_t> buffer;
    for (int i = 0; i < StyleProgramCount; ++i) {
        const std::size_t row = 12u * slot + static_cast<std::size_t>(slot) * StyleProgramCount + static_cast<std::size_t>(i);
        if (row >= StyleProgramTable.size()) continue;
        // Column 11 is byte 3 of the directory entry, the first block, because the 8-character
        // name stands in front. A broken chain gives an all-zero stream instead of a partial one.
        if (!GatherProgramStream(ComposerNoteData, StyleProgramTable[row][11], buffer)) buffer.assign(kKnStreamBytes, 0);
        std::int16_t fix = kFalse;
        for (std::uint8_t g = 0; g < 3; ++g) {
            const EventList list = DecodeKnComposerStream(buffer, static_cast<std::uint8_t>(12 * slot + i), g, 0, fix);
            if (!StoreProgramTrack(list, static_cast<std::int32_t>(list.size()), static_cast<std::uint8_t>(12 * slot + i), g))
                sound = false;
        }
    }
    return sound;
}

bool LoadStylePrograms() {
    EnsureProgramTables();
    // Without this the headers are all zero: the memory end would equal the track's position, and
    // ResizeProgramTrack would return without making room.
    if (ProgramEvents.empty()) InitProgramMemory();
    ShowStatus(132);
    const std::size_t size = std::min<std::size_t>(FileBuffer.size(), FileSize < 0 ? 0 : static_cast<std::size_t>(FileSize));
    const bool kn5000 = FileModel == kKn5000;
    const std::size_t directoryEnd = kn5000 ? 768 : 256;
    // A file without its whole directory, or with a program whose chain of blocks leaves the
    // data or runs in a circle, is refused before anything changes.
    if (size < directoryEnd) {
        RefuseDamagedKnFile("the style program file is too short");
        return false;
    }
    const std::span<const std::uint8_t> noteData(FileBuffer.data() + directoryEnd, size - directoryEnd);
    std::vector<std::uint8_t> scratch;
    // Counts by the file's own model, since StyleProgramCount still belongs to the file read
    // before. The gathered bytes are thrown away; only the result matters here.
    for (std::size_t i = 0; i < ProgramCountOf(FileModel); ++i) {
        if (!GatherProgramStream(noteData, FileBuffer[32 + 16 * i + 3], scratch)) {
            RefuseDamagedKnFile("the data of style program " + std::to_string(i + 1) + " is damaged");
            return false;
        }
    }
    const std::size_t s = CurrentStyleSlot;
    const std::size_t base = kKnProgramSlotBytes * s;
    if (TemplateLoad != 0 && s == 0) std::copy_n(FileBuffer.begin(), 32, StyleProgramDirectory.begin());
    std::copy_n(FileBuffer.begin() + 32, directoryEnd - 32, StyleProgramDirectory.begin() + static_cast<std::ptrdiff_t>(base + 32));
    // Replaces the note data held so far, so whatever still needs the earlier blocks must be
    // decoded before this load.
    ComposerNoteData.assign(FileBuffer.begin() + static_cast<std::ptrdiff_t>(directoryEnd),
                            FileBuffer.begin() + static_cast<std::ptrdiff_t>(size));
    StyleProgramCount = ProgramCountOf(FileModel);
    const std::string bank = FileModel == kKn1500   ? "User Bank KN1500"
                             : FileModel == kKn2000 ? "User Bank KN901"
                             : FileModel == kKn3000 ? "UserBk1&2 KN3000"
                                                    : "";
    if (!bank.empty()) WriteBankName(base + 641, bank);
    if (FileModel == kKn3000) WriteBankName(base + 657, "UserBank3 KN3000");
    for (int i = 0; i < StyleProgramCount; ++i) {
        // The names follow the 16-byte entries, 12 of them in a KN5000 file and 9 otherwise:
        // program 2 of a KN3000 file has its name at base + 176 + 16.
        const std::size_t q = base + 32 + (kn5000 ? 192 : 144) + 8u * static_cast<std::size_t>(i);
        std::string name;
        if (StyleProgramDirectory[q] != 0 || StyleProgramDirectory[q + 1] != 0) {
            name.assign(StyleProgramDirectory.begin() + static_cast<std::ptrdiff_t>(q), StyleProgramDirectory.begin() + static_cast<std::ptrdiff_t>(q + 8));
        } else if (DestinationModel == kKn1500) {
            name = "User " + std::to_string(i % StyleProgramCount + 1) + "  ";
        } else if (DestinationModel == kKn3000 || DestinationModel == kKn5000) {
            // Numbers the pads in groups of 3 or 6: program 4 for a KN3000 becomes "Us2 Pad2", as
            // does program 7 for a KN5000.
            const int per = DestinationModel == kKn3000 ? 3 : 6;
            name = "Us" + std::to_string(i / per + 1) + " Pad" + std::to_string(i % per + 1);
        }
        // Must be exactly 8 characters, as the directory entry starts at column 8. A destination
        // without a rule above gets spaces.
        name.resize(8, ' ');
        std::array<std::uint8_t, 24>& row = StyleProgramTable[12 * s + static_cast<std::size_t>(i)];
        std::copy(name.begin(), name.end(), row.begin());
        std::copy_n(StyleProgramDirectory.begin() + static_cast<std::ptrdiff_t>(base + 32 + 16u * static_cast<std::size_t>(i)), 16, row.begin() + 8);
    }
    // A memory left inconsistent fails the load (the structure message was shown).
    return DecodeStylePrograms(static_cast<std::uint8_t>(s));
}

std::vector<std::uint8_t> BuildEmptyKnStyleProgramFile(std::uint8_t model) {
    const std::size_t directoryEnd = model == kKn5000 ? 768 : 256;
    std::vector<std::uint8_t> file(directoryEnd + 256, 0);
    // Every program starts at block 0, the last of its chain, holding the end of a track.
    file[directoryEnd + 6] = kKnEndTrack;
    return file;
}

}  // namespace qv
