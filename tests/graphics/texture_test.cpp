/*
 * Tests loadTexture, which reads an image file, logs its size and channel count to stdout, uploads
 * it as a 2D texture in a format chosen by channel count, builds mipmaps and returns the GL name,
 * or returns 0 with one log line on failure. Later tests cover loadFaceTextures and faceTextureId,
 * which fill graphicsState.faceTextures and fall back to a default face. They also cover
 * imageTexture, which caches both loaded textures and failures by name. Every test writes its
 * images into the fixture's temporary directory and wraps the calls in stdoutOf, so it can check
 * the exact log lines.
 */
#include "gl_test_support.h"

#include "graphics/graphics_state.h"
#include "graphics/textures.h"
#include "support/temp_dir.h"

#include <filesystem>

namespace {

class TextureTest : public testing::Test {
protected:
    // REQUIRE_GL_CONTEXT runs before any test body makes a GL call, since every helper and loader
    // below needs a live context.
    void SetUp() override { REQUIRE_GL_CONTEXT(); }

    // Level 0 of a 2D texture as RGBA bytes.
    static std::vector<unsigned char> readBack(GLuint texture, int width, int height)
    {
        // The size is computed in size_t so that width * height * 4 cannot overflow int; for 3 x 2
        // the buffer holds 24 bytes.
        std::vector<unsigned char> rgba(size_t(width) * height * 4);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL converts level 0 to RGBA bytes whatever the internal format, filling in missing
        // channels. That is why a one-channel texture reads back with 0 green, 0 blue and 255
        // alpha.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    // This binds the texture as a side effect, and it stays bound afterwards;
    // MipmapsAndSamplingSetUp relies on that for its glGetTexParameteriv calls.
    static GLint levelValue(GLuint texture, int level, GLenum what)
    {
        // The value starts at 0, so a query that GL rejects without writing reads as 0.
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
        return value;
    }

    // A new fixture is built for each test, so every test gets its own empty directory.
    TempDir dir;
};

} // namespace

TEST_F(TextureTest, ChannelCountsUploadAsTheirFormats)
{
    // 3 x 2 pixels: rows of 3, 6 and 9 bytes, none a multiple of 4, so any
    // row padding would shift the second row.
    struct Case {
        int channels;
        // This is the expected GL_TEXTURE_INTERNAL_FORMAT of level 0. A two-channel image is
        // stored as GL_RGBA, not as a two-channel format.
        GLint internalFormat;
        std::vector<unsigned char> firstPixel, lastPixel; // as stored in the file
        std::vector<unsigned char> firstRgba, lastRgba;   // as the GL hands it back
    };
    // The two-channel case shows grey-plus-alpha expansion: the file pixel {10, 20} comes back as
    // {10, 10, 10, 20}, with the grey repeated in red, green and blue.
    const Case cases[] = {
        {1, GL_RED, {10}, {250}, {10, 0, 0, 255}, {250, 0, 0, 255}},
        {2, GL_RGBA, {10, 20}, {250, 128}, {10, 10, 10, 20}, {250, 250, 250, 128}},
        {3, GL_RGB, {10, 20, 30}, {250, 240, 230}, {10, 20, 30, 255}, {250, 240, 230, 255}},
        {4, GL_RGBA, {10, 20, 30, 40}, {250, 240, 230, 220}, {10, 20, 30, 40}, {250, 240, 230, 220}},
    };
    for (const Case& c : cases) {
        // Every channel of every pixel starts at 99. Only the first and last pixels carry the
        // case's values, so a shifted row would show against them.
        std::vector<unsigned char> pixels = solidPixels(3, 2, std::vector<unsigned char>(c.channels, 99));
        std::copy(c.firstPixel.begin(), c.firstPixel.end(), pixels.begin());
        // The last pixel is the final c.channels bytes; with three channels, the 18-byte image
        // puts it at bytes 15 to 17.
        std::copy(c.lastPixel.begin(), c.lastPixel.end(), pixels.end() - c.channels);
        std::string path = dir.file("image" + std::to_string(c.channels) + ".png");
        writePng(path, 3, 2, c.channels, pixels);

        GLuint texture = 0;
        // The call runs inside the capture, so its log line can be compared exactly.
        std::string out = stdoutOf([&] { texture = loadTexture(path.c_str()); });
        ASSERT_NE(texture, 0u) << c.channels;
        EXPECT_EQ(out, "Loading texture: " + path + " - Size: 3x2, Components: " + std::to_string(c.channels) + "\n");
        EXPECT_EQ(levelValue(texture, 0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat) << c.channels;
        std::vector<unsigned char> rgba = readBack(texture, 3, 2);
        // The first and last four readback bytes are pixels (0,0) and (2,1), both in RGBA.
        EXPECT_EQ(std::vector<unsigned char>(rgba.begin(), rgba.begin() + 4), c.firstRgba) << c.channels;
        EXPECT_EQ(std::vector<unsigned char>(rgba.end() - 4, rgba.end()), c.lastRgba) << c.channels;
    }
    // This is checked once after all four loads, so a GL error left by any of them fails the test.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(TextureTest, MipmapsAndSamplingSetUp)
{
    std::string path = dir.file("four.png");
    writePng(path, 4, 4, 3, solidPixels(4, 4, {1, 2, 3}));
    GLuint texture = 0;
    stdoutOf([&] { texture = loadTexture(path.c_str()); });
    ASSERT_NE(texture, 0u);
    // A 4 x 4 image has levels 4, 2 and 1 texels wide, so a 1-wide level 2 shows that the whole
    // mipmap chain was built.
    EXPECT_EQ(levelValue(texture, 2, GL_TEXTURE_WIDTH), 1); // the chain reaches 1 x 1
    GLint filter = 0, wrap = 0;
    // There is no bind here, because levelValue just left this texture bound to GL_TEXTURE_2D;
    // these queries read its sampling parameters.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    std::string tiny = dir.file("tiny.png");
    // A 1 x 1 RGBA image is the smallest input, and its readback must match the written bytes
    // exactly.
    writePng(tiny, 1, 1, 4, {1, 2, 3, 4});
    stdoutOf([&] { texture = loadTexture(tiny.c_str()); });
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(readBack(texture, 1, 1), (std::vector<unsigned char> {1, 2, 3, 4}));
}

TEST_F(TextureTest, FailuresGiveZeroAndTheirLine)
{
    std::string missing = dir.file("missing.png");
    std::string garbage = dir.file("garbage.png");
    writeWholeFile(garbage, "\x89PNG but not really an image");
    std::string empty = dir.file("empty.png");
    // The empty file exists, so it gets the failed-load line rather than the not-found line.
    writeWholeFile(empty, "");

    struct Case {
        std::string path, line;
    };
    const Case cases[] = {
        {missing, "Texture file not found: " + missing + "\n"},
        {garbage, "Texture failed to load at path: " + garbage + " - stbi_load returned NULL\n"},
        {empty, "Texture failed to load at path: " + empty + " - stbi_load returned NULL\n"},
        {dir.path(), "Texture failed to load at path: " + dir.path() + " - stbi_load returned NULL\n"},
    };
    for (const Case& c : cases) {
        // The variable starts nonzero, so the check proves that loadTexture itself returned 0.
        GLuint texture = 1;
        std::string out = stdoutOf([&] { texture = loadTexture(c.path.c_str()); });
        EXPECT_EQ(texture, 0u) << c.path;
        EXPECT_EQ(out, c.line);
    }
}

TEST_F(TextureTest, GlErrorsAroundTheUpload)
{
    std::string path = dir.file("small.png");
    writePng(path, 2, 2, 3, solidPixels(2, 2, {5, 6, 7}));
    glEnable(0x7fff); // leaves GL_INVALID_ENUM (1280) pending
    GLuint texture = 0;
    std::string out = stdoutOf([&] { texture = loadTexture(path.c_str()); });
    // A GL error that is already pending is logged, but it does not stop the texture from being
    // made.
    EXPECT_NE(texture, 0u);
    EXPECT_NE(out.find("OpenGL error before texture creation: 1280\n"), std::string::npos) << out;

    // Wider than any texture may be: the upload itself fails.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    std::string wide = dir.file("wide.png");
    // With one channel and one row, the buffer is maxSize + 1 bytes. The file decodes, and only
    // the GL upload is rejected.
    writePng(wide, maxSize + 1, 1, 1, std::vector<unsigned char>(size_t(maxSize) + 1, 7));
    out = stdoutOf([&] { texture = loadTexture(wide.c_str()); });
    // When the upload fails, loadTexture returns 0 and logs the GL error code it read.
    EXPECT_EQ(texture, 0u);
    EXPECT_NE(out.find("OpenGL error creating texture: 1281\n"), std::string::npos) << out;
}

TEST_F(TextureTest, ShippedFacesAllLoad)
{
    // Face images are read by paths relative to the working directory, so the test runs from the
    // source tree.
    ScopedWorkingDirectory inSource(ZORV_SOURCE_DIR);
    std::string out = stdoutOf(loadFaceTextures);
    // There is one texture per faceTable entry, so the table's face names must all differ for the
    // sizes to match.
    ASSERT_EQ(graphicsState.faceTextures.size(), faceTable.size()) << out;
    for (const FaceEntry& face : faceTable) {
        GLuint texture = graphicsState.faceTextures.at(face.faceName);
        EXPECT_NE(out.find("Face Texture Loaded: " + face.faceName + " (ID: " + std::to_string(texture) + ")\n"),
                  std::string::npos);
        EXPECT_EQ(faceTextureId(face.faceName), texture);
        // Eyes and mouth on a transparent square.
        EXPECT_EQ(levelValue(texture, 0, GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA) << face.path;
        EXPECT_EQ(levelValue(texture, 0, GL_TEXTURE_WIDTH), levelValue(texture, 0, GL_TEXTURE_HEIGHT));
    }
    // The "classic" face is the default, and an unknown name gets the default.
    EXPECT_EQ(graphicsState.defaultFaceTexture, graphicsState.faceTextures.at("classic"));
    EXPECT_EQ(faceTextureId("no such face"), graphicsState.defaultFaceTexture);
    EXPECT_EQ(out.find("WARNING"), std::string::npos);
}

TEST_F(TextureTest, FacesFallBackToTheDefaultThenToNone)
{
    // Only face.png is a valid image here. face-wink.png exists but is not an image, and
    // face-happy.png is missing.
    std::filesystem::create_directories(dir.file("assets/faces"));
    writePng(dir.file("assets/faces/face.png"), 2, 2, 4, solidPixels(2, 2, {0, 0, 0, 255}));
    writeWholeFile(dir.file("assets/faces/face-wink.png"), "not an image");
    ScopedWorkingDirectory inDir(dir.path());

    std::string out = stdoutOf(loadFaceTextures);
    // Just one face loads, yet a default exists, and the failed faces wink and happy both map to
    // it.
    EXPECT_EQ(graphicsState.faceTextures.size(), 1u);
    EXPECT_NE(graphicsState.defaultFaceTexture, 0u);
    EXPECT_EQ(faceTextureId("wink"), graphicsState.defaultFaceTexture);
    EXPECT_EQ(faceTextureId("happy"), graphicsState.defaultFaceTexture);
    EXPECT_NE(out.find("Texture file not found: assets/faces/face-happy.png\n"), std::string::npos);
    EXPECT_EQ(out.find("WARNING"), std::string::npos);

    // Without the one valid image, a reload leaves no faces and no default, so loadFaceTextures
    // keeps no entries from the earlier run. faceTextureId then returns 0.
    std::filesystem::remove(dir.file("assets/faces/face.png"));
    out = stdoutOf(loadFaceTextures);
    EXPECT_TRUE(graphicsState.faceTextures.empty());
    EXPECT_EQ(graphicsState.defaultFaceTexture, 0u);
    EXPECT_EQ(faceTextureId("classic"), 0u);
    // The WARNING line appears only when not even the default face loads.
    EXPECT_NE(out.find("WARNING: Face textures failed to load! Check if face PNG files exist and are valid.\n"),
              std::string::npos)
        << out;
}

TEST_F(TextureTest, ImageCacheNeverRetries)
{
    ScopedWorkingDirectory inDir(dir.path());
    writePng(dir.file("assets/images/present.png"), 2, 2, 3, solidPixels(2, 2, {9, 9, 9}));

    // Invalid names cost nothing and are never kept.
    std::string out = stdoutOf([] {
        // An empty name or one with path parts is rejected before any file is read, so it logs
        // nothing and is not cached.
        EXPECT_EQ(imageTexture("../present"), 0u);
        EXPECT_EQ(imageTexture(""), 0u);
    });
    EXPECT_EQ(out, "");
    EXPECT_FALSE(graphicsState.imageTextures.contains("../present"));

    GLuint present = 0;
    out = stdoutOf([&] { present = imageTexture("present"); });
    EXPECT_NE(present, 0u);
    EXPECT_EQ(out, "Loading texture: assets/images/present.png - Size: 2x2, Components: 3\n");
    // The second call is served from the cache: it returns the same id and logs nothing.
    out = stdoutOf([&] { EXPECT_EQ(imageTexture("present"), present); });
    EXPECT_EQ(out, "");

    out = stdoutOf([] { EXPECT_EQ(imageTexture("later"), 0u); });
    EXPECT_EQ(out, "Texture file not found: assets/images/later.png\n");
    // The file now exists, but the earlier failure is remembered, so the call returns 0 silently
    // without trying again.
    writePng(dir.file("assets/images/later.png"), 2, 2, 3, solidPixels(2, 2, {9, 9, 9}));
    out = stdoutOf([] { EXPECT_EQ(imageTexture("later"), 0u); });
    EXPECT_EQ(out, "");
}

// A script naming missing image after missing image: the remembered
// failures stay within their count and the loaded textures stay.
TEST_F(TextureTest, ImageCacheKeepsABoundedNumberOfFailures)
{
    ScopedWorkingDirectory inDir(dir.path());
    writePng(dir.file("assets/images/present.png"), 2, 2, 3, solidPixels(2, 2, {9, 9, 9}));
    const GLuint present = imageTexture("present");
    ASSERT_NE(present, 0u);
    // This counts everything the cache holds now, including entries left in the shared
    // graphicsState by earlier tests.
    const size_t before = graphicsState.imageTextures.size();
    stdoutOf([before] {
        // The loop asks for three times as many distinct missing names as the number of failures
        // kept, so the cache cannot hold all of them. The size is checked after every call.
        for (size_t i = 0; i < 3 * kImageFailuresKept; ++i) {
            imageTexture("missing" + std::to_string(i));
            EXPECT_LE(graphicsState.imageTextures.size(), before + kImageFailuresKept);
        }
    });
    // The successful entry survives the run of failures and still returns the same id.
    EXPECT_EQ(imageTexture("present"), present);
}
