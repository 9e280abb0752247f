#pragma once

// The error box of main's fatal handler, captioned with the translated
// "ZORV stopped because of an error".
void showFatalError(const char* text);
