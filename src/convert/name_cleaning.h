// Name cleaning for the destination model (common/name_cleaning.h).
#pragma once

#include "common/name_cleaning.h"
