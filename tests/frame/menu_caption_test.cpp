/*
 * Fills five menus of the shared window state by hand and checks the caption GetMenuCaption
 * returns for each key, without reading a menu file.
 */
#include "frame/menu_caption.h"

#include <gtest/gtest.h>

#include "frame/frame_state.h"

namespace qv {
namespace {

TEST(GetMenuCaption, FindsTheItemInAnyMenuAndDropsAccessKeys) {
    ResetFrameState();
    QuintaverdeMain.File = {{"&Open", "opn"}, {"E&xit", "ext"}};
    QuintaverdeMain.Options = {{"Auto &Vari", "auto_vari"}};
    QuintaverdeMain.Functions = {{"Bass && Chords", "bac"}};
    // Read from the left, the first two marks give one real ampersand, the third is an access-key
    // mark and goes, and so does the trailing one: "&Setup".
    QuintaverdeMain.Config = {{"&&&Setup&", "cfg"}};
    QuintaverdeMain.Help = {{"&About", "abt"}, {"Second", "opn"}};
    struct Case {
        const char* key;
        const char* caption;
    };
    const Case cases[] = {
        {"opn", "Open"},          // the first item with the key wins
        {"ext", "Exit"},
        {"auto_vari", "Auto Vari"},
        {"bac", "Bass & Chords"},
        {"cfg", "&Setup"},
        {"abt", "About"},
        {"OPN", ""},              // keys compare exactly
        {"none", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetMenuCaption(c.key), c.caption);
    }
}

}  // namespace
}  // namespace qv
