#pragma once

// Number of global operator new calls so far in this process (benchmarks report the change).
long AllocationCount();

// Where an allocation comes from: after CatchNextAllocation, the next operator new keeps its
// call stack (the allocation itself goes ahead), and PrintCaughtAllocation writes it to
// stderr under `label`, one frame a line as "module(+offset)", which `addr2line -f -C -e
// module offset` names. Whether one was caught since the last arming.
void CatchNextAllocation();
bool PrintCaughtAllocation(const char* label);
