#include "web/saved_token.h"

#include "platform/log_lines.h"
#include "platform/private_files.h"
#include "platform/protected_data.h"

std::string loadSavedToken(const FileInFolder& file)
{
    std::string content, error;
    if (!readRegularFile(file, kMaxSavedTokenBytes, content, error)) {
        if (!error.empty())
            logLine("WARNING: ", error, " Signing in again.");
        return {};
    }
    if (content.empty())
        return {};
    std::string token;
    if (unprotectForUser(content, token))
        return token;
    // Sealed bytes that no longer open (altered, or another user's key) are
    // no token; sending them as one would only leak them to the website.
    if (looksSealed(content))
        return {};
    return content.substr(0, content.find_first_of("\r\n"));
}

bool saveToken(const FileInFolder& file, const std::string& token, std::string& error)
{
    std::string sealed;
    if (!protectForUser(token, sealed) || sealed.size() > kMaxSavedTokenBytes) {
        error = "Could not seal the token for " + file.shown + ".";
        return false;
    }
    return writeFileAtomically(file, sealed, 0600, error);
}
