// Stands in for a new client in update packages: takes what the updating
// client handed over, writes the arguments it got that way into
// started-with.txt beside itself and its own command line into
// command-line.txt (one argument per line each), and the token its
// environment brought, if any, into environment-token.txt, then, as a client does
// once its frame loop runs, ends its release's trial and reports that it has
// started. The trial ends first, so a reader who sees the files sees it
// ended. Each file appears complete in one rename, so a reader never sees
// half of it.

#include "platform/client_handover.h"
#include "platform/release_trial.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool writeLines(const std::string& folder, const std::string& name, const std::vector<std::string>& lines)
{
    std::string temporary = folder + "/" + name + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return false;
    for (const std::string& line : lines)
        std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
    return std::rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0;
}

}

int main(int argc, char** argv)
{
    ClientHandover handover = takeClientHandover(argc, argv);
    char exe[4096];
    ssize_t length = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0)
        return 1;
    std::string folder(exe, static_cast<size_t>(length));
    folder.erase(folder.rfind('/'));

    std::ifstream proc("/proc/self/cmdline", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(proc)), std::istreambuf_iterator<char>());
    std::vector<std::string> commandLine;
    for (size_t start = 0; start < bytes.size();) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        commandLine.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> arguments(handover.arguments.begin() + 1, handover.arguments.end());
    endReleaseTrial(folder);
    if (!writeLines(folder, "command-line.txt", commandLine) || !writeLines(folder, "started-with.txt", arguments))
        return 1;
    if (const char* token = std::getenv("ZORV_TOKEN"); token && !writeLines(folder, "environment-token.txt", {token}))
        return 1;
    reportClientStart(handover, StartReport::Running);
    return 0;
}
