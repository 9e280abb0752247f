#pragma once

#include <cstddef>

// Image files through the one stb_image copy, behind the checks its decoder
// lacks; pictures of more than 4096 x 4096 pixels are refused. Both return
// pixels to free with stbi_image_free, or null; wanted channels 0 keeps the
// channels as stored. No vertical flip.
unsigned char* decodeImage(const unsigned char* bytes, size_t size, int& width, int& height, int& channels,
                           int wantedChannels);
unsigned char* decodeImageFile(const char* path, int& width, int& height, int& channels, int wantedChannels);

// False for a JPEG with a Huffman table of more than 256 codes anywhere the
// decoder would read one (Debian's stb_image writes such a table past its
// arrays), or with table sets that take unreasonably long to check.
bool jpegHuffmanTablesFit(const unsigned char* bytes, size_t size);
