#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property of a fuzz target: print it and crash, so libFuzzer keeps
// the input and the corpus replay fails.
#define FUZZ_CHECK(condition)                                                              \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (false)
