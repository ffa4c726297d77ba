// The program-wide state that the frame starts and every subsystem reads (state/program_state.h).
#pragma once

#include "state/program_state.h"
