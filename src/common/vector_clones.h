// The loops that every value of a field passes through. The baseline x86-64
// instruction set has no vector byte shuffle and only 4-wide vectors, so such
// a loop is also built for processors that have more, and the best is picked
// when the program starts.
#pragma once

#if defined(__x86_64__)
#define I2M_VECTOR_CLONES __attribute__((target_clones("avx2", "ssse3", "default")))
#else
#define I2M_VECTOR_CLONES
#endif
