#include "web/package_unpack.h"

#include "platform/private_files.h"
#include "platform/release_trial.h"

#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using ArchivePointer = std::unique_ptr<archive, decltype(&archive_free)>;

constexpr size_t kReadBlockBytes = 65536;
constexpr mode_t kAllowedPermissions = 0755;

std::vector<std::string> pathSteps(const std::string& path)
{
    std::vector<std::string> steps;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string step = path.substr(start, end - start);
        if (!step.empty() && step != ".")
            steps.push_back(step);
        start = end + 1;
    }
    return steps;
}

// What the client itself writes in its install folder. A package holding one
// of these names would have the user's data swapped in over by it (the
// runtime folder), or stop every update of it part way, so that it is
// fetched again at every start (the trial file, written as a whole through
// a temporary file beside it).
struct ClientsOwnName {
    const char* name;
    bool writtenThroughTemporaries;
};
const ClientsOwnName kClientsOwnNames[] = {
    {kRuntimeFolder, false},
    {kReleaseTrialFile, true},
};

// The name of the client's own that `path` is or lies in; nullptr when none.
const char* clientsOwnNameOf(const std::string& path)
{
    std::vector<std::string> steps = pathSteps(path);
    if (steps.empty())
        return nullptr;
    for (const ClientsOwnName& own : kClientsOwnNames)
        if (steps[0] == own.name || (own.writtenThroughTemporaries && isTemporaryNameOf(steps[0], own.name)))
            return own.name;
    return nullptr;
}

// What unpacking has used so far, against its limits.
struct Budget {
    const UnpackOptions& options;
    uint64_t bytes = 0;
    size_t entries = 0;

    bool takeBytes(uint64_t more)
    {
        if (more > options.maxBytes - bytes)
            return false;
        bytes += more;
        return true;
    }
};

bool copyData(archive* reader, archive* writer, Budget& budget, std::string& error)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return true;
        if (status != ARCHIVE_OK) {
            error = archive_error_string(reader) ? archive_error_string(reader) : "unreadable data";
            return false;
        }
        if (budget.options.cancelled && budget.options.cancelled->load()) {
            error = "cancelled";
            return false;
        }
        if (!budget.takeBytes(size)) {
            error = "the package unpacks to more than " + std::to_string(budget.options.maxBytes) + " bytes";
            return false;
        }
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) {
            error = archive_error_string(writer) ? archive_error_string(writer) : "could not write";
            return false;
        }
    }
}

}

bool pathStaysInside(const std::string& path)
{
    if (path.empty() || path[0] == '/')
        return false;
    std::vector<std::string> steps = pathSteps(path);
    for (const std::string& step : steps)
        if (step == "..")
            return false;
    return !steps.empty();
}

bool linkStaysInside(const std::string& linkPath, const std::string& linkTarget)
{
    // A target is read through whatever links lie on its way, so judging a
    // ".." by the link's own place is not enough: "up -> .." and
    // "out -> up/up/../../x" each look harmless. A link may only point down
    // from the folder that holds it, and so may every link it passes.
    if (linkTarget.empty() || linkTarget[0] == '/' || !pathStaysInside(linkPath))
        return false;
    for (const std::string& step : pathSteps(linkTarget))
        if (step == "..")
            return false;
    return true;
}

namespace {

// Failures of the machine rather than of the archive: a full or failing
// disk, a limit of this process.
constexpr int kSystemFailures[] = {ENOSPC, EDQUOT, EIO, EROFS, EFBIG, ENOMEM, EMFILE, ENFILE};

bool isSystemFailure(int code)
{
    return std::find(std::begin(kSystemFailures), std::end(kSystemFailures), code) != std::end(kSystemFailures);
}

bool unpackInto(const ArchivePointer& reader, const ArchivePointer& writer, const std::string& archivePath,
                const std::string& folder, std::string& error, const UnpackOptions& options)
{
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT
                                       | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), kReadBlockBytes) != ARCHIVE_OK) {
        error = "Could not open the package: " + std::string(archive_error_string(reader.get()));
        return false;
    }

    Budget budget {options};
    archive_entry* entry = nullptr;
    for (;;) {
        int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (options.cancelled && options.cancelled->load()) {
            error = "Unpacking was cancelled.";
            return false;
        }
        if (++budget.entries > options.maxEntries) {
            error = "The package holds more than " + std::to_string(options.maxEntries) + " entries.";
            return false;
        }
        if (status != ARCHIVE_OK) {
            error = "The package is damaged: " + std::string(archive_error_string(reader.get()));
            return false;
        }
        const char* name = archive_entry_pathname(entry);
        std::string path = name ? name : "";
        bool rootFolder = archive_entry_filetype(entry) == AE_IFDIR && !path.empty() && path[0] != '/'
            && pathSteps(path).empty();
        if (rootFolder)
            continue; // "tar -C folder ." starts with the folder itself
        if (!pathStaysInside(path)) {
            error = "The package holds a path outside its folder: " + path;
            return false;
        }
        if (const char* own = clientsOwnNameOf(path)) {
            error = "The package holds " + path + ", where the client keeps its own " + own + ".";
            return false;
        }
        const char* hardlink = archive_entry_hardlink(entry);
        mode_t type = archive_entry_filetype(entry);
        if (hardlink) {
            if (!pathStaysInside(hardlink)) {
                error = "The package holds a link out of its folder: " + path;
                return false;
            }
            archive_entry_set_hardlink(entry, (folder + "/" + hardlink).c_str());
        } else if (type == AE_IFLNK) {
            const char* linkTarget = archive_entry_symlink(entry);
            if (!linkTarget || !linkStaysInside(path, linkTarget)) {
                error = "The package holds a link out of its folder: " + path;
                return false;
            }
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            error = "The package holds something that is neither file, folder nor link: " + path;
            return false;
        }
        la_int64_t size = archive_entry_size(entry);
        if (size > 0 && static_cast<uint64_t>(size) > options.maxBytes - budget.bytes) {
            error = "The package unpacks to more than " + std::to_string(options.maxBytes) + " bytes.";
            return false;
        }
        archive_entry_set_perm(entry, archive_entry_perm(entry) & kAllowedPermissions);
        archive_entry_set_pathname(entry, (folder + "/" + path).c_str());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            error = "Could not unpack " + path + ": " + std::string(archive_error_string(writer.get()));
            return false;
        }
        if (size > 0 && !copyData(reader.get(), writer.get(), budget, error)) {
            error = "Could not unpack " + path + ": " + error;
            return false;
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            error = "Could not unpack " + path + ": " + std::string(archive_error_string(writer.get()));
            return false;
        }
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        error = "Could not finish unpacking: " + std::string(archive_error_string(writer.get()));
        return false;
    }
    return true;
}

}

bool unpackPackage(const std::string& archivePath, const std::string& target, std::string& error,
                   const UnpackOptions& options, bool* packageAtFault)
{
    if (packageAtFault)
        *packageAtFault = false;
    ArchivePointer reader(archive_read_new(), archive_free);
    ArchivePointer writer(archive_write_disk_new(), archive_free);
    if (!reader || !writer) {
        error = "Out of memory.";
        return false;
    }
    archive_read_support_format_tar(reader.get());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_filter_zstd(reader.get());
    // Entry paths are checked to be relative below, then written under the
    // folder's canonical path; libarchive adds its own guards against ".."
    // and against writing through a link.
    std::error_code failure;
    std::string folder = std::filesystem::canonical(target, failure).string();
    if (failure) {
        error = "Could not open " + target + ": " + failure.message();
        return false;
    }
    if (unpackInto(reader, writer, archivePath, folder, error, options))
        return true;
    if (packageAtFault)
        *packageAtFault = !(options.cancelled && options.cancelled->load()) && !isSystemFailure(archive_errno(reader.get()))
            && !isSystemFailure(archive_errno(writer.get()));
    return false;
}
