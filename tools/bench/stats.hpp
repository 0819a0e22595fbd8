#pragma once
// The bench's statistics and clocks, shared by its frame run and its alternatives.
#include <vector>

#include "probe.hpp"

// The middle value (the mean of the two middle ones for an even count); 0 for none.
double median(std::vector<double> v);

// The smallest value with at least p percent of the values at or below it; 0 for none.
double percentile(std::vector<double> v, double p);

// Milliseconds from a to b.
double ms_between(probe_clock::time_point a, probe_clock::time_point b);

// CPU time of every thread of the process (the GL's rasterising threads included): unlike the
// wall clock it does not grow when other programs take the cores.
double process_cpu_ms();
