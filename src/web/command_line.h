#pragma once

// Options and the "zorv://" launch link, read left to right; later options
// override earlier ones. True when they ask for the play menu ("--token" with
// a value, or "--connect"); the caller switches the screen.
bool parseCommandLine(int argc, char** argv);

// Whether the updater started this client after swapping the install in: the
// run goes on in the logs the update wrote to.
bool startedByUpdater(int argc, char** argv);
