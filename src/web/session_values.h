#pragma once

#include <string>

// The signed-in user's session values. The character buffers follow the
// protocol's text-field rule: copies are cut to size - 1 and zero-filled.
extern char authToken[256];
extern char username[32];
extern char serverHost[32];
extern int serverPort;
extern char webBase[128];
extern int gameId;
extern bool autoConnect;
extern std::string launchLink;

// From "zorv.cfg" when the client runs from its install folder.
extern std::string configWeb;
extern std::string configVersion;
extern bool installed;

extern const char* const defaultWebBase;
constexpr const char* kDefaultServerHost = "127.0.0.1";
constexpr int kDefaultServerPort = 7777;

template <size_t N>
void copyToBuffer(char (&buffer)[N], const std::string& text);

// The web base as text; an empty buffer is refilled with the default first.
std::string getWebBase();

#include "platform/text_fields.h"

template <size_t N>
void copyToBuffer(char (&buffer)[N], const std::string& text)
{
    writeTextField(buffer, N, text);
}
