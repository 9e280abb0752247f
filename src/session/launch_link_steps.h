#pragma once

#include <string>

// Start-up's use of a "zorv://" link: redeems it and, on success, opens the
// play menu. False leaves the message to show in `error`, in the player's
// language, and the session unchanged.
bool useLaunchLink(const std::string& link, std::string& error);
