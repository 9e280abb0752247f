// The image decoder's one compiled copy for the whole client.
#include <cstddef>
#include <cstdlib>

namespace {

// A broken or hostile file can announce sizes that make the decoder reserve
// gigabytes before it finds the data missing (a 200-byte PNG with two large
// IDAT lengths asks for 2 GiB). No picture the client draws needs one buffer
// beyond an 8192 x 8192 RGBA image and its row filter bytes; a bigger request
// fails, and the decoder reports the image as not loadable.
constexpr size_t kMaxImageBuffer = size_t(8192) * 8192 * 4 + 65536;

void* imageMalloc(size_t size)
{
    return size > kMaxImageBuffer ? nullptr : std::malloc(size);
}

void* imageRealloc(void* pointer, size_t size)
{
    return size > kMaxImageBuffer ? nullptr : std::realloc(pointer, size);
}

} // namespace

#define STBI_MALLOC(size) imageMalloc(size)
#define STBI_REALLOC(pointer, size) imageRealloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
