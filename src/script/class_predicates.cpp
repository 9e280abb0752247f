/*
 * Sorts a class name into fixed, overlapping groups: each predicate passes the name and its own
 * short list to isOneOf, which reports an exact match. A name can be in several groups at once;
 * TextButton, for example, is a GUI object, a button and a text object.
 */
#include "script/class_predicates.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool isOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    // The match is exact and case-sensitive, so "textbutton" or "TextButton " matches nothing; an
    // empty list would give false.
    return std::any_of(names.begin(), names.end(), [&](const char* candidate) { return name == candidate; });
}

} // namespace

bool isRemote(const std::string& className)
{
    return isOneOf(className, {"RemoteEvent", "RemoteFunction"});
}

bool isValueObject(const std::string& className)
{
    return isOneOf(className, {"IntValue", "NumberValue", "StringValue", "BoolValue"});
}

bool isGuiObject(const std::string& className)
{
    return isOneOf(className, {"Frame", "TextLabel", "TextButton", "TextBox", "ImageLabel", "ImageButton"});
}

bool isButton(const std::string& className)
{
    return isOneOf(className, {"TextButton", "ImageButton"});
}

bool isTextObject(const std::string& className)
{
    return isOneOf(className, {"TextLabel", "TextButton", "TextBox"});
}

bool isImageObject(const std::string& className)
{
    return isOneOf(className, {"ImageLabel", "ImageButton"});
}

bool isLayout(const std::string& className)
{
    return isOneOf(className, {"UIListLayout", "UIGridLayout"});
}
