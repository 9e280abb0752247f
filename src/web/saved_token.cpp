#include "web/saved_token.h"

#include "platform/private_files.h"
#include "platform/protected_data.h"

std::string loadSavedToken(const std::string& path)
{
    std::string content;
    if (!readWholeRegularFile(path, content) || content.empty())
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

bool saveToken(const std::string& path, const std::string& token)
{
    std::string sealed;
    std::string error;
    return protectForUser(token, sealed) && writeFileAtomically(path, sealed, 0600, error);
}
