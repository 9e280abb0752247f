/*
 * Redeems a launch link and turns a failed redeem into text the player can read. The failure kind
 * picks the message. On success the app moves to the play menu, and on failure sessionState is not
 * touched.
 */
#include "session/launch_link_steps.h"

#include "localisation/localisation.h"
#include "session/session_state.h"
#include "web/launch_link.h"

namespace {

std::string launchLinkMessage(const LaunchLinkError& error)
{
    switch (error.failure) {
    case LaunchLinkFailure::OtherWebsite:
        // The site the link names is shown to the player, so they can see the link belongs
        // elsewhere.
        return translate("This link is for another website (") + error.web + ").";
    case LaunchLinkFailure::Unreachable:
        return translate("Could not reach ") + error.web + translate(". Press Play on the website again.");
    case LaunchLinkFailure::WebsiteRefused:
        // The website's own message is shown as it came, without passing through translate.
        return error.websiteMessage;
    case LaunchLinkFailure::None:
    case LaunchLinkFailure::NotValid:
        // A link that is malformed and a failure marked None both fall through to the generic text
        // below.
        break;
    }
    return "This launch link is not valid. Press Play on the website again.";
}

}

bool useLaunchLink(const std::string& link, std::string& error)
{
    LaunchLinkError failure;
    if (!redeemLaunchLink(link, failure)) {
        error = launchLinkMessage(failure);
        return false;
    }
    sessionState.appState = AppState::PlayMenu;
    return true;
}
