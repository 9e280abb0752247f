#pragma once

#include "script/datatype_values.h"
#include "script/script_ref.h"

#include <string>

struct ObjectClassRows;

// One object made by scripts (or by the runtime for them). Every record has
// every field; each class reads its own subset. Enum-valued fields hold the
// item value of their enum type.
struct InstanceRecord {
    std::string className;
    // The rows of the class by member atom (objects.cpp), found at the
    // first write or Value read and kept.
    mutable const ObjectClassRows* classRows = nullptr;
    std::string name;
    script::Ref parent; // kind Instance: no parent
    bool alive = true;
    double numberValue = 0.0;
    std::string text;
    bool boolValue = false;
    int onServerInvoke = 0; // registry reference of a remote's handler, 0 = none
    UDim2 position;
    UDim2 size;
    Vector2 anchorPoint;
    Color3 backgroundColor3 {1.0f, 1.0f, 1.0f};
    float backgroundTransparency = 0.0f;
    Color3 textColor3 {0.1f, 0.1f, 0.1f};
    float textSize = 18.0f;
    int textXAlignment = 1; // Center
    bool textWrapped = false;
    std::string placeholderText;
    std::string image;
    Color3 imageColor3 {1.0f, 1.0f, 1.0f};
    float imageTransparency = 0.0f;
    bool visible = true;
    int zIndex = 1;
    int layoutOrder = 0;
    int fillDirection = 1;       // Vertical
    int horizontalAlignment = 0; // Left
    int verticalAlignment = 0;   // Top
    int sortOrder = 1;           // LayoutOrder
    UDim padding;
    UDim2 cellSize {0.0f, 100.0f, 0.0f, 100.0f};
    UDim2 cellPadding {0.0f, 5.0f, 0.0f, 5.0f};
    UDim paddingTop;
    UDim paddingBottom;
    UDim paddingLeft;
    UDim paddingRight;
    UDim cornerRadius {0.0f, 8.0f};
    Color3 strokeColor;
    float strokeThickness = 1.0f;
    float strokeTransparency = 0.0f;
    std::string soundId;
    float volume = 0.5f;
    bool looped = false;
    bool playing = false;
    Color3 teamColor {1.0f, 1.0f, 1.0f};
    bool autoAssignable = true;
    float maxActivationDistance = 32.0f;
};
