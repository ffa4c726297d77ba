// The records of the event buffers live with the program-wide state (state/records.h).
#pragma once

#include "state/records.h"
