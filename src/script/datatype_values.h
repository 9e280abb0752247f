#pragma once

// The plain native form of the script datatypes that records store: 32-bit
// floats in the order scripts construct them.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
};

struct Color3 {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

struct UDim {
    float scale = 0.0f;
    float offset = 0.0f;
};

struct UDim2 {
    float xScale = 0.0f;
    float xOffset = 0.0f;
    float yScale = 0.0f;
    float yOffset = 0.0f;
};
