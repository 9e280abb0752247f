// Image files through the decoder's one compiled copy for the whole client.
//
// [SECTION] The decoder's compiled copy and its allocation limit
// [SECTION] Checks before decoding
// [SECTION] Decoding

#include "graphics/image_decode.h"

#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

//-----------------------------------------------------------------------------
// [SECTION] The decoder's compiled copy and its allocation limit
//-----------------------------------------------------------------------------

namespace {

// A broken or hostile file can announce sizes that make the decoder reserve
// gigabytes before it finds the data missing (a 200-byte PNG with two large
// IDAT lengths asks for 2 GiB). No picture the client decodes (at most
// 4096 x 4096 pixels) needs one buffer this big; a bigger request fails, and
// the decoder reports the image as not loadable.
constexpr size_t kMaxImageBuffer = size_t(256) << 20;

// Zeroed: a JPEG that uses a Huffman table it never defined makes the
// decoder read that table's arrays, which would otherwise hold leftover heap
// bytes (shift counts of 32 and more, found by fuzzing).
void* imageMalloc(size_t size)
{
    return size > kMaxImageBuffer ? nullptr : std::calloc(1, size);
}

void* imageRealloc(void* pointer, size_t size)
{
    return size > kMaxImageBuffer ? nullptr : std::realloc(pointer, size);
}

} // namespace

// The client's images are PNG (faces, GUI images) and JPEG (sky faces). The
// decoder's other readers stay out: fuzzing found undefined integer overflow
// in its PNM header reader, and none of them reads a file the client has.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_MALLOC(size) imageMalloc(size)
#define STBI_REALLOC(pointer, size) imageRealloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

//-----------------------------------------------------------------------------
// [SECTION] Checks before decoding
//-----------------------------------------------------------------------------

namespace {

// No image file the client can use comes near this size; a bigger one is
// not read into memory at all.
constexpr long kMaxImageFileBytes = 256L << 20;

// A few hundred bytes can announce a picture of millions of pixels, and the
// decoder spends time (and memory) on every one of them before anything
// fails. A face, GUI image or sky face is far smaller than this.
constexpr long long kMaxImagePixels = 4096LL * 4096;

bool sizeAllowed(const unsigned char* bytes, size_t size)
{
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes, int(size), &width, &height, &channels))
        return true; // left to the decoder, which refuses it
    return (long long)width * height <= kMaxImagePixels;
}

} // namespace

bool jpegHuffmanTablesFit(const unsigned char* bytes, size_t size)
{
    // The decoder takes a file for a JPEG when fill bytes (0xFF) and then the
    // start-of-image byte open it.
    size_t start = 0;
    while (start < size && bytes[start] == 0xFF)
        ++start;
    if (start == 0 || start >= size || bytes[start] != 0xD8)
        return true;

    // It reads a table set after every FF C4 marker it meets, reading zeros
    // past the end. Each such place is walked the way it would be. Walks may
    // overlap (markers inside other tables' values); a real JPEG walks a few
    // hundred bytes in all, so a file that needs more than its own size and a
    // megabyte is refused rather than walked for long.
    auto byteAt = [&](size_t at) -> int { return at < size ? bytes[at] : 0; };
    const size_t budget = size + (size_t(1) << 20);
    size_t walked = 0;
    for (size_t marker = 0; marker + 1 < size; ++marker) {
        if (bytes[marker] != 0xFF || bytes[marker + 1] != 0xC4)
            continue;
        size_t at = marker + 2;
        long left = long(byteAt(at) << 8 | byteAt(at + 1)) - 2;
        at += 2;
        while (left > 0 && at < size) {
            int kind = byteAt(at++);
            if ((kind >> 4) > 1 || (kind & 15) > 3)
                break; // refused by the decoder itself
            long codes = 0;
            for (int i = 0; i < 16; ++i)
                codes += byteAt(at++);
            if (codes > 256)
                return false;
            at += size_t(codes);
            left -= 17 + codes;
            walked += size_t(17 + codes);
            if (walked > budget)
                return false;
        }
    }
    return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Decoding
//-----------------------------------------------------------------------------

unsigned char* decodeImage(const unsigned char* bytes, size_t size, int& width, int& height, int& channels,
                           int wantedChannels)
{
    if (size > size_t(INT_MAX) || !jpegHuffmanTablesFit(bytes, size) || !sizeAllowed(bytes, size))
        return nullptr;
    return stbi_load_from_memory(bytes, int(size), &width, &height, &channels, wantedChannels);
}

unsigned char* decodeImageFile(const char* path, int& width, int& height, int& channels, int wantedChannels)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return nullptr;
    std::vector<unsigned char> bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    if (size >= 0 && size <= kMaxImageFileBytes && std::fseek(file, 0, SEEK_SET) == 0) {
        bytes.resize(size_t(size));
        if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
            size = -1;
    } else {
        size = -1;
    }
    std::fclose(file);
    if (size < 0)
        return nullptr;
    return decodeImage(bytes.data(), bytes.size(), width, height, channels, wantedChannels);
}
