/*
 * Tests signing in with a website token against the recorded test website that SessionTest
 * provides. They check which requests go out and in what order, what lands in the session
 * (webState.authToken, webState.username, the own avatar), and which files are written. They also
 * check the error text a refused token gives. completeSignIn is tested whole, and also as its two
 * halves: askWebsiteAboutToken, which only talks to the website, and acceptTokenAnswers, which
 * only changes the session.
 */
#include "platform/process_paths.h"
#include "web/saved_token.h"
#include "web/sign_in.h"
#include "web/web_state.h"
#include "world/avatar.h"
#include "world/world_state.h"

#include "web_test_support.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

class SignInTest : public SessionTest {
protected:
    bool signIn(const std::string& token, bool remember, std::string& error)
    {
        // "Player" is the fallback name, which is used only when the verify answer carries no
        // username.
        return completeSignIn(token, "Player", website.base(), remember, error);
    }

    int requestsTo(const std::string& path) const
    {
        int count = 0;
        // A bool adds 0 or 1, so this counts the recorded requests whose path matches exactly.
        for (const RecordedRequest& request : website.requests())
            count += request.path == path;
        return count;
    }
};

}

TEST_F(SignInTest, AcceptedTokenBecomesTheSession)
{
    website.setDefaultAnswers();
    std::string error;
    // A 300-byte token: the session keeps only its first 255 bytes, while the Authorization header
    // and the saved file hold all 300.
    std::string token(300, 'k');
    ASSERT_TRUE(signIn(token, true, error)) << error;
    EXPECT_EQ(std::string(webState.authToken), std::string(255, 'k'));
    EXPECT_STREQ(webState.username, "tester");

    // The website and the saved file see the whole token.
    auto requests = website.requests();
    // Verify comes first and the avatar is asked for second, so the avatar request only follows a
    // verify.
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/verify");
    EXPECT_EQ(requests[0].body, "{}");
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer " + token);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/api/avatar");
    EXPECT_EQ(loadSavedToken(tokenFile()), token);

    // The avatar answer went into the own avatar and its file.
    EXPECT_FLOAT_EQ(worldState.ownAvatar.headColor.g, 0.5f);
    EXPECT_FLOAT_EQ(worldState.ownAvatar.torsoColor.b, 1.0f);
    AvatarData saved;
    loadAvatar(saved, dir.file("runtime/client/avatar.txt"));
    EXPECT_EQ(saved.headColor, glm::vec3(1, 0.5f, 0.25f));
    EXPECT_EQ(saved.torsoColor, glm::vec3(0, 0, 1));
    // The default avatar answer sets head and torso colours only, so the left leg keeps whatever
    // the own avatar already had.
    EXPECT_EQ(saved.leftLegColor, worldState.ownAvatar.leftLegColor);
    EXPECT_EQ(saved.face, "classic");
    EXPECT_EQ(saved.items, "");
}

// A token or avatar that can't be written (here a folder stands in each
// file's place) still signs in for this session, and the log says which
// file was not written.
TEST_F(SignInTest, FilesThatCannotBeWrittenAreLoggedWithTheirPaths)
{
    website.setDefaultAnswers();
    // The folder holds a child, so nothing can replace it with a file and the token save fails.
    std::filesystem::create_directories(tokenFile() + "/in-the-way");
    std::filesystem::create_directories(dir.file("runtime/client/avatar.txt/in-the-way"));
    std::string error;
    testing::internal::CaptureStdout();
    bool signedIn = signIn("tok", true, error);
    std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(signedIn) << error;
    EXPECT_STREQ(webState.authToken, "tok");
    for (const char* logged : {"WARNING: The token was not saved: ", "WARNING: The avatar was not saved: "}) {
        size_t line = log.find(logged);
        ASSERT_NE(line, std::string::npos) << log;
        // This takes the rest of that log line; with no newline after it, substr runs to the end
        // of the log.
        std::string rest = log.substr(line, log.find('\n', line) - line);
        std::string path = std::string(logged).find("token") != std::string::npos ? "runtime/client/auth_token.txt"
                                                                                  : "runtime/client/avatar.txt";
        EXPECT_NE(rest.find(path), std::string::npos) << rest;
    }
    // A failed avatar save must not also report a success.
    EXPECT_EQ(log.find("Avatar saved to"), std::string::npos) << log;
}

TEST_F(SignInTest, FallbackNameAndRememberFalse)
{
    answer("POST", "/api/verify", R"({"success":true})");
    std::string error;
    ASSERT_TRUE(signIn("tok", false, error));
    EXPECT_STREQ(webState.username, "Player");
    // With remember false no token file is made at all.
    EXPECT_FALSE(pathExists(tokenFile()));
}

// A website's name longer than the session keeps (250 bytes here) is cut
// to whole characters, never to a letter and half of the next.
TEST_F(SignInTest, ALongNameIsCutBetweenCharacters)
{
    // "ễ" is three bytes in UTF-8, so the name is "V" plus 83 of them, 250 bytes. The session
    // keeps 31 bytes: "V" plus 10 whole characters.
    std::string name = "V";
    while (name.size() < 250)
        name += "ễ";
    answer("POST", "/api/verify", R"({"success":true,"username":")" + name + R"("})");
    std::string error;
    ASSERT_TRUE(signIn("tok", false, error)) << error;
    EXPECT_EQ(std::string(webState.username), name.substr(0, 31));
    // With "VV" in front, 2 + 3·10 = 32 bytes would not fit. The cut falls after 9 characters at
    // 29 bytes, not at 31 bytes, which would split a character.
    answer("POST", "/api/verify", R"({"success":true,"username":"V)" + name + R"("})");
    ASSERT_TRUE(signIn("tok", false, error)) << error;
    EXPECT_EQ(std::string(webState.username), "V" + name.substr(0, 28));
}

TEST_F(SignInTest, RefusedTokensLeaveTheSessionAlone)
{
    struct Case {
        std::string token;
        std::string verifyAnswer;
        int status;
        const char* error;
    };
    const Case cases[] = {
        {"", R"({"success":true})", 200, "No token came back from the website."},
        {"tok", R"({"success": true,"username":"x"})", 200, "The website login could not be verified."},
        {"tok", R"({"success":false,"error":"Expired"})", 401, "The website login could not be verified."},
        {"tok", "", 200, "The website login could not be verified."},
        {"tok", "<html>500</html>", 500, "The website login could not be verified."},
    };
    // After every refusal the session still has no token and the name "Guest".
    for (const Case& c : cases) {
        answer("POST", "/api/verify", c.verifyAnswer, c.status);
        std::string error;
        EXPECT_FALSE(signIn(c.token, true, error));
        EXPECT_EQ(error, c.error) << c.verifyAnswer;
        EXPECT_STREQ(webState.authToken, "");
        EXPECT_STREQ(webState.username, "Guest");
    }
    // No refused token ever led to an avatar request.
    EXPECT_EQ(requestsTo("/api/avatar"), 0);
    EXPECT_FALSE(pathExists(tokenFile()));
}

TEST_F(SignInTest, UnreachableWebsiteIsRefused)
{
    std::string base = website.base();
    // base keeps the stopped website's address, so the sign-in reaches nothing there.
    website.stop();
    std::string error;
    EXPECT_FALSE(completeSignIn("tok", "Player", base, true, error));
    EXPECT_EQ(error, "The website login could not be verified.");
}

// The two halves a caller off the main thread uses: the website's half asks
// for the avatar only once the token is accepted and touches no session
// value; the session's half then signs in as completeSignIn does.
TEST_F(SignInTest, TheWebsitesHalfAsksOnlyWhatTheSessionsHalfNeeds)
{
    website.setDefaultAnswers();
    answer("POST", "/api/verify", R"({"success":false})");
    TokenAnswers refused = askWebsiteAboutToken("tok", website.base());
    EXPECT_EQ(requestsTo("/api/verify"), 1);
    EXPECT_EQ(requestsTo("/api/avatar"), 0);
    // An empty token sends no verify request, so the count stays at 1.
    EXPECT_TRUE(askWebsiteAboutToken("", website.base()).verify.empty());
    EXPECT_EQ(requestsTo("/api/verify"), 1);
    std::string error;
    // Refused answers give the same message that completeSignIn gives.
    EXPECT_FALSE(acceptTokenAnswers("tok", "bee", true, refused, error));
    EXPECT_EQ(error, "The website login could not be verified.");

    website.setDefaultAnswers();
    TokenAnswers accepted = askWebsiteAboutToken("tok", website.base());
    EXPECT_EQ(requestsTo("/api/avatar"), 1);
    // The website's half has neither set the session token nor saved a file. Only
    // acceptTokenAnswers does both.
    EXPECT_STREQ(webState.authToken, "");
    EXPECT_EQ(loadSavedToken(tokenFile()), "");
    ASSERT_TRUE(acceptTokenAnswers("tok", "bee", true, accepted, error)) << error;
    EXPECT_STREQ(webState.authToken, "tok");
    // The default answer names "tester", so the fallback "bee" is not used.
    EXPECT_STREQ(webState.username, "tester");
    EXPECT_EQ(loadSavedToken(tokenFile()), "tok");
    EXPECT_FLOAT_EQ(worldState.ownAvatar.headColor.g, 0.5f);
}
