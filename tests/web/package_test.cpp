/*
 * Tests how update packages are checked and unpacked. It covers which archive paths and link
 * targets stay inside the unpack folder, and the unpacker's byte, entry and cancellation limits on
 * a generated tar.gz. It also runs the release script end to end. The script test builds an
 * install in a temporary folder, packages and signs it with a fresh key, then checks the result
 * with verifyPackageSignature and unpackPackage.
 */
#include "web/package_signature.h"
#include "web/package_unpack.h"

#include "support/child_process.h"
#include "support/temp_dir.h"
#include "support/update_package.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(PackagePaths, OnlyPathsAndLinksThatStayInside)
{
    struct Case {
        const char* path;
        const char* link; // nullptr: a plain entry
        bool inside;
    };
    // Paths must be relative, non-empty and not just "."; inner "." segments are fine. In every
    // case here a ".." segment refuses the path or link, even where the target would resolve
    // inside, as with lib/l pointing at ../zorv-client. Absolute or empty link targets are refused
    // too.
    const Case cases[] = {
        {"zorv-client", nullptr, true},     {"./shaders/a.glsl", nullptr, true}, {"a/./b", nullptr, true},
        {"", nullptr, false},               {"/etc/passwd", nullptr, false},     {"../x", nullptr, false},
        {"a/../b", nullptr, false},         {"a/..", nullptr, false},            {".", nullptr, false},
        {"lib/l", "libz.so.1", true},       {"l", "shaders/a.glsl", true},       {"a/l", "./b/c", true},
        {"l", "../x", false},               {"a/l", "../../x", false},           {"l", "/etc/passwd", false},
        {"l", "", false},                   {"a/l", "b/../../../x", false},      {"/l", "x", false},
        // Each harmless on its own; read through "up", the second leaves.
        {"sub/up", "..", false},            {"sub/out", "up/sub/up/../../../../x", false},
        {"lib/l", "../zorv-client", false}, {"a/l", "./../.", false},
    };
    for (const Case& c : cases) {
        if (c.link)
            EXPECT_EQ(linkStaysInside(c.path, c.link), c.inside) << c.path << " -> " << c.link;
        else
            EXPECT_EQ(pathStaysInside(c.path), c.inside) << c.path;
    }
}

// Caps on what a package unpacks to: the bytes written and the entries.
TEST(PackageUnpack, StopsPastItsLimits)
{
    TempDir dir;
    std::string archive = dir.file("package.tar.gz");
    // Three entries holding 6000 file bytes in all: one folder and two 3000-byte files.
    writeWholeFile(archive, makeTarGz({{"a", ArchiveEntry::Folder, "", 0755},
                                       {"a/one.bin", ArchiveEntry::File, std::string(3000, 'x')},
                                       {"a/two.bin", ArchiveEntry::File, std::string(3000, 'y')}}));
    struct Case {
        uint64_t maxBytes;
        size_t maxEntries;
        bool unpacks;
    };
    // Both limits are inclusive: 6000 bytes and 3 entries unpack. 3000 + 3000 exceeds 5999, 3000
    // alone exceeds 2999, and the third entry exceeds a limit of 2.
    const Case cases[] = {{6000, 3, true}, {5999, 3, false}, {2999, 3, false}, {6000, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.maxBytes) + " bytes, " + std::to_string(c.maxEntries) + " entries");
        // Each case gets a fresh folder, so files from an earlier case cannot affect the existence
        // check.
        std::string target = dir.file("out-" + std::to_string(c.maxBytes) + "-" + std::to_string(c.maxEntries));
        fs::create_directories(target);
        UnpackOptions options;
        options.maxBytes = c.maxBytes;
        options.maxEntries = c.maxEntries;
        std::string error;
        EXPECT_EQ(unpackPackage(archive, target, error, options), c.unpacks) << error;
        EXPECT_EQ(fs::exists(target + "/a/two.bin"), c.unpacks);
    }

    // The flag is set before the call, so the unpack must stop before creating even the first
    // folder.
    std::atomic<bool> cancelled {true};
    UnpackOptions stopped;
    stopped.cancelled = &cancelled;
    std::string error;
    fs::create_directories(dir.file("cancelled"));
    EXPECT_FALSE(unpackPackage(archive, dir.file("cancelled"), error, stopped));
    EXPECT_FALSE(fs::exists(dir.file("cancelled/a")));
}

// The release script against a throwaway key: its package verifies under
// the install's key and unpacks into the same install, fonts and their
// licence included, without the user's runtime folder.
TEST(PackageScript, SignsAPackageTheUpdaterAccepts)
{
    TempDir dir;
    // The private half signs the package, and the public half sits in the install as its update
    // key.
    SigningKey key = makeSigningKey();
    writeWholeFile(dir.file("release.pem"), key.privatePem);
    std::string install = dir.file("install");
    fs::create_directories(install + "/shaders");
    fs::create_directories(install + "/runtime/client");
    // Copied in so the package carries a real executable whose execute bit can be checked after
    // unpacking.
    fs::copy_file(ZORV_UPDATE_RECORDER_PATH, install + "/zorv-client");
    writeWholeFile(install + "/shaders/vertex.glsl", "shader");
    writeWholeFile(install + "/zorv.cfg", "web=https://zorv.test\nversion=3.1\n");
    writeWholeFile(install + "/update-key.pem", key.publicPem);
    // Lives under runtime, which the script must leave out of the package.
    writeWholeFile(install + "/runtime/client/auth_token.txt", "secret");
    const char* const fonts[] = {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf", "fonts/LICENSE-DejaVu.txt"};
    fs::create_directories(install + "/fonts");
    for (const char* font : fonts)
        writeWholeFile(install + "/" + font, font);

    ChildProcess script;
    // The arguments are the install, the signing key and the output folder. The script must exit
    // with 0 within 60 seconds.
    ASSERT_TRUE(script.start({ZORV_SOURCE_DIR "/scripts/package", install, dir.file("release.pem"), dir.file("out")},
                             dir.path()));
    ASSERT_EQ(script.wait(60s), 0);

    std::string package = dir.file("out/ZORV-Linux.tar.gz");
    std::string error;
    EXPECT_TRUE(verifyPackageSignature(package, readWholeFile(package + ".sig"), install + "/update-key.pem", error))
        << error;
    fs::create_directories(dir.file("unpacked"));
    ASSERT_TRUE(unpackPackage(package, dir.file("unpacked"), error)) << error;
    // The execute bit must survive packing and unpacking.
    EXPECT_EQ(::access(dir.file("unpacked/zorv-client").c_str(), X_OK), 0);
    EXPECT_EQ(readWholeFile(dir.file("unpacked/zorv.cfg")), readWholeFile(install + "/zorv.cfg"));
    EXPECT_FALSE(fs::exists(dir.file("unpacked/runtime")));
    for (const char* font : fonts)
        EXPECT_EQ(readWholeFile(dir.file("unpacked/") + font), font);

    // A key that doesn't match the install's update key makes no package.
    writeWholeFile(dir.file("other.pem"), makeSigningKey().privatePem);
    ChildProcess mismatched;
    ASSERT_TRUE(mismatched.start(
        {ZORV_SOURCE_DIR "/scripts/package", install, dir.file("other.pem"), dir.file("other-out")}, dir.path()));
    EXPECT_NE(mismatched.wait(60s), 0);
    // A failed run must leave no package behind.
    EXPECT_FALSE(fs::exists(dir.file("other-out/ZORV-Linux.tar.gz")));

    // Nor does an install without the fonts it draws with, or without their
    // licence.
    for (const char* font : fonts) {
        // Each font is moved aside in turn and put back after its run, so each run misses exactly
        // one file.
        fs::rename(install + "/" + font, dir.file("aside"));
        ChildProcess fontless;
        ASSERT_TRUE(fontless.start(
            {ZORV_SOURCE_DIR "/scripts/package", install, dir.file("release.pem"), dir.file("fontless-out")},
            dir.path()));
        EXPECT_NE(fontless.wait(60s), 0) << font;
        EXPECT_FALSE(fs::exists(dir.file("fontless-out/ZORV-Linux.tar.gz"))) << font;
        fs::rename(dir.file("aside"), install + "/" + font);
    }
}
