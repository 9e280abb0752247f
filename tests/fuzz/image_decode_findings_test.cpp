// Faults fuzzing found in image decoding, each mended where the client calls
// the decoder.
#include "graphics/image_decode.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stb_image.h>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> corpusFile(const std::string& name)
{
    std::ifstream in(std::string(ZORV_FUZZ_CORPUS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A JPEG start and one DHT segment holding one table with `codes` codes.
std::vector<unsigned char> jpegWithTable(int codes)
{
    std::vector<unsigned char> file = {0xFF, 0xD8, 0xFF, 0xC4};
    int length = 2 + 17 + codes;
    file.push_back(static_cast<unsigned char>(length >> 8));
    file.push_back(static_cast<unsigned char>(length));
    file.push_back(0x10); // an AC table, number 0
    for (int i = 0; i < 16; ++i) {
        int count = std::min(255, codes);
        file.push_back(static_cast<unsigned char>(count));
        codes -= count;
    }
    file.insert(file.end(), size_t(length - 19), 0x00);
    return file;
}

} // namespace

// A tiny PNG whose IDAT lengths add up to 2 GiB made the decoder reserve that
// much before finding the data missing.
TEST(ImageDecodeFindings, AnnouncedHugeChunksFailBeforeAnyLargeBuffer)
{
    std::vector<unsigned char> file = corpusFile("finding-png-huge-idat");
    ASSERT_LT(file.size(), 1000u);
    int width = 0, height = 0, channels = 0;
    EXPECT_EQ(stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 0), nullptr);
    // Refused at the allocation, not after reserving 2 GiB and running out of data.
    EXPECT_STREQ(stbi_failure_reason(), "outofmem");
}

// A JPEG Huffman table of more than 256 codes was written past the decoder's
// arrays (seen by UBSan; AddressSanitizer can't see inside the struct).
TEST(ImageDecodeFindings, JpegHuffmanTablesOverTheirSizeAreRefused)
{
    std::vector<unsigned char> finding = corpusFile("finding-jpeg-huffman-overflow");
    EXPECT_FALSE(jpegHuffmanTablesFit(finding.data(), finding.size()));
    int width = 0, height = 0, channels = 0;
    EXPECT_EQ(decodeImage(finding.data(), finding.size(), width, height, channels, 0), nullptr);

    EXPECT_TRUE(jpegHuffmanTablesFit(jpegWithTable(256).data(), jpegWithTable(256).size()));
    EXPECT_FALSE(jpegHuffmanTablesFit(jpegWithTable(257).data(), jpegWithTable(257).size()));
    // Table sets nested in each other's values are checked in linear time:
    // tens of thousands of overlapping walks are refused, not walked.
    // Each table below holds four codes whose values are the next marker.
    std::vector<unsigned char> nested = {0xFF, 0xD8, 0xFF, 0xC4, 0xFF, 0xFF};
    for (int i = 0; i < 20000; ++i) {
        nested.insert(nested.end(), {0x00, 0x04});
        nested.insert(nested.end(), 15, 0x00);
        nested.insert(nested.end(), {0xFF, 0xC4, 0xFF, 0xFF});
    }
    EXPECT_FALSE(jpegHuffmanTablesFit(nested.data(), nested.size()));
    // The same bytes that are no JPEG (no start of image) are left to the decoder.
    std::vector<unsigned char> notJpeg = jpegWithTable(257);
    notJpeg[1] = 0x00;
    EXPECT_TRUE(jpegHuffmanTablesFit(notJpeg.data(), notJpeg.size()));
}

TEST(ImageDecodeFindings, OrdinaryImagesStillDecode)
{
    struct Case {
        const char* file;
        int width, height, channels;
    };
    const Case cases[] = {
        {"seed-face.png", 96, 96, 4},
        {"seed-baseline.jpg", 8, 8, 3},
        {"seed-progressive.jpg", 8, 8, 3},
        {"seed-grey.jpg", 8, 8, 1},
    };
    for (const Case& c : cases) {
        std::vector<unsigned char> file = corpusFile(c.file);
        EXPECT_TRUE(jpegHuffmanTablesFit(file.data(), file.size())) << c.file;
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels = decodeImage(file.data(), file.size(), width, height, channels, 0);
        ASSERT_NE(pixels, nullptr) << c.file;
        EXPECT_EQ(width, c.width) << c.file;
        EXPECT_EQ(height, c.height) << c.file;
        EXPECT_EQ(channels, c.channels) << c.file;
        stbi_image_free(pixels);
    }
}

// The header reader of PNM files overflowed an int on long numbers; only the
// formats of the client's own images are decoded now.
TEST(ImageDecodeFindings, OnlyPngAndJpegAreDecoded)
{
    for (const char* name : {"finding-pnm-long-number", "seed-rgb.ppm", "seed-rgb.bmp"}) {
        std::vector<unsigned char> file = corpusFile(name);
        ASSERT_FALSE(file.empty()) << name;
        int width = 0, height = 0, channels = 0;
        EXPECT_EQ(decodeImage(file.data(), file.size(), width, height, channels, 0), nullptr) << name;
    }
}

// A 200-byte progressive JPEG announcing 65498 x 2048 pixels kept the decoder
// busy for seconds; pictures beyond 4096 x 4096 pixels are refused unread.
TEST(ImageDecodeFindings, PicturesBeyondTheSizeLimitAreRefused)
{
    std::vector<unsigned char> file = corpusFile("finding-jpeg-huge-progressive");
    ASSERT_LT(file.size(), 1000u);
    int width = 0, height = 0, channels = 0;
    ASSERT_TRUE(stbi_info_from_memory(file.data(), int(file.size()), &width, &height, &channels));
    EXPECT_GT((long long)width * height, 4096LL * 4096);
    EXPECT_EQ(decodeImage(file.data(), file.size(), width, height, channels, 0), nullptr);
}
