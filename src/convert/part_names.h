// Part names per model (common/part_names.h).
#pragma once

#include "common/part_names.h"
