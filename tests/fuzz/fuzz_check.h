// A failed check ends the run the way a sanitizer does: libFuzzer keeps the
// input that led here and reports it as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ZEL5_FUZZ_CHECK(condition)                                                       \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)
