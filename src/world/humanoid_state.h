#pragma once

// A character's humanoid values, passed between characters, the game protocol
// (HUMANOID_STATE carries exactly these four floats) and the script runtime.
struct HumanoidState {
    float health = 100.0f;
    float maxHealth = 100.0f;
    float walkSpeed = 20.0f;
    float jumpPower = 12.0f;
};
