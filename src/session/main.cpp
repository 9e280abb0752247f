// The client process: start-up, the frame loop and shutdown.

#include "platform/close_request.h"
#include "platform/log_lines.h"
#include "platform/log_redirect.h"
#include "platform/message_box.h"
#include "platform/process_paths.h"
#include "platform/single_instance.h"
#include "session/client_state.h"
#include "session/fatal_error.h"
#include "ui/localisation.h"
#include "web/command_line.h"
#include "web/runtime_environment.h"
#include "web/session_values.h"
#include "world/part.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <fstream>
#include <string>
#include <thread>

namespace {

constexpr const char* kLogPath = "runtime/client/client_log.txt";
constexpr const char* kErrorLogPath = "runtime/client/client_error_log.txt";

bool shadersPresent()
{
    std::ifstream vertex("shaders/vertex.glsl");
    return vertex.is_open();
}

// Everything from "Starting Client..." to the end runs here, inside main's
// fatal handler. Locals are destroyed before the handler shows its box.
int runClient(int argc, char** argv)
{
    logLine("Starting Client...");
    if (!shadersPresent()) {
        logLine("CRITICAL ERROR: shaders/vertex.glsl not found in current directory!");
        logLine("Please ensure the 'shaders' folder is next to the executable.");
        showErrorBox("ZORV", "The 'shaders' folder is missing. Reinstall ZORV from the website.");
        return -1;
    }

    std::deque<Part> worldParts;
    activeParts = &worldParts;

    logLine("Network Initialized.");

    parseCommandLine(argc, argv);

    logLine("Starting Main Loop...");
    while (!closeRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    return 0;
}

}

int main(int argc, char** argv)
{
    installCloseRequestHandler();
    prepareRuntimeEnvironment();
    englishUi = readLanguageFile("runtime/client/language.txt");

    if (installed)
        enforceSingleInstance(singleInstanceLockPath());

    // The log files need their folder even when the client runs outside an
    // install folder; a log that can't be opened leaves its stream as it was.
    makeDirectory("runtime");
    makeDirectory("runtime/client");
    std::string logError;
    if (!redirectLogs(kLogPath, kErrorLogPath, logError))
        logErrorLine("WARNING: ", logError);

    try {
        return runClient(argc, argv);
    } catch (const std::exception& error) {
        logLine("CRITICAL ERROR: ", error.what());
        showFatalError(error.what());
    } catch (...) {
        logLine("CRITICAL ERROR: Unknown.");
        showFatalError(translate("Unknown error.").c_str());
    }
    return -1;
}
