// Technics drum kits between KN models and to GS kits, and Technics drum notes to GS notes.
#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics.h"

namespace qv {

// Two lookups renumber Technics drum data. MapTechnicsKit follows a kit's fallbacks through
// TechnicsKitTable until a row suits the destination, and answers a KN kit or a GS program.
// MapTechnicsDrumNote takes that GS program to choose between TechnicsDrumNoteTable, the orchestra
// rules and leaving the note as it is, so the kit has to be resolved before the notes.
const std::array<TechnicsKitRow, 18> TechnicsKitTable = {{
    {0, 63, 0, 1},     {1, 63, 1, 33},   {2, 63, 2, 25},   {3, 62, 0, 1},    {4, 46, 2, 26},   {5, 60, 1, 41},
    {6, 44, 1, 33},    {7, 60, 2, 17},   {8, 60, 0, 1},    {9, 60, 0, 1},    {10, 60, 2, 26},  {11, 60, 2, 26},
    {12, 60, 1, 49},   {13, 44, 2, 57},  {14, 60, 0, 1},   {15, 4, 5, 41},   {1536, 40, 0, 1}, {999, 999, 999, 999},
}};

const std::array<std::uint8_t, 114> TechnicsDrumNoteTable = {
    84,  127, 127, 127, 127, 127, 127, 127, 127, 127,  // 14
    55,  57,  53,  127, 53,  84,  52,  38,  38,  43,   // 24
    47,  50,  35,  36,  38,  40,  40,  41,  41,  45,   // 34
    43,  48,  50,  37,  42,  42,  46,  49,  51,  64,   // 44
    61,  63,  60,  62,  82,  54,  56,  56,  68,  67,   // 54
    67,  72,  71,  75,  33,  39,  127, 127, 33,  33,   // 64
    54,  54,  74,  73,  64,  62,  32,  32,  62,  40,   // 74
    39,  36,  38,  57,  62,  61,  60,  61,  60,  42,   // 84
    44,  43,  70,  70,  82,  66,  65,  67,  68,  45,   // 94
    75,  82,  127, 81,  80,  86,  87,  58,  71,  72,   // 104
    42,  77,  77,  76,  29,  30,  27,  41,  45,  127,  // 114
    127, 33,  33,  33,                                 // 124
};

namespace {

// Kit changes pass over this many scans at most; every fallback chain of the table ends in
// kit 0, 1 or 2 within three, so only a destination outside 0-5 and 16 reaches it.
constexpr int kMaxKitScans = 8;

constexpr std::uint8_t kGsOrchestraKit = 48;

}  // namespace

std::int32_t MapTechnicsKit(std::int32_t kit, std::uint8_t fromModel, std::uint8_t toModel) {
    const bool toGs = toModel == kKnGsForm;
    std::int32_t key = kit;
    // A kit without a row leaves this at 0, so the next scan tries the standard kit: kit 20 to GS
    // finds nothing, then row 0 gives 1 - 1 = 0.
    std::int32_t fallback = 0;
    for (int scan = 0; scan < kMaxKitScans; ++scan) {
        const bool firstPass = scan == 0;
        for (const TechnicsKitRow& row : TechnicsKitTable) {
            if (row.kit == 999) break;
            if (row.kit != key) continue;
            fallback = row.fallbackKit;
            const auto mask = static_cast<KnModelMask>(row.mask);
            // The source model counts only for the kit asked for. Kit 13 to GS gives 57 - 1 = 56
            // when fromModel has it, otherwise its fallback 2 gives 25 - 1 = 24.
            if (firstPass && !KnMaskHas(mask, fromModel)) continue;
            if (!toGs && !KnMaskHas(mask, toModel)) continue;
            return toGs ? row.gsPlusOne - 1 : key;
        }
        key = fallback;
    }
    return 0;
}

std::uint8_t MapTechnicsDrumNote(std::uint8_t note, std::int16_t gsKit) {
    const auto fromTable = [note]() -> std::uint8_t {
        // Keeps the index within the 114 entries: note 36 reads entry 22, which is 35.
        if (note < 14 || note > 127) return 127;
        return TechnicsDrumNoteTable[note - 14u];
    };
    if (gsKit >= 0 && gsKit <= 40) return fromTable();
    // Kit 56, and -1 for a track without a kit change, keep their notes.
    if (gsKit != kGsOrchestraKit) return note;
    switch (note) {
    case 24: return 77;
    case 25: return 57;
    case 30: return 54;
    case 53: return 54;
    case 55: return 39;
    case 57: return 81;
    // Listed because the table would turn 58 into 82.
    case 58: return 58;
    default: break;
    }
    if (note >= 64 && note <= 77) return static_cast<std::uint8_t>(note - 23);
    if (note >= 84 && note <= 88) return static_cast<std::uint8_t>(note - 36);
    if (note >= 89 && note <= 107) return static_cast<std::uint8_t>(note - 48);
    return fromTable();
}

}  // namespace qv
