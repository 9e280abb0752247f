/*
 * Accepts an asset name only when its length fits the cap and every byte is in a fixed ASCII set.
 */
#include "platform/asset_name.h"

#include <algorithm>

namespace {

constexpr std::size_t kMaxNameBytes = 40;

bool isNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

}

bool isValidAssetName(const std::string& name)
{
    // An empty name fails; a non-ASCII byte fails every range test.
    return !name.empty() && name.size() <= kMaxNameBytes && std::all_of(name.begin(), name.end(), isNameByte);
}
