#include "script/output_line.h"

#include <algorithm>

OutputLine::OutputLine(size_t longest)
    : longest_(longest)
{
}

void OutputLine::append(std::string_view text)
{
    // Once a piece has been counted, nothing after it is built: the line is
    // too long for any sink to take whole, and the start is what they keep.
    const size_t room = rest_ == 0 ? longest_ - text_.size() : 0;
    const size_t built = std::min(room, text.size());
    text_.append(text.data(), built);
    rest_ += text.size() - built;
}
