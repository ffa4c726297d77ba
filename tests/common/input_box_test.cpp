/*
 * Runs ShowInputDialog against the fake platform, which takes queued answers and records the
 * captions it was shown. The caption goes in through PopupCaption and the answer comes back twice,
 * as the return value and in PopupCaption, so the caption has to be set again before a further
 * call.
 */
#include "common/input_box.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/fake_platform.h"
#include "frame/frame_state.h"

namespace qv {
namespace {

TEST(ShowInputDialog, AnswerIsTheCleanedTextOrEmpty) {
    struct Case {
        const char* name;
        std::optional<std::string> typed;
        std::string answer;
    };
    const Case cases[] = {
        {"okay with the initial text", std::string("New Block"), "NEW_BLOCK"},
        {"okay with an empty text", std::string(""), ""},
        {"okay with awkward characters", std::string("a/b*c"), "A_B_C"},
        {"cancel", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFrameState();
        ResetFakePlatform();
        DestinationModel = 14;
        PopupCaption = "?? Name ??";
        // A queued nullopt stands for cancel and gives the same empty answer as an empty text, so
        // a caller can't tell the two apart.
        Fake().dialogs.inputAnswers.push_back(c.typed);
        EXPECT_EQ(ShowInputDialog(), c.answer);
        EXPECT_EQ(PopupCaption, c.answer);
        ASSERT_EQ(Fake().dialogs.inputCaptions.size(), 1u);
        EXPECT_EQ(Fake().dialogs.inputCaptions[0], "?? Name ??");
    }
}

TEST(ShowInputDialog, StartsWithNewBlockEveryTime) {
    ResetFrameState();
    ResetFakePlatform();
    PopupCaption = "?? Name ??";
    EXPECT_EQ(ShowInputDialog(), "NEW_BLOCK");   // the fake answers with the initial text
    PopupCaption = "?? Name ??";
    EXPECT_EQ(ShowInputDialog(), "NEW_BLOCK");
}

}  // namespace
}  // namespace qv
