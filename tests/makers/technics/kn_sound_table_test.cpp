// The Technics sound table's shape, the sound translation between KN models and into the GS
// form, drum kits and drum notes, and memory sounds replaced by their presets.
#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

#include "makers/technics/kn_sound_table.h"
#include "makers/technics/technics.h"
#include "makers/technics/technics_test_support.h"
#include "model/buffers.h"
#include "state/program_state.h"

namespace qv {
namespace {

std::int32_t Translate(std::int32_t sound, std::uint8_t from, std::uint8_t to) {
    std::int16_t shift = -1;
    return TranslateTechnicsSound(sound, from, to, shift);
}

TEST(KnSoundTable, HasTheShapeTheTranslationReliesOn) {
    const auto& t = TechnicsSoundTable;
    const TechnicsSoundRow& end = t.back();
    EXPECT_EQ(std::tie(end.program, end.bank, end.mask, end.fallbackProgram, end.fallbackBank, end.gs),
              std::make_tuple(999, 999, 999, 999, 999, 999));
    std::map<std::pair<int, int>, int> rowsPerKey;
    std::map<int, int> rowsPerBank, masks, gsBanks;
    int selfFallbacks = 0;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const TechnicsSoundRow& r = t[i];
        if (i > 0) {
            const TechnicsSoundRow& p = t[i - 1];
            EXPECT_LE(std::tie(p.program, p.bank), std::tie(r.program, r.bank)) << "row " << i;
        }
        ++rowsPerKey[{r.program, r.bank}];
        ++rowsPerBank[r.bank];
        ++masks[r.mask];
        ++gsBanks[(r.gs - 1) / 128];
        if (r.fallbackProgram == r.program && r.fallbackBank == r.bank) ++selfFallbacks;
        EXPECT_TRUE(r.program >= 0 && r.program <= 129 && r.bank >= 0 && r.bank <= 7) << "row " << i;
        EXPECT_TRUE(r.gs >= 1 && (r.gs - 1) % 128 <= 127) << "row " << i;
    }
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        EXPECT_TRUE(rowsPerKey.count({t[i].fallbackProgram, t[i].fallbackBank})) << "fallback of row " << i;
    for (int program : {19, 71, 95, 110})
        for (int bank = 0; bank < 8; ++bank) EXPECT_FALSE(rowsPerKey.count({program, bank})) << program;
    for (int program : {49, 58, 87, 92, 127, 128, 129}) EXPECT_FALSE(rowsPerKey.count({program, 0})) << program;
    EXPECT_EQ(rowsPerBank, (std::map<int, int>{{0, 121}, {1, 96}, {2, 57}, {3, 40}, {4, 42}, {5, 22}, {6, 18}, {7, 15}}));
    std::map<std::pair<int, int>, int> shared;
    for (const auto& [key, n] : rowsPerKey)
        if (n > 1) shared[key] = n;
    EXPECT_EQ(shared, (std::map<std::pair<int, int>, int>{{{3, 1}, 2}, {{13, 7}, 3}, {{26, 1}, 2}, {{27, 1}, 2},
                                                          {{40, 1}, 2}, {{41, 1}, 2}, {{42, 1}, 2}, {{46, 1}, 2},
                                                          {{72, 1}, 2}, {{113, 0}, 2}, {{119, 0}, 2}}));
    EXPECT_EQ(selfFallbacks, 53);
    std::set<int> maskSet;
    for (const auto& [mask, n] : masks) maskSet.insert(mask);
    EXPECT_EQ(maskSet, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 24, 32, 36, 40, 44, 45, 46, 47, 48, 49,
                                      55, 56, 57, 60, 61, 62, 63}));
    EXPECT_EQ(masks[63], 52);
    EXPECT_EQ(gsBanks, (std::map<int, int>{{0, 308}, {8, 70}, {1, 18}, {16, 4}, {32, 4}, {24, 3}, {18, 2}, {2, 1}, {5, 1}}));
}

// A translated sound is one the destination has: a row of its program and bank names the
// destination model (0/0 when nothing resolves, which all models have).
TEST(KnSoundTable, EveryTableSoundLandsOnASoundOfTheDestination) {
    for (const TechnicsSoundRow& row : TechnicsSoundTable) {
        if (row.program == 999) break;
        for (std::uint8_t from = 0; from <= kKn5000; ++from) {
            for (std::uint8_t to = 0; to <= kKn5000; ++to) {
                const std::int32_t result = Translate(row.bank * 256 + row.program, from, to);
                bool held = false;
                for (const TechnicsSoundRow& r : TechnicsSoundTable)
                    held = held || (r.program == (result & 255) && r.bank == result / 256 && KnMaskHas(static_cast<KnModelMask>(r.mask), to));
                EXPECT_TRUE(held) << row.program << "/" << row.bank << " from " << int(from) << " to " << int(to)
                                  << " gives " << result;
            }
        }
    }
}

// ---- The ROM lists and the table together: every sound a list names.

using technicstest::ListLine;
using technicstest::MelodicLines;

// The General MIDI families (program div 8) a group's sounds may play in the GS form.
std::set<int> FamiliesOfGroup(const std::string& group) {
    static const std::map<std::string, std::set<int>> families = {
        {"Piano&E.Piano", {0}}, {"Piano", {0}}, {"Harpsi&Mallet", {0, 1}}, {"Keyboard Perc", {1, 13}},
        {"Mall&OrchPerc", {1, 5, 13}}, {"Percussion", {5, 6, 14, 15}}, {"Special Perc", {5, 14}},
        {"World Perc", {14}}, {"Perc&Effect", {6, 15}}, {"GM Special", {6, 15}}, {"Guitar", {3, 13}},
        {"Bass", {4}}, {"Organ", {2}}, {"Organ&Accord", {2}}, {"Organ&Accordn", {2}}, {"Dig.Drawbar", {2}},
        {"Accordion", {2}}, {"AccordRegister", {2}}, {"Strings", {5, 6, 13}}, {"Strings&Vocal", {5, 6, 13}},
        {"Brass", {7}}, {"Syn Lead&Perc", {10, 12}}, {"Synth Lead", {10, 12}}, {"Synth", {10, 12}},
        {"Synth Ensemble", {6, 11}}, {"Synth Pad", {6, 11}}, {"Orchestral Pad", {6, 11}},
        {"Sax&Reed", {8, 13}}, {"Reed", {8, 13}}, {"Flute", {9}}, {"Flute&Ethnic", {9}},
    };
    const auto it = families.find(group);
    return it == families.end() ? std::set<int>{} : it->second;
}

constexpr std::uint8_t kListModels[] = {kKn1000, kKn2000, kKn3000, kKn5000};

// Every line of every list: translated into its own model it is itself; its GS form plays a
// sound of its group's kind (a bass a GS bass, and GS program 0 only for a piano).
TEST(KnSoundLists, EveryLineIsItselfOnItsModelAndOfItsKindInGs) {
    for (const std::uint8_t model : kListModels) {
        const std::vector<ListLine> lines = MelodicLines(model);
        ASSERT_FALSE(lines.empty()) << int(model);
        for (const ListLine& l : lines) {
            SCOPED_TRACE("model " + std::to_string(model) + ", " + l.name);
            EXPECT_EQ(Translate(l.sound, model, model), l.sound);
            const std::int32_t gs = Translate(l.sound, model, kKnGsForm);
            const std::set<int> families = FamiliesOfGroup(l.group);
            EXPECT_EQ(families.count(gs % 256 / 8), 1u) << "GS " << gs / 256 << "/" << gs % 256;
            if (l.group == "Bass") {
                EXPECT_TRUE(gs % 256 >= 32 && gs % 256 <= 39) << gs;
            }
            if (!families.count(0)) {
                EXPECT_NE(gs % 256, 0);
            }
        }
    }
}

// Between two models: a sound both name (one row of the table for both) keeps its number;
// any other goes to a sound the destination's list names, of the same kind: it lies in a
// group of the destination's list that holds the kind of its own group (a bagpipe in a reed
// group, a kalimba among the mallets, a timpani among the percussion, never a banjo or a
// violin). The one sound that cannot take a step: 35/0 falls back to 33/1 and that back to
// 35/0, which the KN1000 both lack; the bank lowering of the seventh failed pass leaves the
// loop at 33/0, another guitar.
TEST(KnSoundLists, ASoundKeepsItsNumberOrGoesToTheNearestOfItsKind) {
    std::map<std::uint8_t, std::vector<ListLine>> lists;
    for (const std::uint8_t model : kListModels) lists[model] = MelodicLines(model);
    // The row that serves a model for a program and bank: the first that names it.
    const auto rowOf = [](std::int32_t sound, std::uint8_t model) -> const TechnicsSoundRow* {
        for (const TechnicsSoundRow& r : TechnicsSoundTable)
            if (r.program == sound % 256 && r.bank == sound / 256 && KnMaskHas(static_cast<KnModelMask>(r.mask), model))
                return &r;
        return nullptr;
    };
    int kept = 0, moved = 0;
    for (const std::uint8_t from : kListModels) {
        for (const std::uint8_t to : kListModels) {
            if (from == to) continue;
            std::map<std::int32_t, std::string> named;   // sound -> its group on the destination
            for (const ListLine& l : lists[to]) named.emplace(l.sound, l.group);
            for (const ListLine& l : lists[from]) {
                SCOPED_TRACE(l.name + " of model " + std::to_string(from) + " into model " + std::to_string(to));
                const std::int32_t out = Translate(l.sound, from, to);
                EXPECT_EQ(named.count(out), 1u) << out;
                const TechnicsSoundRow* row = rowOf(l.sound, from);
                if (row != nullptr && row == rowOf(l.sound, to)) {
                    EXPECT_EQ(out, l.sound);
                    ++kept;
                    continue;
                }
                ++moved;
                if (l.sound == 35 && to == kKn1000) {
                    EXPECT_EQ(out, 33);
                }
                const auto at = named.find(out);
                ASSERT_NE(at, named.end());
                // Where the destination's list has a group of the sound's kind (the KN1000 has no
                // drawbars: they go to its organs).
                const std::string kinds = technicstest::KindsOfGroup(from, l.group);
                const bool destinationHasTheKind = std::any_of(named.begin(), named.end(), [&](const auto& line) {
                    return technicstest::ShareAKind(kinds, technicstest::KindsOfGroup(to, line.second));
                });
                if (destinationHasTheKind) {
                    EXPECT_TRUE(technicstest::ShareAKind(kinds, technicstest::KindsOfGroup(to, at->second)))
                        << "goes to " << out << " in the group " << at->second;
                }
            }
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(moved, 0);
}

struct SoundCase {
    const char* what;
    std::uint8_t from;
    std::int32_t sound;
    std::uint8_t to;
    std::int32_t expected;
    std::int16_t shift;  // for destination 16
};

TEST(KnSoundTable, TranslatesTheDocumentedCases) {
    const SoundCase cases[] = {
        {"a sound the source lacks falls back on the second pass", kKn800, 6, kKn1000, 4, 0},
        {"the second row of a shared pair stops the first pass", kKn800, 259, kKn2000, 258, 0},
        {"the GS form takes the first row whatever its mask", kKn800, 259, kKnGsForm, 2, 0},
        {"a program without rows gives 0", kKn5000, 95, kKn3000, 0, 0},
        {"... also in the GS form", kKn5000, 95, kKnGsForm, 0, 0},
        {"two sounds falling back on each other end at the pass limit", kKn800, 289, kKn1000, 0, 0},
        {"the bank lowering leaves the pair", kKn800, 35, kKn1000, 33, 0},
        {"program 129 of bank 7 falls back to 128", kKn5000, 1921, kKn3000, 1920, 0},
        {"... and in the GS form", kKn5000, 1921, kKnGsForm, 18, 0},
        {"program 128 of bank 7 on a model without it", kKn3000, 1920, kKn2000, 88, 0},
        {"a GS variation bank", kKn5000, 6, kKnGsForm, 8 * 256 + 5, 0},
        {"program 16 sounds an octave up in GS", kKn3000, 16, kKnGsForm, 6, 12},
        {"program 17 too", kKn3000, 17, kKnGsForm, Translate(17, kKn3000, kKnGsForm), 12},
        {"program 126 too", kKn3000, 126, kKnGsForm, Translate(126, kKn3000, kKnGsForm), 12},
        {"program 19 is looked up as 18 without the shift", kKn3000, 19, kKnGsForm,
         Translate(18, kKn3000, kKnGsForm), 0},
        {"banks above 3 of an older model fold onto 0-3", kKn2000, 5 * 256 + 4, kKn3000,
         Translate(256 + 4, kKn2000, kKn3000), 0},
        {"... also in the GS form", kKn2000, 5 * 256 + 4, kKnGsForm, Translate(256 + 4, kKn2000, kKnGsForm), 0},
        {"a sound both models have keeps its number", kKn1000, 0, kKn5000, 0, 0},
    };
    for (const SoundCase& c : cases) {
        std::int32_t sound = c.sound;
        std::int16_t shift = -1;
        EXPECT_EQ(TranslateTechnicsSound(sound, c.from, c.to, shift), c.expected) << c.what;
        EXPECT_EQ(shift, c.to == kKnGsForm ? c.shift : -1) << c.what;
        EXPECT_EQ(sound, c.sound) << c.what;
    }
}

TEST(KnSoundTable, MemorySoundsOfTheOlderModelsAreRenumbered) {
    struct Case {
        std::uint8_t from;
        std::int32_t sound;
        std::uint8_t to;
        std::int32_t expected;
        std::int32_t left;
    };
    const Case cases[] = {
        {kKn1000, 32768 + 120, kKn2000, 10, 32778},   // lowered by 80, then by 30
        {kKn1000, 32768 + 120, kKnGsForm, 0, 32778},  // no GS sound for a memory sound
        {kKn800, 32768 + 120, kKn2000, 40, 32808},    // the KN800 skips the second step
        {kKn1000, 32768 + 100, kKn2000, 100, 32868},  // 111 and below stay
        {kKn3000, 32768 + 120, kKn5000, 120, 32888},  // newer models keep their numbers
    };
    for (const Case& c : cases) {
        std::int32_t sound = c.sound;
        std::int16_t shift = 5;
        EXPECT_EQ(TranslateTechnicsSound(sound, c.from, c.to, shift), c.expected) << c.sound << " from " << int(c.from);
        EXPECT_EQ(sound, c.left) << c.sound << " from " << int(c.from);
        EXPECT_EQ(shift, c.to == kKnGsForm ? 0 : 5);  // untouched for a KN destination
    }
}

TEST(KnKits, TranslateBetweenModelsAndToGs) {
    struct Case {
        std::int32_t kit;
        std::uint8_t from;
        std::uint8_t to;
        std::int32_t expected;
    };
    const Case cases[] = {
        {15, kKn2000, kKn5000, 5},      // the KN5000 lacks 15
        {15, kKn2000, kKnGsForm, 40},
        {15, kKn5000, kKnGsForm, 40},   // the source lacks 15: the fallback's GS kit
        {4, kKn800, kKn1500, 2},
        {3, kKn800, kKn1000, 0},
        {1536, kKn5000, kKn2000, 0},
        {1536, kKn5000, kKnGsForm, 0},
        {20, kKn3000, kKn5000, 0},      // no row: kit 0
        {20, kKn3000, kKnGsForm, 0},
        {5, kKn2000, kKnGsForm, 40},
        {5, kKn1000, kKnGsForm, 32},    // KN1000 lacks kit 5: its fallback, kit 1
        {12, kKn3000, kKnGsForm, 48},
        {13, kKn5000, kKn3000, 13},
        {7, kKn3000, kKn1000, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapTechnicsKit(c.kit, c.from, c.to), c.expected) << c.kit << " " << int(c.from) << "->" << int(c.to);
}

TEST(KnKits, DrumNotesFollowTheKit) {
    struct Case {
        std::uint8_t note;
        std::int16_t kit;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {36, 0, 35},   {36, 48, 35},  {36, 56, 36},  {36, -1, 36}, {36, 41, 36}, {10, 0, 127}, {10, 40, 127},
        {10, 48, 127}, {70, 0, 127},  {70, 48, 47},  {100, 48, 52}, {14, 0, 84}, {127, 0, 33}, {24, 48, 77},
        {58, 48, 58},  {64, 48, 41},  {77, 48, 54},  {84, 48, 48},  {88, 48, 52}, {89, 48, 41}, {107, 48, 59},
        {108, 48, 80}, {63, 48, 67},  {123, 32, 127},
    };
    for (const Case& c : cases) EXPECT_EQ(MapTechnicsDrumNote(c.note, c.kit), c.expected) << int(c.note) << " kit " << c.kit;
}

// The sound memory image with memory sound `n`'s layers set.
void SetLayers(std::size_t base, std::uint8_t n, bool first, std::uint8_t preset, std::uint8_t variation) {
    const std::size_t r = base + 80u * n + (FileModel == kKn5000 ? 1 : 0);
    SoundMemoryBuffer[r + 13] = first ? 1 : 0;
    SoundMemoryBuffer[r + 57] = first ? 0 : 1;
    SoundMemoryBuffer[r + (first ? 17 : 61)] = preset;
    SoundMemoryBuffer[r + (first ? 18 : 62)] = static_cast<std::uint8_t>(variation | 0xF8);  // only bits 0-2 count
}

class KnMemorySounds : public ::testing::Test {
protected:
    void SetUp() override {
        SoundMemoryBuffer.assign(65537, 0);
        KnSoundMemoryTail.fill(0);
        MemorySoundKitHint = 0;
        FileModel = kKn3000;
        DestinationModel = kKn3000;
    }
    std::uint8_t Map(std::uint8_t n, std::uint16_t flags = 0) {
        std::uint8_t sound = n;
        const std::uint8_t result = MapTechnicsMemorySound(sound, flags);
        EXPECT_EQ(sound, result);
        return result;
    }
};

TEST_F(KnMemorySounds, ArePresetsOfTheirLayers) {
    struct Case {
        bool firstLayer;
        std::uint8_t preset;
        std::uint8_t variation;
        std::uint8_t destination;
        std::uint8_t expected;
    };
    const Case cases[] = {
        {false, 63, 2, kKn3000, 109},  {true, 0, 0, kKn3000, 124},   {true, 0, 3, kKn3000, 64},
        {true, 66, 6, kKn3000, 7},     {true, 66, 3, kKn3000, 90},   {true, 67, 4, kKn3000, 53},
        {true, 67, 7, kKn3000, 7},     {true, 96, 3, kKn1000, 3},    {true, 96, 5, kKn1000, 5},
        {true, 96, 3, kKn2000, 112},   {true, 93, 0, kKn800, 27},    {true, 93, 0, kKn2000, 69},
        {true, 94, 0, kKn1000, 16},    {true, 71, 7, kKn3000, 72},   {true, 150, 0, kKn3000, 7},
        {true, 89, 1, kKn3000, 31},    {true, 5, 0, kKn3000, 36},
    };
    for (const Case& c : cases) {
        SetLayers(6134, 7, c.firstLayer, c.preset, c.variation);
        DestinationModel = c.destination;
        EXPECT_EQ(Map(7), c.expected) << "preset " << int(c.preset) << " variation " << int(c.variation);
    }
    SoundMemoryBuffer.assign(65537, 0);
    EXPECT_EQ(Map(7), 124);  // no layer in use
}

TEST_F(KnMemorySounds, LeaveTheFirstKitHintOnly) {
    SetLayers(6134, 0, true, 17, 0);
    SetLayers(6134, 1, true, 20, 0);
    EXPECT_EQ(Map(0), 38);
    EXPECT_EQ(MemorySoundKitHint, 14);
    EXPECT_EQ(Map(1), 38);
    EXPECT_EQ(MemorySoundKitHint, 14);

    MemorySoundKitHint = 0;
    SetLayers(6134, 2, true, 29, 1);
    EXPECT_EQ(Map(2, 1), 86);
    EXPECT_EQ(MemorySoundKitHint, 0);  // flags other than 0 leave no hint
    EXPECT_EQ(Map(2, 0), 86);
    EXPECT_EQ(MemorySoundKitHint, 5);
}

TEST_F(KnMemorySounds, ReadTheRecordOfTheFileModelOrOfTheImportCopy) {
    FileModel = kKn5000;
    SoundMemoryBuffer[6134 + 400 + 1 + 13] = 1;
    SoundMemoryBuffer[6134 + 400 + 1 + 17] = 49;
    EXPECT_EQ(Map(5), 94);
    FileModel = kKn3000;
    EXPECT_EQ(Map(5), 124);  // one byte earlier: no layer there

    KnSoundMemoryTail[294 + 80 * 39 + 13] = 1;
    KnSoundMemoryTail[294 + 80 * 39 + 17] = 50;
    std::uint8_t sound = 39;
    EXPECT_EQ(MapTechnicsMemorySound(sound, 0, true), 93);
    sound = 39;
    EXPECT_EQ(MapTechnicsMemorySound(sound, 0, false), 124);
}

TEST(KnStyleTracks, HaveEventsBeyondTheirEndMarker) {
    ResetModelState();
    ASSERT_TRUE(StyleHeaders.Contains(2, 3));
    StyleHeaders(2, 3).EventCount = 1;
    EXPECT_FALSE(StyleTrackHasEvents(2, 3));
    StyleHeaders(2, 3).EventCount = 2;
    EXPECT_TRUE(StyleTrackHasEvents(2, 3));
    EXPECT_FALSE(StyleTrackHasEvents(250, 3));  // outside the table
}

}  // namespace
}  // namespace qv
