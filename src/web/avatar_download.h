#pragma once

#include <string>

// In the runtime folder (runtimeFile).
constexpr const char* kAvatarFile = "avatar.txt";

// GET "/api/avatar" with the token as bearer; the answer's body.
std::string requestAvatar(const std::string& token, const std::string& webBase);

// Puts the signed-in user's avatar into ownAvatar and the avatar file. A
// failed or refused request changes nothing and reports nothing.
void fetchAvatar(const std::string& token, const std::string& webBase);
// The same with an answer of requestAvatar already at hand (asked on another
// thread); main thread only.
void applyAvatarAnswer(const std::string& answer);
