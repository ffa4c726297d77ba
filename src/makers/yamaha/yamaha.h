// Yamaha Style File Format styles: the state other subsystems read.
#pragma once

namespace qv {

// The source style read last uses four main variations (a section named "Main C").
extern bool SourceHas4Variations;
// The SFF style in memory (or the selected device) uses four main variations.
extern bool DestHas4Variations;

void ResetYamahaState();

}  // namespace qv
