#pragma once

// The text-field rule now lives in platform; this name stays until script's
// client glue moves out of src/script/ and includes it from there.
#include "platform/text_fields.h"
