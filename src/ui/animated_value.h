#pragma once

// Moves `value` towards `target` at `rate` per second over `dt` seconds:
// value + (target - value) * (1 - e^(-rate * dt)). Frame-rate independent,
// so every fade and highlight feels the same at any refresh rate.
float followTarget(float value, float target, float rate, float dt);

// A 0..1 value owned by the last submitted item (plus `slot`, so an item can
// own several) that follows `active` at `speed` per second. A new item starts
// at its target, so it shows its state at once without animating. Call right
// after the item.
float animatedValue(bool active, float speed, int slot);
