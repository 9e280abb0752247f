// Runs the test website until interrupted, for trying the client by hand:
//   zorv-testweb [port] [client-version]
// then start the client with "--web http://127.0.0.1:<port>". The website
// offers `client-version` as the current client (default "1.0"); giving the
// client's own version keeps an installed client from updating itself.

#include "test_website.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

}

int main(int argc, char** argv)
{
    int port = argc > 1 ? std::atoi(argv[1]) : 8080;
    TestWebsite website;
    website.setDefaultAnswers();
    if (argc > 2)
        website.setClientVersion(argv[2]);
    std::string error;
    if (!website.start(port, error)) {
        std::fprintf(stderr, "Could not listen on 127.0.0.1:%d: %s\n", port, error.c_str());
        return 1;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::printf("Test website on %s\n", website.base().c_str());
    std::fflush(stdout);
    while (!stopRequested)
        ::usleep(100000);
    website.stop();
    return 0;
}
