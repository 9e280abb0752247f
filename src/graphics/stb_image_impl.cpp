// The image decoder's one compiled copy for the whole client.
#include <cstddef>
#include <cstdlib>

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
