#include "platform/process_paths.h"
#include "web/avatar_download.h"
#include "world/avatar.h"

#include "web_test_support.h"

using AvatarDownloadTest = SessionTest;

TEST_F(AvatarDownloadTest, MembersAreAppliedOneByOne)
{
    AvatarData start;
    start.face = "smile-not-known";
    start.items = "hat";
    ownAvatar = start;
    answer("GET", "/api/avatar",
           R"({"success":true,"headColor":[0.1,0.2],"torsoColor":[0.3,0.4,0.5],"faceId":"no-such-face"})");
    fetchAvatar("tok", website.base());

    EXPECT_EQ(website.requests().at(0).header("Authorization"), "Bearer tok");
    EXPECT_EQ(ownAvatar.headColor, start.headColor);
    EXPECT_FLOAT_EQ(ownAvatar.torsoColor.b, 0.5f);
    EXPECT_EQ(ownAvatar.leftLegColor, start.leftLegColor);
    EXPECT_EQ(ownAvatar.face, validFaceName(""));
    EXPECT_EQ(ownAvatar.items, "");
    EXPECT_TRUE(pathExists("runtime/client/avatar.txt"));
}

TEST_F(AvatarDownloadTest, RefusedOrMissingAnswersChangeNothing)
{
    for (const char* body : {R"({"success":false,"headColor":[0,0,0]})", "", "<html>500</html>"}) {
        ownAvatar = AvatarData {};
        ownAvatar.items = "hat";
        answer("GET", "/api/avatar", body);
        fetchAvatar("tok", website.base());
        EXPECT_EQ(ownAvatar.items, "hat") << body;
        EXPECT_EQ(ownAvatar.headColor, AvatarData {}.headColor);
    }
    EXPECT_FALSE(pathExists("runtime/client/avatar.txt"));
}
