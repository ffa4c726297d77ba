// Marks a small, hot scanning loop whose branches say nothing about the input: the fuzz
// build leaves the coverage hooks out of it (address checks stay), other builds ignore it.
#pragma once

#if defined(__clang__) && __clang_major__ >= 13
#define QV_HOT_LOOP __attribute__((no_sanitize("coverage")))
#else
#define QV_HOT_LOOP
#endif
