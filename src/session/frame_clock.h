#pragma once

// The frame time step: seconds since the previous frame, variable and not
// clamped. The first frame counts from the start of the frame loop, not from
// the start of the process: start-up can take seconds, and a first step
// that long would drop a freshly spawned character through the floor.
void startFrameClock();
float advanceFrameClock();
