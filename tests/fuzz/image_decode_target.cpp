// Image files decoded as the client does: the texture loader keeps the
// channels as stored (and widens grey with alpha), the sky asks for RGB.
// A decoded image must be what its header says, every byte of it readable.
#include "fuzz_check.h"

#include "graphics/image_decode.h"
#include "graphics/textures.h"

#include <cstdint>
#include <stb_image.h>
#include <vector>

namespace {

// Reads every pixel byte, so AddressSanitizer sees a short buffer.
unsigned sumBytes(const unsigned char* pixels, size_t count)
{
    unsigned sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += pixels[i];
    return sum;
}

void checkTextureDecode(const uint8_t* data, size_t size)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = decodeImage(data, size, width, height, channels, 0);
    if (!pixels)
        return;
    // The decoder can return an empty picture (a PNM header of width 0); the
    // loader refuses it by its size, as here.
    FUZZ_CHECK(width >= 0 && height >= 0);
    if (width == 0 || height == 0) {
        stbi_image_free(pixels);
        return;
    }
    FUZZ_CHECK(channels >= 1 && channels <= 4);
    int infoWidth = 0, infoHeight = 0, infoChannels = 0;
    FUZZ_CHECK(stbi_info_from_memory(data, int(size), &infoWidth, &infoHeight, &infoChannels));
    FUZZ_CHECK(infoWidth == width && infoHeight == height && infoChannels == channels);
    const size_t pixelCount = size_t(width) * size_t(height);
    volatile unsigned sum = sumBytes(pixels, pixelCount * size_t(channels));
    (void)sum;
    if (channels == 2) {
        std::vector<unsigned char> rgba = expandGreyAlpha(pixels, width, height);
        FUZZ_CHECK(rgba.size() == pixelCount * 4);
        for (size_t i = 0; i < pixelCount; ++i) {
            FUZZ_CHECK(rgba[i * 4] == pixels[i * 2] && rgba[i * 4 + 1] == pixels[i * 2]
                       && rgba[i * 4 + 2] == pixels[i * 2] && rgba[i * 4 + 3] == pixels[i * 2 + 1]);
        }
    }
    stbi_image_free(pixels);
}

void checkSkyDecode(const uint8_t* data, size_t size)
{
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = decodeImage(data, size, width, height, channels, 3);
    if (!pixels)
        return;
    FUZZ_CHECK(width >= 0 && height >= 0);
    volatile unsigned sum = sumBytes(pixels, size_t(width) * size_t(height) * 3);
    (void)sum;
    stbi_image_free(pixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return 0;
    checkTextureDecode(data, size);
    checkSkyDecode(data, size);
    return 0;
}
