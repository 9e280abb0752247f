#pragma once

#include "platform/owned_descriptor.h"
#include "web/browser_sign_in.h"

#include <string>

// The website this client belongs to unless "zorv.cfg" or the command line
// names another one. It comes from the build (ZORV_WEB_BASE), which also
// writes it into zorv.cfg.
#ifndef ZORV_DEFAULT_WEB_BASE
#error "the build defines ZORV_DEFAULT_WEB_BASE"
#endif
inline constexpr const char* kDefaultWebBase = ZORV_DEFAULT_WEB_BASE;
constexpr const char* kDefaultServerHost = "127.0.0.1";
constexpr int kDefaultServerPort = 7777;
// The client's own files (logs, saved token, avatar, settings), under the
// working folder.
constexpr const char* kWorkingRuntimeFolder = "runtime/client";

// The signed-in user's session values and the website client's running
// parts, main thread only. The character buffers follow the protocol's
// text-field rule: copies are cut to size - 1 and zero-filled.
struct WebState {
    char authToken[256] = {};
    char username[32] = "Guest";
    char serverHost[32] = "127.0.0.1";
    int serverPort = kDefaultServerPort;
    char webBase[128] = ZORV_DEFAULT_WEB_BASE;
    int gameId = 0;
    bool autoConnect = false;
    std::string launchLink;
    // The token ZORV_TOKEN brought; it outranks the command line's.
    std::string environmentToken;

    // From "zorv.cfg" when the client runs from its install folder.
    std::string configWeb;
    std::string configVersion;
    bool installed = false;
    // The install lies in an update's folder (update_attempt.h), not at its
    // own path: it is neither updated nor put right, and keeps no files.
    std::string installAside;
    // The user's runtime folder is not in the install but here, in an
    // update's folder, where start-up's recovery could not bring it back
    // from (or an update running now has put it): this start makes nothing
    // in its place, and keeps its files in a temporary folder of its own.
    std::string runtimeFolderAway;
    // Where the client's own files go (runtime_environment.h): the path as
    // messages give it, empty when there is nowhere safe to keep them, and
    // the folder itself, held open once it was checked, through which every
    // one of those files is opened.
    std::string runtimeFolder = kWorkingRuntimeFolder;
    OwnedDescriptor runtimeFolderDescriptor;

    // The listener of the browser sign-in; assigning a fresh one closes it.
    SignInServer signInServer;
};

extern WebState webState;

// Everything back at its start values; a running sign-in listener is closed.
void resetWebState();

template <size_t N>
void copyToBuffer(char (&buffer)[N], const std::string& text);

// The web base as text; an empty buffer is refilled with the default first.
std::string getWebBase();

// Starts the browser sign-in listener (webState.signInServer) for the current
// web base; the caller opens signInUrl.
bool startBrowserSignIn(std::string& signInUrl, std::string& error);

#include "platform/text_fields.h"

template <size_t N>
void copyToBuffer(char (&buffer)[N], const std::string& text)
{
    writeTextField(buffer, N, text);
}
