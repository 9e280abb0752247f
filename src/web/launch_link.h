#pragma once

#include <string>

// Why a link was not redeemed. The caller words it: the messages are
// translated around the website's address, which stays as it is.
enum class LaunchLinkFailure : int {
    None = 0,
    NotValid = 1,       // malformed, or our website but not safe to ask
    OtherWebsite = 2,   // `web` is the link's website
    Unreachable = 3,    // `web` gave no usable answer and no message
    WebsiteRefused = 4, // `websiteMessage` is the website's own error text
};

struct LaunchLinkError {
    LaunchLinkFailure failure = LaunchLinkFailure::None;
    std::string web;
    std::string websiteMessage;
};

// Trades a "zorv://" link's one-time ticket for a token, the game server's
// address and the game id, and sets the session to connect at once (the
// caller opens the play menu). Only a link for this client's own website
// (the configured one, else the current web base) is redeemed, and only over
// https or on this machine; any other makes no request. False fills `error`
// and leaves the session unchanged.
bool redeemLaunchLink(const std::string& link, LaunchLinkError& error);

// The link's ticket and website (trailing slashes dropped); false unless the
// ticket is there and the website is an http or https address.
bool readLaunchLink(const std::string& link, std::string& ticket, std::string& web);
