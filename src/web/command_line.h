#pragma once

// Options and the "zorv://" launch link, read left to right; later options
// override earlier ones.
void parseCommandLine(int argc, char** argv);
