/*
 * Checks the fake settings store and the fake dialogs that other tests rely on. Each test resets
 * the fake platform, then calls it through Host() and scripts or inspects it through Fake().
 */
#include <gtest/gtest.h>

#include "common/fake_platform.h"

namespace qv {
namespace {

TEST(FakeSettings, KeysIgnoreCaseAndKeepAwkwardNames) {
    ResetFakePlatform();
    SettingsStore& store = *Host().settings;
    store.Save("Quintaverde 2000", "Path", "Korg i30/i40/i50", "/a");
    store.Save("Quintaverde 2000", "Path", "Save Technics KN5000 ", "/b");
    EXPECT_EQ(store.Get("Quintaverde 2000", "path", "KORG I30/I40/I50"), "/a");
    EXPECT_EQ(store.Get("Quintaverde 2000", "Path", "Save Technics KN5000 "), "/b");
    EXPECT_FALSE(store.Get("Quintaverde 2000", "Path", "Save Technics KN5000").has_value());
    // Overwrites the first entry, because section and key match without regard to case. The list
    // keeps the spelling of the first save and takes the new value, so two entries remain, not
    // three.
    store.Save("Quintaverde 2000", "PATH", "korg i30/i40/i50", "/c");
    const auto listed = store.List("Quintaverde 2000", "Path");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].first, "Korg i30/i40/i50");
    EXPECT_EQ(listed[0].second, "/c");
    store.Delete("Quintaverde 2000", "Path", "korg I30/i40/i50");
    EXPECT_EQ(store.List("Quintaverde 2000", "Path").size(), 1u);
}

TEST(FakeDialogs, AnswersFromScriptThenWithTheDefaultButton) {
    ResetFakePlatform();
    Fake().dialogs.messageAnswers.push_back({1, true});
    MessageBoxView view;
    view.defaultButton = 0;
    EXPECT_EQ(Host().dialogs->ShowMessageBox(view).button, 1);
    EXPECT_EQ(Host().dialogs->ShowMessageBox(view).button, 0);
    EXPECT_EQ(Fake().dialogs.messages.size(), 2u);
}

}  // namespace
}  // namespace qv
