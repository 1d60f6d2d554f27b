// Whether the fast paths may use AVX2. Every x86-64 processor has SSE2, which the fast paths
// use unconditionally; AVX2 is decided once, at the first question, from what the processor and
// the operating system offer. Tests and fuzz targets may turn it off, so that the SSE2 forms are
// checked against the general path on a machine that has AVX2 as well.
#pragma once

namespace textio {

// Where the AVX2 forms are built at all (x86-64 with a compiler that takes per-function
// targets), each of their functions carries VANTOR_AVX2_TARGET: the rest of the program stays
// compiled for every x86-64 processor. An attribute cannot take a named constant, hence macros.
#if defined(__x86_64__) && defined(__GNUC__)
#define VANTOR_AVX2_FORMS 1
#define VANTOR_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#endif

// True when the AVX2 forms of the fast paths run.
bool avx2InUse();

// Allows (the default) or forbids the AVX2 forms; allowing has no effect on a processor without
// AVX2.
void allowAvx2(bool allowed);

}  // namespace textio
