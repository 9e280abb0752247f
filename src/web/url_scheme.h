#pragma once

#include <string>

// The "zorv" URL scheme is registered for the current user as a desktop entry
// that starts this executable with the link as its only argument.

// Where the entry "zorv-client.desktop" lives; empty when no home folder is
// known.
std::string desktopEntryPath();

// The entry's text for an executable at `executablePath`.
std::string desktopEntryText(const std::string& executablePath);

// Writes the entry (at every installed start, so it follows the executable)
// and makes it the scheme's default handler when the desktop allows it.
bool registerUrlScheme(const std::string& executablePath);
