// The whole test program's operator new, counted; alone in its file, so that no caller's new and
// delete are inlined next to the counting ones.
#include "bench/AllocationCounter.h"

long allocationsSoFar() { return g_allocations.load(); }
