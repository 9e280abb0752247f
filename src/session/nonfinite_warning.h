#pragma once

// Messages that carry numbers straight into characters or physics. One with
// NaN or infinity is dropped; the first of each kind is logged.
enum class NonFiniteSource {
    PlayerState,
    HumanoidState,
    Teleport,
};

void warnNonFiniteOnce(NonFiniteSource source);
