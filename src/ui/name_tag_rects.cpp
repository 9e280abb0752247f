/*
 * Defines the shared nameTagRects list, which starts empty.
 */
#include "ui/name_tag_rects.h"

std::vector<NameTagRect> nameTagRects;
