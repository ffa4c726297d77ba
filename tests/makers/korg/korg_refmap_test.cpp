// A reference map built from a Korg i30 bank: every style of the bank is measured, and the
// bank in memory (its slot files, names, the selected slot and its unsaved style) and the
// converter's source stay as they were.
#include <filesystem>

#include "common/strings.h"
#include "convert/maker_module.h"
#include "korg_test_support.h"
#include "makers/makers.h"
#include "refmap/refmap_build.h"
#include "refmap/refmap_file.h"
#include "state/refmap_state.h"

namespace qv {
namespace {

using namespace korgtest;
using K = RefValueKind;

class KorgReferenceMap : public ::testing::Test {
protected:
    void SetUp() override {
        ResetMakerRegistry();
        RegisterMakerModules();
    }
    void TearDown() override { ResetMakerRegistry(); }
    void Store(int slot, const std::string& name, std::uint8_t part, std::uint8_t track, const std::vector<Ev>& notes) {
        SelectedStyleIndex = static_cast<std::int16_t>(slot);
        ClearStyleData();
        PutTrack(part, 0, track, notes);
        BankStyleNames[static_cast<std::size_t>(slot)] = name;
        KorgSlotModified = true;
        ASSERT_TRUE(StoreKorgSlot(slot));
    }
    static std::vector<const RefMapElement*> WithVelocities(std::int32_t count, int low, int high) {
        std::vector<const RefMapElement*> found;
        for (std::int32_t i = 0; i < ReferenceMapWindow.mElementCounter; ++i) {
            const RefMapElement& e = RefMapElements[static_cast<std::size_t>(i)];
            if (e.EventCount[K::Velocity] == count && e.MinValue[K::Velocity] == low && e.MaxValue[K::Velocity] == high)
                found.push_back(&e);
        }
        return found;
    }
    testing::TempFolder work_;
    testing::TempFolder out_;
};

TEST_F(KorgReferenceMap, EveryStyleOfTheBankIsMeasuredAndTheBankInMemoryStays) {
    // The reference bank: a bass line in slot 0, nothing in slot 1, a drum pattern in slot 2.
    SetUpDestination(12, work_.Path());
    Store(0, "BASSLINE", 0, 2, {{0, 0x90, 40, 71, 96}, {192, 0x90, 43, 93, 96}});
    Store(2, "DRUMS", 1, 0, {{0, 0x90, 36, 101, 48}, {96, 0x90, 36, 103, 48}, {192, 0x90, 36, 105, 48}});
    Fake().dialogs.fileAnswers.push_back({true, out_.File("REF.STY"), 1});
    ASSERT_TRUE(SaveKorgStyleBank());
    const std::string bank = CurrentFileName;

    // The user's own bank: an unsaved style in slot 1, and a Korg bank listed in the converter.
    testing::TempFolder mine;
    SetUpDestination(12, mine.Path());
    Store(3, "KEPT", 0, 3, {{0, 0x90, 60, 50, 96}});
    SelectedStyleIndex = 1;
    ClearStyleData();
    PutTrack(0, 0, 4, {{0, 0x90, 72, 33, 48}});
    BankStyleNames[1] = "UNSAVED";
    KorgSlotModified = true;
    const EventList userEvents = StyleEvents;
    const Bytes slot3 = ReadFile(KorgSlotPath(3));
    const std::vector<std::string> sourceEntries = {"   1 SOURCE", "   2 --"};
    KorgSourceEntries = sourceEntries;
    KorgImportedStyleIndex = 0;

    TrackTypeDefaults = {0, 1, 3, 4, 4, 4};   // the i-series: two drum tracks, then the others
    std::array<std::string, kRefFileSlots> files = {bank};
    const CreateMapResult result = CreateReferenceMap(files);
    EXPECT_TRUE(result.anyEvents);
    EXPECT_EQ(result.name, "REF");

    // The bass of slot 0 and the kicks of slot 2, each with its own velocities (which the
    // format keeps in steps of two).
    EXPECT_EQ(WithVelocities(2, 70, 92).size(), 1u);
    std::vector<const RefMapElement*> kicks = WithVelocities(3, 100, 104);
    ASSERT_FALSE(kicks.empty());
    EXPECT_GE(kicks.back()->SoundKey, kRefDrumKeyBase);
    // Nothing of the user's bank was measured, and nothing of it changed.
    EXPECT_TRUE(WithVelocities(1, 32, 32).empty());
    EXPECT_TRUE(WithVelocities(1, 50, 50).empty());
    EXPECT_EQ(StyleEvents.size(), userEvents.size());
    EXPECT_EQ(TrackEvents(StyleData, 0, 4), (std::vector<Ev>{{0, 0x90, 72, 33, 48}}));
    EXPECT_EQ(SelectedStyleIndex, 1);
    EXPECT_TRUE(KorgSlotModified);
    EXPECT_EQ(TrimBlanks(BankStyleNames[1]), "UNSAVED");
    EXPECT_EQ(TrimBlanks(BankStyleNames[3]), "KEPT");
    EXPECT_EQ(ReadFile(KorgSlotPath(3)), slot3);
    EXPECT_EQ(KorgWorkFolderPath, mine.Path());
    EXPECT_EQ(KorgSourceEntries, sourceEntries);
    EXPECT_EQ(KorgImportedStyleIndex, 0);
    EXPECT_EQ(DestinationModel, 12);
    EXPECT_FALSE(ReferenceLoad);
    // The empty slot was passed over without a word.
    for (const auto& m : Fake().dialogs.messages) EXPECT_EQ(m.text.find("empty"), std::string::npos) << m.text;
}

}  // namespace
}  // namespace qv
