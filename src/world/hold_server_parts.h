#pragma once

#include <deque>

class PhysicsWorld;
struct Part;

// Before each physics step: every loose server part becomes kinematic and
// goes back to the last transform the server sent within the past second, so
// the step moves only the local character.
void holdServerParts(std::deque<Part>& parts, PhysicsWorld& physics);
