#pragma once

#include <functional>

// Runs a call on the main run loop once `seconds` of its clock have passed
// (the virtual clock in headless runs, so delays are the same every run). The
// call runs on the first turn at or after the due time; 0 means the next turn.
void PluginPerformAfterDelay(double seconds, std::function<void()> call);
