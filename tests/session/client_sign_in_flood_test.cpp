// The built client waiting for the browser sign-in while another local user
// floods its listener with connections that are sent and closed at once.
#include "client_folder.h"
#include "support/child_process.h"
#include "support/other_user.h"
#include "web/browser_sign_in.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The sign-in port `pid` listens on, found through the inodes of its open
// sockets; 0 when it listens on none. Only that port is flooded: other
// programs on the machine may listen in the same range.
int signInPortOf(pid_t pid)
{
    std::set<std::string> inodes;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code failure;
        std::string target = std::filesystem::read_symlink(entry.path(), failure).string();
        if (!failure && target.rfind("socket:[", 0) == 0)
            inodes.insert(target.substr(8, target.size() - 9));
    }
    std::ifstream rows("/proc/net/tcp");
    std::string row;
    std::getline(rows, row);
    while (std::getline(rows, row)) {
        // sl local remote st tx:rx tr:when retransmits uid timeout inode
        std::istringstream fields(row);
        std::string skip, local, state, inode;
        if (!(fields >> skip >> local >> skip >> state >> skip >> skip >> skip >> skip >> skip >> inode))
            continue;
        int port = static_cast<int>(std::strtol(local.substr(local.find(':') + 1).c_str(), nullptr, 16));
        if (state == "0A" && inodes.count(inode) && port >= kFirstSignInPort && port <= kLastSignInPort)
            return port;
    }
    return 0;
}

}

// Thousands of connections wait in the listener's queue; the client takes a
// few a frame, so a close request still ends it at once.
TEST(ClientSignInFlood, CloseRequestEndsAClientWhoseListenerIsFlooded)
{
    if (std::string why = otherUserUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    ClientFolder folder(true);
    ChildProcess client;
    ASSERT_TRUE(client.start({folder.exe}, folder.dir.path(), folder.environment()));
    ASSERT_TRUE(eventually([&] { return folder.logHas("Starting Main Loop..."); }, 20s)) << folder.log();
    int port = 0;
    ASSERT_TRUE(eventually([&] { return (port = signInPortOf(client.pid())) != 0; }, 5s))
        << "the client is not waiting for a browser sign-in: " << folder.log();

    const std::string request = "GET /auth?state=guessed&token=theirs HTTP/1.1\r\n\r\n";
    pid_t flood = startAsOtherUser([&] {
        for (int i = 0; i < 3000; ++i) {
            int socket = connectToLoopback(port, i % 2 == 1);
            if (socket < 0)
                return 2;
            (void)!::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
            ::close(socket);
        }
        return 0;
    });
    ASSERT_EQ(waitForOtherUser(flood), 0);
    EXPECT_TRUE(client.running());

    client.signal(SIGTERM);
    EXPECT_EQ(client.wait(5s), 0) << folder.log() << folder.errorLog();
    EXPECT_FALSE(folder.logHas("Signed in")) << folder.log();
}
