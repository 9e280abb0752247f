#include "platform/process_paths.h"
#include "web/avatar_download.h"
#include "world/avatar.h"
#include "world/world_state.h"

#include "web_test_support.h"

using AvatarDownloadTest = SessionTest;

TEST_F(AvatarDownloadTest, MembersAreAppliedOneByOne)
{
    AvatarData start;
    start.face = "smile-not-known";
    start.items = "hat";
    worldState.ownAvatar = start;
    answer("GET", "/api/avatar",
           R"({"success":true,"headColor":[0.1,0.2],"torsoColor":[0.3,0.4,0.5],"faceId":"no-such-face"})");
    fetchAvatar("tok", website.base());

    EXPECT_EQ(website.requests().at(0).header("Authorization"), "Bearer tok");
    EXPECT_EQ(worldState.ownAvatar.headColor, start.headColor);
    EXPECT_FLOAT_EQ(worldState.ownAvatar.torsoColor.b, 0.5f);
    EXPECT_EQ(worldState.ownAvatar.leftLegColor, start.leftLegColor);
    EXPECT_EQ(worldState.ownAvatar.face, validFaceName(""));
    EXPECT_EQ(worldState.ownAvatar.items, "");
    EXPECT_TRUE(pathExists("runtime/client/avatar.txt"));
}

TEST_F(AvatarDownloadTest, RefusedOrMissingAnswersChangeNothing)
{
    for (const char* body : {R"({"success":false,"headColor":[0,0,0]})", "", "<html>500</html>"}) {
        worldState.ownAvatar = AvatarData {};
        worldState.ownAvatar.items = "hat";
        answer("GET", "/api/avatar", body);
        fetchAvatar("tok", website.base());
        EXPECT_EQ(worldState.ownAvatar.items, "hat") << body;
        EXPECT_EQ(worldState.ownAvatar.headColor, AvatarData {}.headColor);
    }
    EXPECT_FALSE(pathExists("runtime/client/avatar.txt"));
}

// A website that sends "nan" or "inf" must not spoil the avatar file: the
// colours after them, the face and the items all survive the next start.
TEST_F(AvatarDownloadTest, NonFiniteColoursAreRefusedAndTheFileStaysReadable)
{
    AvatarData start;
    worldState.ownAvatar = start;
    answer("GET", "/api/avatar",
           R"({"success":true,"headColor":[nan,0,0],"torsoColor":[0,inf,0],"leftArmColor":[0.25,0.5,0.75],)"
           R"("rightArmColor":[1,1,-inf],"leftLegColor":[0.1,0.2,0.3],"rightLegColor":[1e999,0,0],)"
           R"("faceId":"wink","accessories":"cap,glasses"})");
    fetchAvatar("tok", website.base());
    EXPECT_EQ(worldState.ownAvatar.headColor, start.headColor);
    // Numbers before the bad one are taken, as with any malformed array.
    EXPECT_EQ(worldState.ownAvatar.torsoColor, glm::vec3(0, start.torsoColor.g, start.torsoColor.b));
    EXPECT_EQ(worldState.ownAvatar.rightArmColor, glm::vec3(1, 1, start.rightArmColor.b));
    EXPECT_EQ(worldState.ownAvatar.rightLegColor, start.rightLegColor);

    AvatarData loaded;
    loadAvatar(loaded, "runtime/client/avatar.txt");
    EXPECT_EQ(loaded.headColor, start.headColor);
    EXPECT_EQ(loaded.leftArmColor, glm::vec3(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(loaded.leftLegColor, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(loaded.face, "wink");
    EXPECT_EQ(loaded.items, "cap,glasses");
}

// A website's list of nearly a megabyte (all an answer may hold) is kept to what the game's player list
// carries for every player, where it arrives: the player's own character
// wears a few items, as others see it, not one part per item sent.
TEST_F(AvatarDownloadTest, AWebsitesItemListIsKeptToWhatThePlayerListCarries)
{
    std::string items;
    while (items.size() < (1u << 20) - 100)
        items += "cap,";
    answer("GET", "/api/avatar", R"({"success":true,"faceId":"wink","accessories":")" + items + R"("})");
    fetchAvatar("tok", website.base());
    EXPECT_EQ(worldState.ownAvatar.items, items.substr(0, kItemListBytes));
    AvatarData loaded;
    loadAvatar(loaded, "runtime/client/avatar.txt");
    EXPECT_EQ(loaded.items, worldState.ownAvatar.items);
}
