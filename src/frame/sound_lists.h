// The sound lists that start-up reads (common/sound_lists.h).
#pragma once

#include "common/sound_lists.h"
