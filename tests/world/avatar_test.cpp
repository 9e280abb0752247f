#include "world/avatar.h"

#include "support/planted_files.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(AvatarFile, RoundTripAndItsRules)
{
    TempDir dir;
    AvatarData start;
    std::string error;
    ASSERT_TRUE(saveAvatar(start, dir.file("avatar.txt"), error)) << error;
    EXPECT_EQ(readWholeFile(dir.file("avatar.txt")),
              "0.8 0.6 0.4\n0.2 0.4 0.8\n0.8 0.6 0.4\n0.8 0.6 0.4\n0.2 0.6 0.2\n0.2 0.6 0.2\nclassic\n-\n");
    AvatarData loaded;
    loaded.items = "stale";
    loadAvatar(loaded, dir.file("avatar.txt"));
    EXPECT_EQ(loaded.torsoColor, start.torsoColor);
    EXPECT_EQ(loaded.items, "");

    writeWholeFile(dir.file("odd.txt"), "1 0 0  0 1 0 0 0 1\n1 1 1 0 0 0 0.5 0.5 0.5 Happy cap,glasses trailing words\n");
    loadAvatar(loaded, dir.file("odd.txt"));
    EXPECT_EQ(loaded.face, "classic"); // face names are case-sensitive
    EXPECT_EQ(loaded.items, "cap,glasses");
    EXPECT_EQ(loaded.headColor, glm::vec3(1, 0, 0));
    EXPECT_EQ(loaded.rightLegColor, glm::vec3(0.5f));

    AvatarData untouched;
    untouched.face = "wink";
    loadAvatar(untouched, dir.file("absent.txt"));
    EXPECT_EQ(untouched.face, "wink");
}

// A file written before non-finite colours were refused may hold them; each
// such colour keeps its value and everything after it is still read.
TEST(AvatarFile, NonFiniteColoursAreSkippedAndTheRestIsRead)
{
    TempDir dir;
    writeWholeFile(dir.file("avatar.txt"), "nan 0 0\n0 inf 0\n0.25 0.5 0.75\n1 1 -inf\n1e999 0 0\n0.1 0.2 0.3\n"
                                           "wink\ncap,glasses\n");
    AvatarData start;
    AvatarData loaded;
    loadAvatar(loaded, dir.file("avatar.txt"));
    EXPECT_EQ(loaded.headColor, start.headColor);
    EXPECT_EQ(loaded.torsoColor, start.torsoColor);
    EXPECT_EQ(loaded.leftArmColor, glm::vec3(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(loaded.rightArmColor, start.rightArmColor);
    EXPECT_EQ(loaded.leftLegColor, start.leftLegColor);
    EXPECT_EQ(loaded.rightLegColor, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(loaded.face, "wink");
    EXPECT_EQ(loaded.items, "cap,glasses");
}

// A file written before item lists were kept short may hold a long one:
// the character wears what the player list carries for everyone, so the
// list costs a few parts a frame, not one per item written.
TEST(AvatarFile, ALongItemListIsKeptToWhatThePlayerListCarries)
{
    TempDir dir;
    std::string items;
    while (items.size() < 60000)
        items += "cap,";
    writeWholeFile(dir.file("avatar.txt"), "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\nwink\n" + items + "\n");
    AvatarData loaded;
    loadAvatar(loaded, dir.file("avatar.txt"));
    EXPECT_EQ(loaded.face, "wink");
    EXPECT_EQ(loaded.items, items.substr(0, kItemListBytes));
}

TEST(AvatarCatalogue, ParsesItemsAndSkipsBadLines)
{
    TempDir dir;
    writeWholeFile(dir.file("items.txt"),
                   "part block 1 1 1 0 0 0 0 0 1 1 1\n"   // before any item: ignored
                   "#item 9 hidden\n"
                   "item 1 hat\n"
                   "part sphere 1 1 1 0 1 0 0 0 1 0 0\n"
                   "part block 1 1 1 0 1 0 0 0 1 0\n"     // ten numbers: ignored
                   "part wedge 2 2 2 0 0 0 10 20 0 0 1 extra words\n"
                   "item 2\n"                             // no name: hat stays current
                   "part cone 1 1 1 0 0 0 0 0 0 1 0\n"
                   "item 3 glasses\n"
                   "part block 0.5 0.2 0.1 0 0 0.6 0 0 0 0 0\n"
                   "item 4 hat\n"                         // more parts for hat
                   "part block 1 1 1 0 0 0 0 0 0 0 0\n");
    AvatarItemCatalogue catalogue = loadAvatarItems(dir.file("items.txt"));
    ASSERT_EQ(catalogue.size(), 2u);
    ASSERT_EQ(catalogue["hat"].size(), 4u);
    EXPECT_EQ(catalogue["hat"][0].shape, PartShape::Ball);
    EXPECT_EQ(catalogue["hat"][0].offset, glm::vec3(0, 1, 0));
    EXPECT_EQ(catalogue["hat"][0].color, glm::vec3(1, 0, 0));
    EXPECT_EQ(catalogue["hat"][1].shape, PartShape::Wedge);
    EXPECT_FLOAT_EQ(catalogue["hat"][1].yaw, 20);
    EXPECT_EQ(catalogue["hat"][2].shape, PartShape::Block); // unknown shape words are blocks

    EXPECT_EQ(resolveAvatarItems(catalogue, "hat,,glasses").size(), 5u);
    EXPECT_EQ(resolveAvatarItems(catalogue, "Hat, glasses,").size(), 0u);
    EXPECT_EQ(resolveAvatarItems(catalogue, "glasses,glasses").size(), 2u);
    EXPECT_TRUE(loadAvatarItems(dir.file("absent.txt")).empty());
}

TEST(AvatarFaces, OnlyTheFiveNamesAreKnown)
{
    for (const char* face : {"classic", "happy", "surprised", "smirk", "wink"})
        EXPECT_EQ(validFaceName(face), face);
    for (const char* face : {"Happy", "", "angry", "wink "})
        EXPECT_EQ(validFaceName(face), "classic") << face;
}

TEST(AvatarCatalogue, ShippedCatalogueLoads)
{
    AvatarItemCatalogue catalogue = loadAvatarItems(std::string(ZORV_SOURCE_DIR) + "/assets/avatar-items.txt");
    EXPECT_GE(catalogue.size(), 5u);
    for (const auto& [name, parts] : catalogue)
        EXPECT_FALSE(parts.empty()) << name;
}

// The avatar file is replaced in one step: a link planted under its name is
// replaced, and whatever it named keeps its bytes.
TEST(AvatarFile, SavingReplacesAPlantedLinkInsteadOfFollowingIt)
{
    TempDir dir;
    const std::string precious = "export PATH=/usr/bin\n";
    writeWholeFile(dir.file("target"), precious);
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file("avatar.txt").c_str()), 0);
    AvatarData avatar;
    avatar.face = "wink";
    std::string error;
    ASSERT_TRUE(saveAvatar(avatar, dir.file("avatar.txt"), error)) << error;
    EXPECT_EQ(readWholeFile(dir.file("target")), precious);
    AvatarData loaded;
    loadAvatar(loaded, dir.file("avatar.txt"));
    EXPECT_EQ(loaded.face, "wink");
}

// An avatar file planted in place of the player's (another avatar behind a
// link or at the start of a huge file, a FIFO nobody writes to) is refused
// at once and leaves the avatar as it was; so does a file past the cap, and
// an avatar whose file would pass it is not saved.
TEST(AvatarFile, PlantedAvatarFilesLeaveTheAvatarAsItWas)
{
    TempDir dir;
    const std::string path = dir.file("avatar.txt");
    const std::string theirs = "0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\n0 0 0\nwink\ncap\n";
    for (const PlantedKind& planted : plantedKinds()) {
        plant(planted.kind, path, theirs);
        AvatarData loaded;
        loadAvatar(loaded, path);
        EXPECT_EQ(loaded.face, "classic") << planted.name;
        EXPECT_EQ(loaded.headColor, AvatarData {}.headColor) << planted.name;
        for (const char* beside : {"", ".fifo", ".target"})
            std::filesystem::remove_all(path + beside);
    }

    AvatarData longList;
    longList.items = std::string(kMaxAvatarFileBytes, 'x');
    std::string error;
    EXPECT_FALSE(saveAvatar(longList, path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
    writeWholeFile(path, theirs + std::string(kMaxAvatarFileBytes, ' '));
    AvatarData loaded;
    loadAvatar(loaded, path);
    EXPECT_EQ(loaded.face, "classic");
}
