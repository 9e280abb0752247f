#pragma once

#include <string>

// Trades a "zorv://" link's one-time ticket for a token, the game server's
// address and the game id, and sets the session to connect at once. Only a
// link for this client's own website (the configured one, else the current
// web base) is redeemed, and only over https or on this machine; any other
// makes no request. False leaves an English message in `error` and the
// session unchanged.
bool redeemLaunchLink(const std::string& link, std::string& error);

// The link's ticket and website (trailing slashes dropped); false unless the
// ticket is there and the website is an http or https address.
bool readLaunchLink(const std::string& link, std::string& ticket, std::string& web);
