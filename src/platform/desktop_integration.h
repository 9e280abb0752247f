#pragma once

#include <string>

// The user's desktop: dialogs, the browser, default handlers and the
// language the user reads. Test runs and unattended runs switch all of it
// off with ZORV_NO_DESKTOP=1, so that nothing they do shows a window or
// changes the user's settings.
//
// [SECTION] The desktop and its user
// [SECTION] The error box
// [SECTION] Default handlers
// [SECTION] Opening addresses

//-----------------------------------------------------------------------------
// [SECTION] The desktop and its user
//-----------------------------------------------------------------------------

// Whether the desktop may be touched at all: ZORV_NO_DESKTOP unset, empty
// or "0".
bool desktopIntegrationAllowed();

// Whether there is a display to show a window on (X11 or Wayland).
bool displayAvailable();

// Whether the client's window can be opened where it runs: the X display its
// environment names answers (the window library speaks X11 only). Without
// one (a remote shell, a start before the desktop) no client can show its
// window, an updated one no more than this one. False with an English
// reason.
bool displayCanBeOpened(std::string& reason);

// The locale that picks the language of the user's messages: the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; "" when none is.
// Read whether or not the desktop may be touched.
std::string userMessagesLocale();

//-----------------------------------------------------------------------------
// [SECTION] The error box
//-----------------------------------------------------------------------------

// A modal error box, shown only when a display exists and the desktop may be
// touched. It writes no log line: the caller logs the error in English (the
// caption is often in the player's language), with logFatalLine where the
// error ends the client, so it is never lost with the box.
void showErrorBox(const std::string& caption, const std::string& text);

//-----------------------------------------------------------------------------
// [SECTION] Default handlers
//-----------------------------------------------------------------------------

// A desktop entry that makes a program the handler of a MIME type (such as
// "x-scheme-handler/<scheme>"), starting it with the link as its only argument.
struct HandlerEntry {
    std::string fileName; // "<name>.desktop"
    std::string displayName;
    std::string executablePath;
    std::string mimeType;
};

// The entry's path under $XDG_DATA_HOME/applications, else
// ~/.local/share/applications; empty when no home folder is known.
std::string handlerEntryPath(const std::string& fileName);

// The entry file's text.
std::string handlerEntryText(const HandlerEntry& entry);

// Writes the entry and, where the desktop may be touched and xdg-mime is
// installed, makes it the type's default handler.
bool installHandlerEntry(const HandlerEntry& entry);

//-----------------------------------------------------------------------------
// [SECTION] Opening addresses
//-----------------------------------------------------------------------------

// Hands an address to the desktop's opener (xdg-open) without waiting;
// false when the opener could not be started.
bool startUrlOpener(const std::string& url);
