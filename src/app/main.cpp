// The client process: start-up, the frame loop and shutdown.

#include "app/frame_loop.h"
#include "audio/sound_manager.h"
#include "graphics/renderer.h"
#include "graphics/shadow_map.h"
#include "graphics/skybox.h"
#include "graphics/textures.h"
#include "graphics/window.h"
#include "localisation/localisation.h"
#include "localisation/localisation_state.h"
#include "platform/client_handover.h"
#include "platform/close_request.h"
#include "platform/desktop_integration.h"
#include "platform/log_lines.h"
#include "platform/private_files.h"
#include "platform/single_instance.h"
#include "platform/write_signals.h"
#include "session/game_connection.h"
#include "session/launch_link_steps.h"
#include "session/mouse_look.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "ui/interface_setup.h"
#include "ui/menu_screens.h"
#include "web/avatar_download.h"
#include "web/browser_open.h"
#include "web/browser_sign_in.h"
#include "web/client_update.h"
#include "web/update_recovery.h"
#include "web/command_line.h"
#include "web/http_client.h"
#include "web/runtime_environment.h"
#include "web/saved_token.h"
#include "web/web_state.h"
#include "world/avatar.h"
#include "world/physics_world.h"
#include "world/world_state.h"

#include <GLFW/glfw3.h>
#include <epoxy/gl.h>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

// In the runtime folder.
constexpr const char* kLogFile = "client_log.txt";
constexpr const char* kErrorLogFile = "client_error_log.txt";
// Logs that starts which ended early have grown to this start afresh.
constexpr size_t kKeptLogBytes = 1024 * 1024;

bool shadersPresent()
{
    std::ifstream vertex("shaders/vertex.glsl");
    return vertex.is_open();
}

// main's fatal handler: the box's caption (and `shown`) speak the player's
// language; the line on standard error, which also reaches the terminal the
// client was started from, stays in English like the rest of the logs.
void showFatalError(const std::string& reason, const std::string& shown)
{
    logFatalLine("ERROR: ZORV stopped because of an error: ", reason);
    showErrorBox(translate("ZORV stopped because of an error"), shown);
}

// Everything from "Starting Client..." to the end runs here, inside main's
// fatal handler. The locals are destroyed, in reverse order, before the
// handler shows its box.
int runClient(int argc, char** argv, ClientHandover& handover, UpdateRecovery& recovery)
{
    logLine("Starting Client...");
    if (!shadersPresent()) {
        logLine("CRITICAL ERROR: shaders/vertex.glsl not found in current directory!");
        logLine("Please ensure the 'shaders' folder is next to the executable.");
        const char* reason = "The 'shaders' folder is missing. Reinstall ZORV from the website.";
        logFatalLine("ERROR: ", reason);
        showErrorBox("ZORV", reason);
        return -1;
    }

    // A launch link's ticket is good once: it is traded for a token before
    // anything slower, such as the window. A refused link's message waits on
    // the error line for the first screen.
    if (parseCommandLine(argc, argv))
        sessionState.appState = AppState::PlayMenu;
    if (!webState.launchLink.empty()) {
        std::string error;
        if (!useLaunchLink(webState.launchLink, error))
            showErrorLine(error);
    }
    // A close request that came in while starting ends the start before the
    // window; from the window on, the frame loop's first frame ends it.
    if (closeRequested())
        return 0;

    Window window(1280, 720, "ZORV Client");
    logLine("Window Created.");
    glfwSetCursorPosCallback(window.handle, onCursorPos);

    float uiScale = startInterface(window.handle);

    Renderer renderer;
    renderer.init();
    logLine("Renderer Initialized.");

    if (!initAudio())
        logLine("Audio unavailable; continuing without sound.");

    Skybox skybox;
    skybox.init();
    logLine("Skybox Initialized.");

    PlayedWorld& world = worldState.world;
    world.physics.init();
    logLine("PhysicsWorld Initialized.");

    ShadowMap shadowMap;
    shadowMap.init();
    logLine("ShadowMap Initialized.");

    logLine("Network Initialized.");

    // The website may take its time over the token: the window draws the
    // screen busy from the first moment of the wait, and its close button
    // ends the wait like SIGTERM.
    setRequestWaitHook(drawWaitingFrame);
    std::string savedToken = loadSavedToken(runtimeFile(kSavedTokenFile));
    bool tokenGiven = webState.authToken[0] != '\0';
    loadAvatar(worldState.ownAvatar, runtimeFile(kAvatarFile));
    checkTokenAtStartup(tokenGiven, savedToken);
    if (webState.authToken[0] == '\0' && webState.launchLink.empty() && !closeRequested()) {
        std::string signInUrl, error;
        if (startBrowserSignIn(signInUrl, error))
            openUrlInBrowser(signInUrl);
    }

    loadFaceTextures();
    worldState.avatarItemCatalogue = loadAvatarItems("assets/avatar-items.txt");

    if (webState.autoConnect && !closeRequested()) {
        std::string error;
        if (!connectToGameServer(error))
            showErrorLine(error);
    }
    setRequestWaitHook(nullptr);

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);

    logLine("Starting Main Loop...");
    // An update keeps the install before this release until a client of the
    // release gets here; the updating client that started this one, if it
    // still waits, does so until it hears this.
    confirmReleaseStarted(recovery);
    markSingleInstanceRunning();
    reportClientStart(handover, StartReport::Running);
    FrameObjects objects {window, renderer, skybox, shadowMap, world.physics, world.parts, uiScale};
    runFrameLoop(objects);
    return 0;
}

// This start ends cleanly before its frame loop (a close request, or a
// client started in its place): no failure of the release it tries, and an
// updating client that waits to hear how it went hears it was closed. After
// the frame loop both were done already.
void endStartClosed(UpdateRecovery& recovery, ClientHandover& handover)
{
    leaveReleaseTrial(recovery);
    reportClientStart(handover, StartReport::Closed);
}

// This start can't open its window. Whether that is its release's failure
// is for the updating client that started it to judge, if one waits to hear:
// it runs here, and makes the same window itself. A release on trial that
// nobody judges has failed its trial where a display answers, as for any
// failure before its frame loop (its own window code may be what fails;
// the next start goes back from it); only without a display is it surely no
// failure of the release. Either way this start says why, once.
void endStartWithoutAWindow(const std::string& reason, UpdateRecovery& recovery, ClientHandover& handover)
{
    std::string noDisplay;
    bool judgedByUpdater = handover.startedPipe.get() >= 0;
    if (!judgedByUpdater && recovery.trial.part == TrialPart::Ours && displayCanBeOpened(noDisplay)) {
        logLine("Update: ZORV ", recovery.trial.version,
                " could not open its window where a display answers; its trial has failed.");
        showFatalError(reason, reason);
        return;
    }
    leaveReleaseTrial(recovery);
    if (!reportClientStart(handover, StartReport::CannotRunHere, reason))
        showFatalError(reason, reason);
}

// An installed client runs once per install.
void keepOneClientPerInstall()
{
    if (webState.installed)
        enforceSingleInstance(oneClientLockFile());
}

// A log that may be appended to: missing, or one of this user's no larger
// than kKeptLogBytes.
bool logSmallEnoughToKeep(const char* name)
{
    FileInFolder log = runtimeFile(name);
    struct stat info {};
    if (!log.empty() && ::fstatat(log.folder, log.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT)
        return true;
    return openOwnRegularFile(log, O_RDONLY, kKeptLogBytes).valid();
}

// The logs are rewritten at every start, but what a client that ended
// before its main loop wrote (going back from a failed release, why it
// failed) is kept for the one after it, whether that one closed it while it
// started or came after it ended: it appends to the logs, as a client the
// updater started does. Logs grown past kKeptLogBytes, either of them, start
// afresh.
LogStart logStartFor(int argc, char** argv)
{
    if (!startedByUpdater(argc, argv) && !previousClientWasStarting())
        return LogStart::Rewrite;
    bool kept = logSmallEnoughToKeep(kLogFile) && logSmallEnoughToKeep(kErrorLogFile);
    return kept ? LogStart::Append : LogStart::Rewrite;
}

// Standard output and error go into the two log files of the runtime folder
// chosen, after what start-up held back, and the log says what the steps
// before it could not. A log that can't be opened leaves its stream as it
// was.
void openLogs(int argc, char** argv, const ClientHandover& handover, bool tokenOnCommandLine,
              const std::string& runtimeFolderRefused)
{
    std::string logError;
    LogStart logStart = logStartFor(argc, argv);
    if (!redirectLogs(runtimeFile(kLogFile), runtimeFile(kErrorLogFile), logError, logStart))
        logErrorLine("WARNING: ", logError);
    if (!runtimeFolderRefused.empty())
        logLine(runtimeFolderRefused);
    if (!handover.problem.empty())
        logLine(handover.problem);
    if (tokenOnCommandLine)
        logLine(kTokenOnCommandLineWarning);
}

}

int main(int commandLineCount, char** commandLine)
{
    // No write of the client's own lines ends or stops it, whatever its
    // streams are: a pipe nobody reads, a terminal that holds background
    // writes.
    holdWriteSignals();
    keepStandardStreamsOpen();
    // Ctrl+C, Ctrl+\, a closed terminal and SIGTERM close the client from
    // here on, however early they come.
    installCloseRequestHandler();
    holdEarlyLogLines();
    // Before anything else the secrets leave the command line, which other
    // users can read, whatever else brings the arguments; from here on argv
    // is the process's own copy.
    ProcessArguments arguments(commandLineCount, commandLine);
    // A client started by an update gets its arguments over a pipe, not on
    // the command line.
    ClientHandover handover = takeClientHandover(arguments.count(), arguments.values());
    if (handover.handedOver)
        arguments.replaceWith(handover.arguments);
    takeTokenFromEnvironment(webState.environmentToken);
    int argc = arguments.count();
    char** argv = arguments.values();

    // Start-up's steps, in this order.
    UpdateRecovery recovery = putRightUpdatesAtStartup();
    prepareRuntimeEnvironment();
    std::string runtimeFolderRefused = chooseRuntimeFolder();
    keepOneClientPerInstall();
    openLogs(argc, argv, handover, arguments.tokenOnCommandLine(), runtimeFolderRefused);
    if (settleReleaseAtStartup(recovery, argc, argv))
        return 0;
    // Read once the log can say why a planted file was refused.
    localisationState.englishUi = readLanguageFile(runtimeFile(kLanguageFile));

    // A close request during the update ends the start here too. So does a
    // place where the new release's client could not open its window and
    // this one can't either: this start says why, as it would have itself.
    std::string cannotRunHere;
    if (startClientUpdate(recovery, argc, argv, cannotRunHere) || closeRequested()) {
        if (!cannotRunHere.empty()) {
            leaveReleaseTrial(recovery);
            showFatalError(cannotRunHere, cannotRunHere);
            return -1;
        }
        endStartClosed(recovery, handover);
        return 0;
    }

    int exitCode = -1;
    try {
        exitCode = runClient(argc, argv, handover, recovery);
    } catch (const WindowUnavailable& error) {
        logLine("CRITICAL ERROR: ", error.what());
        endStartWithoutAWindow(error.what(), recovery, handover);
    } catch (const std::exception& error) {
        logLine("CRITICAL ERROR: ", error.what());
        showFatalError(error.what(), error.what());
    } catch (...) {
        logLine("CRITICAL ERROR: Unknown.");
        showFatalError("Unknown error.", translate("Unknown error."));
    }
    if (exitCode == 0)
        endStartClosed(recovery, handover);
    // Player-card requests may still be waiting on the website; they give up
    // on a close request, so they never hold the process at its end.
    requestClose();
    return exitCode;
}
