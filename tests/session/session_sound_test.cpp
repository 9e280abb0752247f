// Sound messages from the server reach the sound manager.
#include "session_fixture.h"

#include "demo_game.h"

#include "audio/loopback_output.h"
#include "audio/sound_fixtures.h"
#include "audio/sound_manager.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <limits>

namespace ts = testserver;

// The working folder is switched to a temporary one holding a generated "bell" sound. The loopback
// output is installed before audio starts, and both happen before the session joins.
class SessionSoundTest : public SessionTest {
protected:
    void SetUp() override
    {
        previousFolder_ = std::filesystem::current_path().string();
        std::filesystem::current_path(folder_.path());
        ASSERT_TRUE(writeSineSound(folder_.path(), "bell", 1, 5.0f, 0.5f));
        output_.install();
        ASSERT_TRUE(initAudio());
        SessionTest::SetUp();
        connectClient();
        joinDemoWorld();
    }
    // Teardown undoes set-up in reverse: the session, then audio, then the output opener, and last
    // the working folder.
    void TearDown() override
    {
        SessionTest::TearDown();
        shutdownAudio();
        setAudioOutputOpener(nullptr);
        std::filesystem::current_path(previousFolder_);
    }

private:
    TempDir folder_;
    LoopbackOutput output_;
    std::string previousFolder_;
};

// Only sound 7 is expected to stay: 8 has an infinite volume and 9 a NaN position. Settling after
// 7 appears gives the other two time to be handled before counting.
TEST_F(SessionSoundTest, PlayAndStopKeepTheSoundTableRight)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    server.send(ts::playSound(7, "bell", 1.0f, true, true, {1, 2, 3}));
    server.send(ts::playSound(8, "bell", std::numeric_limits<float>::infinity(), false, false, {}));
    server.send(ts::playSound(9, "bell", 1.0f, false, true, {nan, 0, 0}));
    ASSERT_TRUE(stepUntil([] { return isSoundKept(7); }));
    settle();
    EXPECT_EQ(keptSoundCount(), 1u) << "non-finite volume or position plays nothing";

    server.send(ts::stopSound(7));
    ASSERT_TRUE(stepUntil([] { return !isSoundKept(7); }));

    // A new world stops every sound.
    server.send(ts::playSound(3, "bell", 0.5f, true, false, {}));
    ASSERT_TRUE(stepUntil([] { return isSoundKept(3); }));
    // An empty world state clears the sound table, including sounds started before it.
    server.send(ts::worldState({}));
    ASSERT_TRUE(stepUntil([] { return keptSoundCount() == 0; }));
}

// Each demo game sound is copied from the source tree into assets/sounds under the temporary
// working folder and played directly, with ids counting up from 100.
TEST_F(SessionSoundTest, DemoGameSoundsAreShipped)
{
    std::filesystem::create_directories("assets/sounds");
    int id = 100;
    for (const std::string& name : ts::DemoGame::sounds()) {
        std::filesystem::copy_file(std::string(ZORV_SOURCE_DIR) + "/assets/sounds/" + name + ".wav",
                                   "assets/sounds/" + name + ".wav", std::filesystem::copy_options::overwrite_existing);
        playSound(id, name, 1.0f, false, false, {});
        EXPECT_TRUE(isSoundPlaying(id)) << name;
        ++id;
    }
}
