#include "web/saved_token.h"

#include "platform/private_file.h"
#include "platform/protected_data.h"

std::string loadSavedToken(const std::string& path)
{
    std::string content;
    if (!readWholeRegularFile(path, content) || content.empty())
        return {};
    std::string token;
    if (unprotectForUser(content, token))
        return token;
    return content.substr(0, content.find_first_of("\r\n"));
}

bool saveToken(const std::string& path, const std::string& token)
{
    std::string sealed;
    std::string error;
    return protectForUser(token, sealed) && writeFileAtomically(path, sealed, 0600, error);
}
