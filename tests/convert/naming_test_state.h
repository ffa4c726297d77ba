// Test set-up shared by the naming and detection tests: every piece of state those
// functions read, reset, and the model names of the keyboards they are asked about.
#pragma once

#include <array>
#include <string_view>

#include "common/fake_platform.h"
#include "converter/converter.h"
#include "frame/frame_state.h"
#include "makers/korg/korg.h"
#include "makers/technics/technics.h"
#include "makers/yamaha/yamaha.h"

namespace qv::testing {

// The names of models 0 to 39, exactly as the program's model table holds them.
inline constexpr std::array<std::string_view, 40> kModelNames = {
    "Technics KN800/ 770",
    "Technics KN1000/ 750",
    "Technics KN2000/ 1200",
    "Technics KN3000/ 3500",
    "Technics KN1500/ 920",
    "Technics KN5000",
    "Roland E-96/86/66 RA-95",
    "Roland E-600/500/300 KR-570",
    "Roland G-800/600 RA-800",
    "Roland G-1000/EM-2000",
    "Roland VA-7/76/5",
    "Korg i1-i5/ ix300",
    "Korg i30-i50",
    "Korg PA-80/60",
    "GEM WS2/WS400",
    "Generalmusic WX2/WX400",
    "Generalmusic WK2/3",
    "Generalmusic WK4",
    "Generalmusic WK6/8",
    "Generalmusic Genesys/ Pro /SG-1",
    "Wersi Pegasus/ Performer/ PhonX",
    "Wersi Pegasus2/ Pegasus+/ Performer+/ PhonX+",
    "Wersi Open Art System",
    "Solton MS 3/4/5",
    "Solton MS 40/50/60/ 100",
    "Ketron X1/X4",
    "Ketron SD1",
    "Ketron XD9/XD3",
    "Midi Standard File",
    "KRO Velomarchetta",
    "Freestyle",
    "Steinberg Styletrax Style",
    "Steinberg Cubase Arrangement",
    "Yamaha Style File Format",
    "Yamaha PSR-6700",
    "Yamaha PSR-5700",
    "Yamaha PSR-6000",
    "Kawai Z 1000",
    "Kawai CP Piano",
    "SongToStyle",
};

inline void FillModelNames() {
    for (std::size_t i = 0; i < kModelNames.size(); ++i) ModelNames[i] = std::string(kModelNames[i]);
}

// Everything the naming and detection functions read, as after start-up's resets, with
// the model names filled in.
inline void ResetNamingState() {
    ResetFakePlatform();
    ResetFrameState();
    ResetConverterState();
    ResetKorgState();
    ResetTechnicsState();
    ResetYamahaState();
    FillModelNames();
}

}  // namespace qv::testing
