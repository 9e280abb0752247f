#include "platform/client_handover.h"

#include "platform/character_cut.h"
#include "platform/close_request.h"
#include "platform/whole_transfer.h"
#include "platform/write_signals.h"

#include <algorithm>
#include <csignal>
#include <iterator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Command lines are far shorter; more than this is not a hand-over.
constexpr size_t kMaxHandoverBytes = 1 << 20;
constexpr int kWakeMs = 100;
// A reason is one line of an error, written with its word in one piece;
// more, or later, is not waited for.
constexpr size_t kMaxReasonBytes = 4096;
constexpr auto kReasonWait = std::chrono::milliseconds(1000);

// The byte each report is sent as.
struct ReportWord {
    StartReport report;
    char byte;
};
constexpr ReportWord kReportWords[] = {
    {StartReport::Running, 'R'},
    {StartReport::Closed, 'C'},
    {StartReport::CannotRunHere, 'E'},
};

char wordFor(StartReport report)
{
    for (const ReportWord& word : kReportWords)
        if (word.report == report)
            return word.byte;
    return kReportWords[0].byte;
}

// A byte this client doesn't know (releases before these words sent 1 once
// their frame loop ran; a later one may have more to say) still came from a
// client that got far enough to speak: it runs, as it always meant.
StartReport reportFor(char byte)
{
    for (const ReportWord& word : kReportWords)
        if (word.byte == byte)
            return word.report;
    return StartReport::Running;
}

// Signals a program gets for what it did itself: a crash, a limit it ran
// into. SIGKILL counts too: the kernel's memory killer sends it, and so does
// whoever ends a start that hangs, which a close request would have ended.
constexpr int kOwnFailureSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS,
                                      SIGTRAP, SIGXCPU, SIGXFSZ, SIGKILL};

bool isKind(int fd, mode_t kind)
{
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 && (info.st_mode & S_IFMT) == kind;
}

// "12,13" into the two descriptors; false for anything else.
bool parseDescriptors(const char* text, int& arguments, int& started)
{
    char* end = nullptr;
    long first = std::strtol(text, &end, 10);
    if (end == text || *end != ',')
        return false;
    const char* second = end + 1;
    long other = std::strtol(second, &end, 10);
    if (end == second || *end != '\0' || first < 3 || other < 3 || first > 65535 || other > 65535)
        return false;
    arguments = static_cast<int>(first);
    started = static_cast<int>(other);
    return true;
}

// Every argument ends in a zero byte; false when the bytes are not such a list.
bool splitArguments(const std::string& bytes, std::vector<std::string>& arguments)
{
    if (!bytes.empty() && bytes.back() != '\0')
        return false;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

enum class HandoverRead { Whole, TooLate, Failed };

// Everything up to the writer's end, waiting no later than `deadline`.
HandoverRead readToEnd(int fd, std::string& bytes, std::chrono::steady_clock::time_point deadline)
{
    char buffer[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable {fd, POLLIN, 0};
        int ready = ::poll(&readable, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return HandoverRead::Failed;
        if (ready == 0)
            return HandoverRead::TooLate;
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return HandoverRead::Failed;
        if (n == 0)
            return HandoverRead::Whole;
        if (bytes.size() + static_cast<size_t>(n) > kMaxHandoverBytes)
            return HandoverRead::Failed;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

void reapInBackground(pid_t pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}

ClientHandover takeClientHandover(int argc, char** argv, std::chrono::milliseconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    ClientHandover handover;
    for (int i = 0; i < argc; ++i)
        handover.arguments.push_back(argv[i] ? argv[i] : "");
    const char* variable = std::getenv(kHandoverVariable);
    int argumentsFd = -1, startedFd = -1;
    bool named = variable && parseDescriptors(variable, argumentsFd, startedFd);
    ::unsetenv(kHandoverVariable);
    if (!named)
        return handover;

    // Only a pipe and a socket are taken for what they claim to be; whatever
    // else sits at those numbers is left alone.
    if (isKind(startedFd, S_IFSOCK)) {
        ::fcntl(startedFd, F_SETFD, FD_CLOEXEC);
        handover.startedPipe.reset(startedFd);
    }
    if (!isKind(argumentsFd, S_IFIFO))
        return handover;
    OwnedDescriptor argumentsPipe(argumentsFd);
    ::fcntl(argumentsFd, F_SETFD, FD_CLOEXEC);
    std::string bytes;
    std::vector<std::string> handed;
    HandoverRead read = readToEnd(argumentsFd, bytes, deadline);
    if (read == HandoverRead::TooLate) {
        handover.problem = "WARNING: The arguments handed over by the updating client did not end within "
            + std::to_string(limit.count()) + " ms; starting without them.";
        return handover;
    }
    if (read == HandoverRead::Failed || !splitArguments(bytes, handed)) {
        handover.problem = "WARNING: The arguments handed over by the updating client could not be read; starting "
                           "without them.";
        return handover;
    }
    handover.arguments.resize(std::min<size_t>(handover.arguments.size(), 1));
    if (handover.arguments.empty())
        handover.arguments.push_back("");
    handover.arguments.insert(handover.arguments.end(), handed.begin(), handed.end());
    handover.handedOver = true;
    return handover;
}

bool reportClientStart(ClientHandover& handover, StartReport report, const std::string& reason)
{
    if (handover.startedPipe.get() < 0)
        return false;
    std::string word(1, wordFor(report));
    if (report == StartReport::CannotRunHere)
        word += cutToWholeCharacters(reason, kMaxReasonBytes);
    // The starting client may be gone; that must not end this one.
    bool told = transferWhole(word.size(), [&](size_t done) {
        return ::send(handover.startedPipe.get(), word.data() + done, word.size() - done, MSG_NOSIGNAL);
    });
    handover.startedPipe.reset();
    return told;
}

bool startClientWithHandover(const std::string& program, const std::vector<std::string>& commandLine,
                             const std::vector<std::string>& arguments, HandedOverClient& client,
                             std::string& error, const std::vector<std::string>& addedEnvironment)
{
    int argumentEnds[2];
    int startedEnds[2];
    if (::pipe2(argumentEnds, O_CLOEXEC) != 0) {
        error = std::string("Could not make a pipe: ") + std::strerror(errno);
        return false;
    }
    OwnedDescriptor argumentsRead(argumentEnds[0]), argumentsWrite(argumentEnds[1]);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, startedEnds) != 0) {
        error = std::string("Could not make a socket pair: ") + std::strerror(errno);
        return false;
    }
    OwnedDescriptor startedRead(startedEnds[0]), startedWrite(startedEnds[1]);

    // The whole list goes in before the child runs; a list the pipe can't
    // hold at once is refused rather than left half-written.
    std::string bytes;
    for (const std::string& argument : arguments) {
        if (argument.find('\0') != std::string::npos) {
            error = "An argument holds a zero byte.";
            return false;
        }
        bytes += argument;
        bytes += '\0';
    }
    ::fcntl(argumentsWrite.get(), F_SETFL, O_NONBLOCK);
    if (!transferWhole(bytes.size(), [&](size_t done) {
            return ::write(argumentsWrite.get(), bytes.data() + done, bytes.size() - done);
        })) {
        error = "The arguments could not be handed over.";
        return false;
    }
    argumentsWrite.reset();

    const std::string prefix = std::string(kHandoverVariable) + "=";
    std::vector<std::string> environment = addedEnvironment;
    environment.push_back(prefix + std::to_string(argumentsRead.get()) + "," + std::to_string(startedWrite.get()));
    auto replaced = [&](const char* entry) {
        for (const std::string& own : environment) {
            size_t nameEnd = own.find('=');
            if (nameEnd != std::string::npos && std::strncmp(entry, own.c_str(), nameEnd + 1) == 0)
                return true;
        }
        return false;
    };
    for (char** entry = environ; entry && *entry; ++entry)
        if (!replaced(*entry))
            environment.push_back(*entry);
    std::vector<std::string> command {program};
    command.insert(command.end(), commandLine.begin(), commandLine.end());
    std::vector<char*> argv = pointersTo(command);
    std::vector<char*> envp = pointersTo(environment);

    // A descriptor given to itself loses its close-on-exec flag in the child
    // only, so no other program started meanwhile gets these two.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, argumentsRead.get(), argumentsRead.get());
    posix_spawn_file_actions_adddup2(&actions, startedWrite.get(), startedWrite.get());
    StartedProgramAttributes attributes;
    pid_t pid = -1;
    int failure = ::posix_spawn(&pid, program.c_str(), &actions, attributes.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failure != 0) {
        error = "Could not start " + program + ": " + std::strerror(failure);
        return false;
    }
    client.pid = pid;
    client.startedPipe = std::move(startedRead);
    return true;
}

namespace {

// The rest of a CannotRunHere word: the reason, up to the writer's end, the
// cap, kReasonWait or a close request.
std::string readReason(int fd)
{
    std::string reason;
    char buffer[512];
    pollfd readable {fd, POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + kReasonWait;
    while (reason.size() < kMaxReasonBytes && !closeRequested() && std::chrono::steady_clock::now() < deadline) {
        int ready = ::poll(&readable, 1, kWakeMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        ssize_t n = ::recv(fd, buffer, std::min(sizeof(buffer), kMaxReasonBytes - reason.size()), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reason.append(buffer, static_cast<size_t>(n));
    }
    return reason;
}

// How a child that said nothing ended: a signal sent from outside says
// nothing of it; any exit, 0 too, and a signal of its own doing are a start
// that failed.
ClientStart endWithoutAWord(int status)
{
    if (WIFSIGNALED(status) && !isOwnFailureSignal(WTERMSIG(status)))
        return ClientStart::EndedEarly;
    return ClientStart::Failed;
}

ClientStart startFor(StartReport report)
{
    switch (report) {
    case StartReport::Running:
        return ClientStart::Started;
    case StartReport::Closed:
        return ClientStart::EndedEarly;
    case StartReport::CannotRunHere:
        return ClientStart::CannotRunHere;
    }
    return ClientStart::Started;
}

}

bool isOwnFailureSignal(int signal)
{
    return std::find(std::begin(kOwnFailureSignals), std::end(kOwnFailureSignals), signal)
        != std::end(kOwnFailureSignals);
}

ClientStart waitForClientStart(HandedOverClient& client, std::string* reason)
{
    pollfd watched {client.startedPipe.get(), POLLIN, 0};
    char word = 0;
    bool reported = false;
    bool ended = false;
    while (!reported && !ended) {
        if (closeRequested()) {
            reapInBackground(client.pid);
            return ClientStart::Abandoned;
        }
        int ready = ::poll(&watched, 1, kWakeMs);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        ssize_t n = ::recv(watched.fd, &word, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        reported = n == 1;
        ended = n <= 0;
    }
    if (reported) {
        StartReport report = reportFor(word);
        if (report == StartReport::CannotRunHere && reason)
            *reason = readReason(watched.fd);
        client.startedPipe.reset();
        reapInBackground(client.pid);
        return startFor(report);
    }
    client.startedPipe.reset();
    // The report channel closed without a word: the child has ended, or is
    // about to.
    for (;;) {
        int status = 0;
        pid_t done = ::waitpid(client.pid, &status, WNOHANG);
        if (done == client.pid)
            return endWithoutAWord(status);
        if (done < 0 && errno != EINTR)
            return ClientStart::Failed;
        if (closeRequested()) {
            reapInBackground(client.pid);
            return ClientStart::Abandoned;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kWakeMs));
    }
}

void leaveClientRunning(HandedOverClient& client)
{
    client.startedPipe.reset();
    if (client.pid > 0)
        reapInBackground(client.pid);
    client.pid = -1;
}
