#pragma once

#include <string>

// What the menu screens ask of the website: browser and password sign-in and
// opening its pages. The website client is not part of this build yet, so
// these stand in for it: no listener ever runs, both sign-ins fail as if the
// website could not be reached, and pages are only logged. Each is the one
// place to call the website library's function of the same purpose
// (signInServer, startBrowserSignIn, passwordSignIn, openUrlInBrowser,
// getWebBase) once it is in.
bool browserSignInWaiting();
bool beginBrowserSignIn(std::string& signInUrl, std::string& error);
bool signInWithPassword(const std::string& user, const std::string& password, std::string& error);
void openWebsitePage(const std::string& path);
void openInBrowser(const std::string& url);
