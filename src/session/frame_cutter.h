#pragma once

#include <vector>

enum class CutResult {
    Ok,       // everything complete was moved; any rest waits for more bytes
    BadFrame, // a type above 24, a length above 65536 or a payload its type refuses
};

// Moves every complete, valid frame (header included) from the front of
// `received` to the end of `batch`. On a bad frame it stops; the frames cut
// before it stay in the batch and the bad bytes stay in `received`.
CutResult cutFrames(std::vector<char>& received, std::vector<char>& batch);

// Walks the frames of a batch that cutFrames produced.
struct FrameView {
    unsigned char type;
    const char* payload;
    unsigned int length;
};
template <typename Visit>
void forEachFrame(const std::vector<char>& batch, Visit visit);

#include "session/frame_cutter_inl.h"
