// Every registered source model converted into every registered destination model through
// the real maker modules: the modules the program registers, the destination set up by
// the program's start-up, the source read by its maker's import, the parts assigned
// automatically and ConvertStyle. Sources are the real files of the shared test data; a
// maker that registers later joins the matrix with its files and its destinations.
#include <gtest/gtest.h>

#include <array>

#include "convert/style_roads.h"

namespace qv {
namespace {

using namespace roads;

class ConversionMatrix : public ::testing::Test, public RoadFixture {
protected:
    void SetUp() override { EnterRoads(); }
    void TearDown() override { LeaveRoads(); }
};

// Converts every file into every destination (in each of its layouts); with a save
// folder, each result is saved by the destination's writer and listed in `saved`.
int ConvertAll(const std::vector<SourceFile>& files, const std::vector<std::uint8_t>& destinations,
               const testing::TempFolder* saveFolder, std::vector<SourceFile>& saved) {
    int conversions = 0;
    int saveCount = 0;
    int refused = 0;
    for (const std::uint8_t destination : destinations) {
        if (NotYet(MakerStep::ConvertInto, destination)) continue;
        std::vector<const LayoutSetting*> layouts;
        for (const LayoutSetting& l : kLayouts)
            if (l.maker == MakerOf(destination)) layouts.push_back(&l);
        if (layouts.empty()) layouts.push_back(nullptr);
        for (const LayoutSetting* layout : layouts) {
            for (const SourceFile& file : files) {
                SCOPED_TRACE(file.path.filename().string() + " (model " + std::to_string(file.model) + ") into model " +
                             std::to_string(destination) + (layout != nullptr ? std::string(", ") + layout->what : ""));
                StartProgram(destination, layout);
                EXPECT_EQ(DestinationModel, destination);
                if (layout != nullptr) {
                    EXPECT_EQ(DestinationPartCount, layout->parts);
                }
                Fake().dialogs.messages.clear();
                if (!LoadSource(file)) {
                    // A saved style without notes may be no style to its maker (a Korg slot
                    // without pattern data is an empty slot): the import may refuse it, telling
                    // the user why.
                    if (file.playsNotes == false && RefusedForNoPatternData()) continue;
                    ADD_FAILURE() << "the source is not read" << MessagesShown();
                    continue;
                }
                std::uint8_t s = SourceModel;
                std::uint8_t d = DestinationModel;
                // A Solton or Ketron style lets the keyboard vary a part equal to another of
                // its family: that step (option auto_vari) takes the copy's percussion and
                // second drum track out on purpose, so the matrix converts without it.
                if (MakerOf(destination) == MakerId::Solton) AutoVari = kFalse;
                // The GEM writer does the same for equal parts of a GEM style.
                if (MakerOf(destination) == MakerId::Gem) AutoVari = kFalse;
                const std::uintmax_t logSize = LogSize();
                EXPECT_TRUE(ConvertStyle(s, d));
                TakeConversionLog(logSize);
                ++conversions;
                CheckConvertedStyle(file.model, file.playsNotes);
                if (saveFolder == nullptr || NotYet(MakerStep::SaveStyle, destination)) continue;
                const bool playsNotes = StylePlaysNotes();
                const std::string folder = saveFolder->File("S" + std::to_string(saveCount++));
                const SaveOutcome outcome = SaveConverted(destination, folder, "C" + std::to_string(saved.size()));
                if (outcome.result == SaveResult::Refused) {
                    ListRefusal(file.path.filename().string() + " (model " + std::to_string(file.model) + ")",
                                "model " + std::to_string(destination) +
                                    (layout != nullptr ? std::string(", ") + layout->what : ""),
                                outcome);
                    ++refused;
                    continue;
                }
                if (outcome.result == SaveResult::Failed) {
                    ADD_FAILURE() << "the converted style is not saved" << outcome.said;
                    continue;
                }
                const std::string savedPath = CurrentFileName;
                if (NotYet(MakerStep::ImportStyle, destination)) {
                    // Its files are no conversion source yet: the destination's own loader
                    // reads the set back, and every part keeps its notes where they were (a
                    // KN composer file keeps times on a grid of two ticks).
                    std::map<int, std::vector<std::int32_t>> before;
                    for (int p = 0; p < DestinationPartCount; ++p)
                        for (const Note& n : Notes(StyleData, p, 0, TracksPerChord - 1))
                            before[p].push_back(MakerOf(destination) == MakerId::Technics ? n.time - n.time % 2
                                                // A WK2/3 file keeps times on a grid of eight ticks.
                                                : destination == 16 ? n.time - n.time % 8
                                                                    : n.time);
                    std::string said;
                    if (!LoadSaved(destination, savedPath, said)) {
                        ADD_FAILURE() << savedPath << " is not read back" << said;
                        continue;
                    }
                    std::map<int, std::vector<std::int32_t>> after;
                    for (int p = 0; p < DestinationPartCount; ++p)
                        for (const Note& n : Notes(StyleData, p, 0, TracksPerChord - 1)) after[p].push_back(n.time);
                    EXPECT_FALSE(before.empty());
                    for (auto* times : {&before, &after})
                        for (auto& [part, list] : *times) std::sort(list.begin(), list.end());
                    EXPECT_EQ(after, before) << savedPath << " reads back other notes";
                    continue;
                }
                std::vector<SourceFile> readable = SavedAsSource(destination, savedPath);
                EXPECT_FALSE(readable.empty()) << savedPath << " is read by no registered model of its maker";
                for (SourceFile& f : readable) f.playsNotes = playsNotes;
                saved.insert(saved.end(), readable.begin(), readable.end());
            }
        }
    }
    // Refusing a style the keyboard cannot take is no way around saving the others.
    EXPECT_LT(refused, saveCount / 2 + 1) << "most styles were refused";
    return conversions;
}

// One run per destination maker, so that the makers run side by side. First the real files
// into every destination of the maker, saved; then each saved file back through the reader
// and into one destination of another registered maker, taken in turn, so that every
// destination layout is also read as a source (a Yamaha style of two mains converted into
// four, a pattern file into a Roland style). In a sanitizer build one file per source model
// is taken: the checks are the same, the run stays within the test time.
class ConversionMatrixInto : public ConversionMatrix, public ::testing::WithParamInterface<MakerId> {};

// The files into every destination of the maker, saved; then each saved file
// back through the reader into one destination of another maker.
void RunMatrix(MakerId maker) {
    RegisterMakerModules();
    InitModelNames();
    if (!HasModule(maker)) GTEST_SKIP() << "the maker has no module yet";
    std::vector<SourceFile> files = SourceFiles();
    if (files.empty()) GTEST_SKIP() << "no readable style in " << TestDataFolder();
#ifdef QV_SANITIZED_BUILD
    std::set<std::uint8_t> sourceModels;
    std::erase_if(files, [&](const SourceFile& f) { return !sourceModels.insert(f.model).second; });
#endif
    const std::vector<std::uint8_t> all = DestinationModels();
    std::vector<std::uint8_t> destinations;
    for (std::uint8_t d : all)
        if (MakerOf(d) == maker) destinations.push_back(d);
    if (destinations.empty() || std::all_of(destinations.begin(), destinations.end(), [](std::uint8_t d) {
            return NotYet(MakerStep::ConvertInto, d);
        }))
        GTEST_SKIP() << "the maker takes no conversion yet";

    testing::TempFolder folder;
    std::vector<SourceFile> saved;
    EXPECT_GT(ConvertAll(files, destinations, &folder, saved), 0);
    if (std::all_of(destinations.begin(), destinations.end(),
                    [](std::uint8_t d) { return NotYet(MakerStep::SaveStyle, d); }))
        return;
    // A maker whose files are no conversion source yet was read back by its own loader.
    if (std::all_of(destinations.begin(), destinations.end(),
                    [](std::uint8_t d) { return NotYet(MakerStep::ImportStyle, d); }))
        return;
    ASSERT_FALSE(saved.empty());

    // The first destination of every registered maker that takes conversions.
    std::vector<std::uint8_t> others;
    std::set<MakerId> seen;
    for (std::uint8_t d : all)
        if (!NotYet(MakerStep::ConvertInto, d) && seen.insert(MakerOf(d)).second) others.push_back(d);
    ASSERT_FALSE(others.empty());
    std::vector<SourceFile> none;
    int conversions = 0;
    for (std::size_t i = 0; i < saved.size(); ++i)
        conversions += ConvertAll({saved[i]}, {others[i % others.size()]}, nullptr, none);
    EXPECT_GT(conversions, 0);
}

TEST_P(ConversionMatrixInto, EverySourceKeepsItsParts) { RunMatrix(GetParam()); }

std::string MakerName(const ::testing::TestParamInfo<MakerId>& info) {
    static const char* const names[] = {"None", "Technics", "Roland", "Korg", "Gem", "Wersi", "Solton", "Yamaha", "Kawai"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Makers, ConversionMatrixInto,
                         ::testing::Values(MakerId::Yamaha, MakerId::Kawai, MakerId::Roland, MakerId::Korg,
                                           MakerId::Solton, MakerId::Technics, MakerId::Gem, MakerId::Wersi),
                         MakerName);

}  // namespace
}  // namespace qv
