// Folding a note into a range (model/note_range.h).
#pragma once

#include "model/note_range.h"
