#pragma once

#include <string>
#include <unordered_map>

// English text in, the text to show out. A "##" suffix (a widget identifier)
// survives translation unchanged.
std::string translate(const std::string& text);
// The visible part of a widget label (before "##"), translated.
std::string translateLabel(const char* label);
const std::unordered_map<std::string, std::string>& translationTable();

// "runtime/client/language.txt": English exactly when its first line begins
// with "en"; anything else, a missing file included, selects Vietnamese.
bool readLanguageFile(const char* path);
bool writeLanguageFile(const char* path, bool english);
