/*
 * Types texts into the default-volume box of the options window, runs its validation by hand and
 * checks that the box, the global volume and the stored setting agree afterwards.
 */
#include "converter/ui/f_moreoptions.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include "common/fake_platform.h"
#include "frame/frame_state.h"

namespace qv {
namespace {

TEST(MoreOptionsWindow, RefusedVolumesShowAndStoreThePreviousValue) {
    ResetFakePlatform();
    ResetFrameState();
    DefaultDrumVolume = 100;
    DefaultVolume = 90;
    F_MoreOptions window;
    EXPECT_EQ(window.ctlDefaultVolume[0]->text(), QStringLiteral("100"));
    EXPECT_EQ(window.ctlDefaultVolume[1]->text(), QStringLiteral("90"));
    struct Case { const char* typed; int kept; };
    // The cases build on each other: 200 keeps the starting 100, 11.5 rounds to 12, and the
    // refused x and 127.5 both bring that 12 back.
    const Case cases[] = {{"200", 100}, {"11.5", 12}, {"x", 12}, {"127.5", 12}, {"64", 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        window.ctlDefaultVolume[0]->setText(QString::fromLatin1(c.typed));
        window.DefaultVolumeValidate(0);
        EXPECT_EQ(DefaultDrumVolume, c.kept);
        EXPECT_EQ(window.ctlDefaultVolume[0]->text(), QString::number(c.kept));
        EXPECT_EQ(Fake().settings.Get(AppSettingsName, "Options", "DEFAULTDRUMVOLUME").value_or(""),
                  std::to_string(c.kept));
    }
    EXPECT_EQ(DefaultVolume, 90);
}

}  // namespace
}  // namespace qv
