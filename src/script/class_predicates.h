#pragma once

#include <string>

// Groups of script-created classes, by exact class name.
bool isRemote(const std::string& className);     // RemoteEvent, RemoteFunction
bool isValueObject(const std::string& className); // IntValue, NumberValue, StringValue, BoolValue
bool isGuiObject(const std::string& className);   // Frame and the text and image classes
bool isButton(const std::string& className);      // TextButton, ImageButton
bool isTextObject(const std::string& className);  // TextLabel, TextButton, TextBox
bool isImageObject(const std::string& className); // ImageLabel, ImageButton
bool isLayout(const std::string& className);      // UIListLayout, UIGridLayout
