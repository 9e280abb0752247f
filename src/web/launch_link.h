#pragma once

#include <string>

// Trades a "zorv://" link's one-time ticket at the website the link names for
// a token, the game server's address and the game id, and sets the session to
// connect at once. False leaves an English message in `error` and the session
// unchanged.
bool redeemLaunchLink(const std::string& link, std::string& error);

// The link's ticket and website (trailing slashes dropped); false unless the
// ticket is there and the website is an http or https address.
bool readLaunchLink(const std::string& link, std::string& ticket, std::string& web);
