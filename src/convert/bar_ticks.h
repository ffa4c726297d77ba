// Ticks per bar of a time signature (model/bar_ticks.h).
#pragma once

#include "model/bar_ticks.h"
