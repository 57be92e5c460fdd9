#pragma once

// Number of global operator new calls so far in this process (benchmarks report the change).
long AllocationCount();
