// Found by fuzzing: a tiny PNG whose IDAT lengths add up to 2 GiB made the
// decoder reserve that much before finding the data missing. The client's
// decoder refuses any buffer beyond what a real picture needs.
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

} // namespace

TEST(ImageBufferLimit, AnnouncedHugeChunksFailBeforeAnyLargeBuffer)
{
    std::vector<unsigned char> file = corpusFile("finding-png-huge-idat");
    ASSERT_LT(file.size(), 1000u);
    int width = 0, height = 0, channels = 0;
    EXPECT_EQ(stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 0), nullptr);
    // Refused at the allocation, not after reserving 2 GiB and running out of data.
    EXPECT_STREQ(stbi_failure_reason(), "outofmem");
}

TEST(ImageBufferLimit, OrdinaryImagesStillDecode)
{
    std::vector<unsigned char> file = corpusFile("seed-face.png");
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(file.data(), int(file.size()), &width, &height, &channels, 0);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 96);
    EXPECT_EQ(height, 96);
    stbi_image_free(pixels);
}
