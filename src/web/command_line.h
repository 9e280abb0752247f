#pragma once

// Options and the "zorv://" launch link, read left to right; later options
// override earlier ones. True when they ask for the play menu ("--token" with
// a value, or "--connect"); the caller switches the screen.
bool parseCommandLine(int argc, char** argv);
