#pragma once

#include "platform/file_in_folder.h"

#include <cstddef>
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
// The client writes two bytes; a file past this is not the client's.
constexpr size_t kMaxLanguageFileBytes = 4096;

// The language file: English exactly
// when its first line begins with "en"; anything else, a missing file
// included, selects Vietnamese. It is read as readRegularFile reads (no link
// followed, no wait on a FIFO, at most kMaxLanguageFileBytes; a refusal is
// logged and selects Vietnamese) and written by replacing it in one step, so
// a link in its place is replaced, not followed.
bool readLanguageFile(const FileInFolder& file);
// False with an English reason naming the file.
bool writeLanguageFile(const FileInFolder& file, bool english, std::string& error);
