// Stands in for a new client in update packages: writes the arguments it was
// started with, one per line, into started-with.txt beside itself. The file
// appears complete in one rename, so a reader never sees half of it.

#include <cstdio>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    char exe[4096];
    ssize_t length = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0)
        return 1;
    std::string folder(exe, static_cast<size_t>(length));
    folder.erase(folder.rfind('/'));
    std::string temporary = folder + "/started-with.tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return std::rename(temporary.c_str(), (folder + "/started-with.txt").c_str()) == 0 ? 0 : 1;
}
