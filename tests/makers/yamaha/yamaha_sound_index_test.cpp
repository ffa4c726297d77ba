// The Yamaha sound lookup answers from a table of the sound list: it must give what a scan of
// the list from the top gives, also after the list was changed in any way between lookups.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "convert/convert_state.h"
#include "makers/yamaha/yamaha.h"
#include "sff_test_support.h"

namespace qv {
namespace {

// The first line whose three fields are the code's program, LSB and MSB. Codes with an LSB
// below 112 and an MSB below 126 take no fallback, so this is the whole lookup for them.
std::int16_t ScanFor(std::int32_t code) {
    for (std::size_t i = 0; i < SoundList.size() && i < 32767; ++i) {
        const std::string& line = SoundList[i];
        if (SoundListField(line, 1) == (code & 127) && SoundListField(line, 5) == ((code / 128) & 127) &&
            SoundListField(line, 9) == code / 16384)
            return static_cast<std::int16_t>(i);
    }
    return -1;
}

std::string Line(int program, int lsb, int msb) {
    char text[48];
    std::snprintf(text, sizeof text, "%3d %3d %3d Sound", program, lsb, msb);
    return text;
}

void ExpectScanAnswers(const char* what) {
    SCOPED_TRACE(what);
    for (int msb = 0; msb < 4; ++msb)
        for (int lsb = 0; lsb < 4; ++lsb)
            for (int program = 0; program < 6; ++program) {
                const std::int32_t code = msb * 16384 + lsb * 128 + program;
                ASSERT_EQ(FindYamahaSoundIndex(code), ScanFor(code)) << program << "/" << lsb << "/" << msb;
            }
}

TEST(YamahaSoundIndexTest, AnswersAsTheScanThroughEveryChangeOfTheList) {
    sfftest::ResetSffReaderWorld();
    SffDeviceModel = "PSR-9000";
    std::mt19937 random(36);
    auto field = [&random] { return static_cast<int>(random() % 4); };
    // Repeated codes (the first one counts), lines too short for a field, letters and blanks
    // where digits belong, and a field of more digits than a column holds.
    SoundList = {Line(1, 0, 0), Line(1, 0, 0), "  2", "  3   1", "  4   x   0", "      2   1", "1234 0 0", " 5    2   3",
                 "  5   2   3"};
    for (int i = 0; i < 200; ++i) SoundList.push_back(Line(field(), field(), field()));
    ExpectScanAnswers("first list");
    ASSERT_EQ(FindYamahaSoundIndex(1), 0) << "the first of two equal lines";

    const auto size = SoundList.size();
    SoundList[0] = Line(2, 0, 0);   // same length, same place
    ExpectScanAnswers("a line changed in place");
    ASSERT_EQ(FindYamahaSoundIndex(1), 1);
    SoundList[size - 1] = Line(5, 3, 3);
    SoundList.erase(SoundList.begin() + 1, SoundList.begin() + 60);
    ExpectScanAnswers("lines taken out");
    SoundList.insert(SoundList.begin(), Line(0, 0, 0));
    ExpectScanAnswers("a line put in front");
    SoundList.assign(SoundList.size(), Line(3, 2, 1));
    ExpectScanAnswers("one line everywhere");
    SoundList.clear();
    ExpectScanAnswers("an empty list");
    SoundList.assign(33000, std::string("  0   0   0 Piano"));
    SoundList[32766] = Line(4, 0, 0);
    SoundList[32767] = Line(5, 0, 0);
    EXPECT_EQ(FindYamahaSoundIndex(4), 32766);
    EXPECT_EQ(FindYamahaSoundIndex(5), -1) << "positions past 32766 are not searched";
}

TEST(YamahaSoundIndexTest, AHeldListIsComparedOnceAndAnsweredFromUntilTheLastHoldEnds) {
    sfftest::ResetSffReaderWorld();
    SffDeviceModel = "PSR-9000";
    SoundList = {Line(1, 0, 0), Line(2, 0, 0)};
    {
        const YamahaSoundListHeld outer;
        SoundList[0] = Line(3, 0, 0);   // not seen while held: no loop that holds it does this
        EXPECT_EQ(FindYamahaSoundIndex(1), 0);
        {
            const YamahaSoundListHeld inner;
            EXPECT_EQ(FindYamahaSoundIndex(3), -1);
        }
        EXPECT_EQ(FindYamahaSoundIndex(1), 0) << "the outer hold still lives";
    }
    EXPECT_EQ(FindYamahaSoundIndex(1), -1);
    EXPECT_EQ(FindYamahaSoundIndex(3), 0);
    const YamahaSoundListHeld again;   // a new hold takes the list as it is now
    EXPECT_EQ(FindYamahaSoundIndex(3), 0);
    EXPECT_EQ(FindYamahaSoundIndex(2), 1);
}

}  // namespace
}  // namespace qv
