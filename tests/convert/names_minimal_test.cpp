#include "convert/names_minimal.h"

#include <gtest/gtest.h>

#include "frame/frame_state.h"

namespace qv {
namespace {

TEST(CleanNameForModel, ReplacesWhatTheDestinationCannotHold) {
    struct Case {
        const char* name;
        int model;
        bool keepCase;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"default mode", 9, false, "My Style-2.sty", "MY_STYLE_2_STY"},
        {"long names on Yamaha", 33, true, "My Style-2.sty", "My Style-2.sty"},
        {"long names on Korg", 11, true, "My Style-2.sty", "My Style-2_sty"},
        {"hash on Solton", 23, false, "A#B", "A_B"},
        {"hash elsewhere", 5, false, "A#B", "A#B"},
        {"trailing blanks kept", 9, false, "AB  ", "AB  "},
        {"always replaced", 9, true, "a*b/c>d<e`f", "a_b_c_d_e_f"},
        {"empty", 9, false, "", ""},
        {"upper case of accented letters", 9, false, "caf\xE9", "CAF\xC9"},
        {"new block", 5, false, "New Block", "NEW_BLOCK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFrameState();
        ModelNames[11] = "Korg i1-i5/ ix300";
        ModelNames[33] = "Yamaha SFF";
        DestinationModel = static_cast<std::uint8_t>(c.model);
        EXPECT_EQ(CleanNameForModel(c.in, c.keepCase), c.out);
    }
}

TEST(GetPartName, TechnicsTablesAndSongParts) {
    ResetFrameState();
    StyleName = "Song";
    struct Case {
        int model;
        int part;
        bool abbreviated;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, false, "Composer 1"}, {0, 7, true, "Comp.8"},     {0, 8, false, ""},
        {1, 6, false, "Comp. 7 (?Intro)"}, {1, 9, true, "Comp.10"},
        {2, 0, false, "Bank A  Memory 1"}, {2, 10, false, "Bank B  Memory 7"}, {2, 19, false, "Bank B  Ending"},
        {2, 11, true, "M B8"},     {2, 6, true, "IN A"},          {2, 20, false, ""},
        {3, 0, false, "Bank A  Variation 1"}, {5, 29, false, "Bank C  Ending 2"}, {4, 14, true, "B In1"},
        {39, 2, false, "Song 3"},  {34, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + "/" + std::to_string(c.part));
        EXPECT_EQ(GetPartName(static_cast<std::uint8_t>(c.model), static_cast<std::uint8_t>(c.part), c.abbreviated),
                  c.name);
    }
}

}  // namespace
}  // namespace qv
