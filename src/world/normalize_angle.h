#pragma once

// An angle in degrees wrapped to [-180, 180]; a non-finite angle gives 0.
float normalizeAngle(float degrees);
