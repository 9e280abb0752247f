#pragma once

struct GLFWwindow;

// The keys and zoom that move the local character this frame.
struct CharacterInput {
    bool forward = false;
    bool back = false;
    bool left = false;
    bool right = false;
    bool jump = false;
    float zoom = 0.0f;
    bool allowed = false; // false while the interface or the pause menu takes the keyboard
};

// `menuOpen`: a menu of the interface (the pause menu) is open and keeps the
// keys from the character.
CharacterInput readCharacterInput(GLFWwindow* window, float dt, bool menuOpen);
