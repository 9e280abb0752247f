#pragma once

#include <string>

// Website answers are read by plain text search for a member's quoted key;
// nothing here parses JSON as a whole, and no reader ever fails loudly.

// The inside of a JSON string literal (no surrounding quotes). UTF-8 and
// every byte from 0x20 up pass through unchanged.
std::string jsonEscape(const std::string& text);

// The text between the first two quotes after the key's colon, escapes left
// as they stand; "" when absent. Blanks around the colon are allowed.
std::string jsonStringField(const std::string& json, const std::string& key);

// The run of digits and '-' right after `"key":` (no blank allowed); "" when
// absent. Callers convert it with atoi, so an absent number counts as 0.
std::string jsonNumberField(const std::string& json, const std::string& key);

// Reads `"key":[a,b,c]` into out; false when it cannot. A number that is not
// finite is a bad one. Components converted before a bad one keep their new
// values.
bool jsonVec3Field(const std::string& json, const std::string& key, float out[3]);

// The website's success test: the exact text "success":true anywhere.
bool answerSucceeded(const std::string& json);
