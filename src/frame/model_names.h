// The table of model names: the model number indexes ModelNames (frame_state.h).
#pragma once

#include <array>
#include <string_view>

namespace qv {

// The names of models 0 to 39, exactly as settings, folders and captions use them.
inline constexpr std::array<std::string_view, 40> kModelNameTable = {
    "Technics KN800/ 770",                           // 0
    "Technics KN1000/ 750",                          // 1
    "Technics KN2000/ 1200",                         // 2
    "Technics KN3000/ 3500",                         // 3
    "Technics KN1500/ 920",                          // 4
    "Technics KN5000",                               // 5
    "Roland E-96/86/66 RA-95",                       // 6
    "Roland E-600/500/300 KR-570",                   // 7
    "Roland G-800/600 RA-800",                       // 8
    "Roland G-1000/EM-2000",                         // 9
    "Roland VA-7/76/5",                              // 10
    "Korg i1-i5/ ix300",                             // 11
    "Korg i30-i50",                                  // 12
    "Korg PA-80/60",                                 // 13
    "GEM WS2/WS400",                                 // 14
    "Generalmusic WX2/WX400",                        // 15
    "Generalmusic WK2/3",                            // 16
    "Generalmusic WK4",                              // 17
    "Generalmusic WK6/8",                            // 18
    "Generalmusic Genesys/ Pro /SG-1",               // 19
    "Wersi Pegasus/ Performer/ PhonX",               // 20
    "Wersi Pegasus2/ Pegasus+/ Performer+/ PhonX+",  // 21
    "Wersi Open Art System",                         // 22
    "Solton MS 3/4/5",                               // 23
    "Solton MS 40/50/60/ 100",                       // 24
    "Ketron X1/X4",                                  // 25
    "Ketron SD1",                                    // 26
    "Ketron XD9/XD3",                                // 27
    "Midi Standard File",                            // 28
    "KRO Velomarchetta",                             // 29
    "Freestyle",                                     // 30
    "Steinberg Styletrax Style",                     // 31
    "Steinberg Cubase Arrangement",                  // 32
    "Yamaha Style File Format",                      // 33
    "Yamaha PSR-6700",                               // 34
    "Yamaha PSR-5700",                               // 35
    "Yamaha PSR-6000",                               // 36
    "Kawai Z 1000",                                  // 37
    "Kawai CP Piano",                                // 38
    "SongToStyle",                                   // 39
};

// Re-creates ModelNames with the slots 0 to ModelCount, all empty, and fills slots 0 to 39
// from the table; slot ModelCount is filled later by the program text reader.
void InitModelNames();

}  // namespace qv
