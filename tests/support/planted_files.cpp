#include "support/planted_files.h"

#include "support/temp_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 2 << 30 bytes, the 2 GiB named for the huge file.
constexpr off_t kHugeBytes = off_t(2) << 30;

std::string fifoBeside(const std::string& path) { return path + ".fifo"; }

}

const std::vector<PlantedKind>& plantedKinds()
{
    static const std::vector<PlantedKind> kinds = {
        {Planted::HugeSparseFile, "a 2 GiB sparse file"},
        {Planted::Fifo, "a FIFO"},
        {Planted::LinkToFifo, "a link to a FIFO"},
        {Planted::LinkToDevZero, "a link to /dev/zero"},
        {Planted::LinkToAnotherFile, "a link to another file"},
        {Planted::Folder, "a folder"},
    };
    return kinds;
}

void plant(Planted kind, const std::string& path, const std::string& goodText)
{
    switch (kind) {
    case Planted::HugeSparseFile:
        // Writing the text first and then truncating upward leaves the text at the start and holes
        // after it.
        writeWholeFile(path, goodText);
        (void)!::truncate(path.c_str(), kHugeBytes);
        return;
    case Planted::Fifo:
        ::mkfifo(path.c_str(), 0666);
        return;
    case Planted::LinkToFifo:
        ::mkfifo(fifoBeside(path).c_str(), 0666);
        (void)!::symlink(fifoBeside(path).c_str(), path.c_str());
        return;
    case Planted::LinkToDevZero:
        (void)!::symlink("/dev/zero", path.c_str());
        return;
    case Planted::LinkToAnotherFile:
        writeWholeFile(path + ".target", goodText);
        (void)!::symlink((path + ".target").c_str(), path.c_str());
        return;
    case Planted::Folder:
        ::mkdir(path.c_str(), 0700);
        return;
    }
}

void releasePlantedFifos(const std::string& path)
{
    // Both the path itself and the FIFO beside it are checked, so a direct FIFO and one behind a
    // link are both covered.
    for (const std::string& fifo : {path, fifoBeside(path)}) {
        struct stat info {};
        // lstat doesn't follow links, so a link to a FIFO is skipped here and its target is
        // reached through fifoBeside.
        if (::lstat(fifo.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode))
            continue;
        // With O_NONBLOCK, opening a FIFO for writing fails when no reader has it open. The open
        // only succeeds, and so only wakes someone, when a reader is waiting.
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }
}
