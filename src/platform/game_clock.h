#pragma once

#include <functional>

// Seconds on the client's one clock: it starts with the process and never goes
// back. The frame time step, pending part updates and the script scheduler
// all read it. Tests can put their own clock in its place.
double gameClockSeconds();
// The same clock at the kernel tick's resolution (a few milliseconds), for
// limits checked so often that a full reading would cost more than the work
// they watch. Compare its readings with each other only: it may lag a full
// reading by up to a tick. The test clock replaces it too.
double coarseGameClockSeconds();
void setGameClockForTesting(std::function<double()> clock);
