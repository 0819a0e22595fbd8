#pragma once
// What the process may use, checked before anything is opened: file descriptors, and under a
// memory limit as many GL threads as fit.
#include <string>

// Empty when the run fits in the process's limits (after lowering the GL's threads to fit a
// memory limit); otherwise the failure, naming "file descriptors" or "memory".
std::string fit_to_run_limits();
