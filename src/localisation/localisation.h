#pragma once

#include <string>
#include <unordered_map>

// English text in, the text to show out. A "##" suffix (a widget identifier)
// survives translation unchanged.
std::string translate(const std::string& text);
// The visible part of a widget label (before "##"), translated.
std::string translateLabel(const char* label);
const std::unordered_map<std::string, std::string>& translationTable();

// Where the language choice is kept between runs, in the runtime folder.
constexpr const char* kLanguageFile = "language.txt";

// The language file: English exactly
// when its first line begins with "en"; anything else, a missing file
// included, selects Vietnamese. It is written by replacing it in one step, so
// a link in its place is replaced, not followed.
bool readLanguageFile(const std::string& path);
bool writeLanguageFile(const std::string& path, bool english);
