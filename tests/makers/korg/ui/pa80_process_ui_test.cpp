// The unpacker run as a Qt process: the exchange of one job through the real program, the
// window kept alive during the wait, and a program that never ends stopped at its limit.
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include "makers/korg/pa80_exchange.h"
#include "makers/korg/ui/pa80_process.h"
#include "support/temp_folder.h"
#include "unpacker/pa80_set_fixture.h"

namespace qv {
namespace {

TEST(Pa80QtProcess, AJobRunsThroughTheExchangeAndTimersKeepRunning) {
    testing::TempFolder work;
    testing::WriteBytes(work.File("PaTemp03.sty"), testing::MakePa80Set(2, {{kSetEntryStyle, 15, "Tango"}}));
    std::filesystem::create_directory(work.File("Style2F"));
    Pa80RunProcess = RunPa80ProcessWithQt;
    Pa80UnpackerPath = QV_VINTREL_PATH;
    const Pa80ExchangeResult r = RunPa80Unpacker(work.Path(), 2, 15, 1);
    Pa80RunProcess = nullptr;
    Pa80UnpackerPath.clear();
    EXPECT_EQ(r.result, 0) << r.resultFile;
    EXPECT_EQ(testing::ReadBytes(work.File("Style2F/Info.dat")).size(), 1800u);

    // Timers keep running while a slower program is awaited.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    EXPECT_EQ(RunPa80ProcessWithQt({"/bin/sleep", "0.5"}, work.Path(), 5000), 0);
    timer.stop();
    EXPECT_GE(ticks, 2);  // about one round of events per 100 ms of waiting
}

TEST(Pa80QtProcess, AProgramThatDoesNotEndIsStoppedAtTheLimit) {
    testing::TempFolder work;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(RunPa80ProcessWithQt({"/bin/sleep", "20"}, work.Path(), 300).has_value());
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(RunPa80ProcessWithQt({work.File("missing")}, work.Path(), 300).has_value());
    EXPECT_EQ(RunPa80ProcessWithQt({"/bin/sh", "-c", "exit 9"}, work.Path(), 5000), 9);
}

// A slow unpacker (a slower machine, a checking build) is awaited past the limit as long as
// it works: it uses the processor, or it writes its files.
TEST(Pa80QtProcess, AProgramThatKeepsWorkingIsAwaitedPastTheLimit) {
    testing::TempFolder work;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RunPa80ProcessWithQt({"/bin/sh", "-c", "end=$(($(date +%s) + 2)); while [ $(date +%s) -lt $end ]; do :; done; exit 1"},
                                   work.Path(), 400),
              1);
    EXPECT_GE(clock.elapsed(), 1000);
    EXPECT_EQ(RunPa80ProcessWithQt({"/bin/sh", "-c", "for i in 1 2 3 4 5 6 7 8; do sleep 0.2; echo x >> part.txt; done; exit 1"},
                                   work.Path(), 700),
              1);
    // Working in a folder below its own counts as well; a pause as long as the limit does not.
    std::filesystem::create_directory(work.File("Style00"));
    EXPECT_EQ(RunPa80ProcessWithQt({"/bin/sh", "-c", "for i in 1 2 3 4 5 6; do sleep 0.2; echo x >> Style00/a; done; exit 1"},
                                   work.Path(), 700),
              1);
    EXPECT_FALSE(RunPa80ProcessWithQt({"/bin/sh", "-c", "echo x > a.txt; sleep 20"}, work.Path(), 400).has_value());
}

}  // namespace
}  // namespace qv
