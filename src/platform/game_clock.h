#pragma once

#include <functional>

// Seconds on the client's one clock: it starts with the process and never goes
// back. The frame time step, pending part updates and the script scheduler
// all read it. Tests can put their own clock in its place.
double gameClockSeconds();
void setGameClockForTesting(std::function<double()> clock);
