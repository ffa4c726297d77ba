// Menu captions by key (common/menu_caption.h).
#pragma once

#include "common/menu_caption.h"
