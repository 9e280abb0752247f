#pragma once

#include "platform/tcp_socket.h"
#include "session/chat_line.h"
#include "session/player_card_state.h"
#include "session/protocol_records.h"
#include "web/sign_in.h"

#include <deque>
#include <future>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Character;
class PhysicsWorld;
class ScriptRuntime;
struct Part;

// The screen drawn each frame. InGame stays after a disconnect so the world
// remains behind the disconnected card.
enum class AppState {
    SignIn = 1,
    PasswordLogin = 2,
    PlayMenu = 3,
    InGame = 5,
};

struct PlayerStat {
    std::string key;
    std::string value;
};

struct TeamInfo {
    std::string name;
    glm::vec3 color {0.0f, 0.0f, 0.0f}; // each component in [0, 1]
};

// One connection to a game server: cleared when it closes.
struct ConnectionState {
    OwnedSocket gameSocket; // closed with the connection (closeGameConnection)
    bool connected = false;
    std::vector<char> receiveBuffer;
    int localPlayerId = -1; // -1 = no WELCOME yet
    std::vector<PlayerListEntry> playerList;
    // Game clock when the connection was made, and whether the local
    // character has appeared on it since: joining has a time limit.
    double connectedAt = 0.0;
    bool joined = false;
};

// What belongs to one game only: a new world and a lost connection both
// clear it (clearPerGameState).
struct GameState {
    // The client's one runtime; empty while there is none (before the first
    // full world state, after a disconnect). Declared first, so a fresh
    // GameState releases the runtime before it clears the values beside it.
    std::unique_ptr<ScriptRuntime> scriptRuntime;
    std::map<int, std::vector<PlayerStat>> playerStats;
    std::map<int, TeamInfo> teamsByPlayer;
    std::vector<ToolSlot> toolSlots;
    std::map<int, HeldToolState> heldTools;
};

// A token the browser brought back, while the website is asked about it on a
// thread of its own: the frame loop goes on meanwhile and a later frame
// finishes the sign-in.
struct BrowserTokenCheck {
    std::string token;
    std::string name; // the browser's user name, the fallback name
    std::future<TokenAnswers> answers; // valid while the website is asked
};

// A website's text shown on a line of its own (the menu screens' error
// line, the player card's status) is kept to this many bytes where it
// arrives: what the screens do with it each frame then never grows with
// what the website sent.
constexpr size_t kWebsiteLineBytes = 255;

// The session's process-wide values, main thread only.
struct SessionState {
    AppState appState = AppState::SignIn;
    ConnectionState connection;
    GameState game;
    int receiveCounter = 0;

    // Dropped when their player leaves, when an update of theirs throws,
    // and all at once by dropCharacters before a new world.
    std::unique_ptr<Character> localCharacter;
    std::map<int, std::unique_ptr<Character>> remoteCharacters;

    std::map<int, std::string> playerNames;
    std::set<int> mutedPlayers;
    std::string disconnectMessage;
    // Set when a game connection ends; the interface closes the game's menus
    // on its next frame and clears it.
    bool gameEnded = false;

    // The password screen's fields, edited in place by the interface.
    char loginUsername[32] = {};
    char loginPassword[64] = {};
    // A submitted password sign-in: the frame loop runs it between frames,
    // and until it has finished the password screen shows it is busy and
    // takes no input.
    bool passwordSignInBusy = false;
    // Start-up's token check waits for the website before the frame loop
    // runs; its waiting frames show the screen busy.
    bool startUpTokenCheckBusy = false;
    // Destroying the future of a running check would wait for it: a close
    // request ends it first.
    BrowserTokenCheck browserTokenCheck;

    // The error line of the sign-in, password and play screens: English text,
    // translated when drawn (showErrorLine).
    bool errorShown = false;
    char errorText[kWebsiteLineBytes + 1] = {};

    float frameDeltaTime = 0.0f;
    float lastFrameTime = 0.0f;

    // Right-button drag turns the camera. The cursor callback accumulates raw
    // movement; the frame loop smooths it and hands it to the camera.
    bool mouseLookActive = false;
    // Whether a menu over the game needs a free pointer, as the frame loop
    // last said: pointer moves arrive between frames.
    bool pointerWantedByMenu = false;
    glm::vec2 lastCursorPos {640.0f, 360.0f};
    glm::vec2 rawLookDelta {0.0f, 0.0f};
    glm::vec2 smoothedLookDelta {0.0f, 0.0f};

    // Oldest first; the newest kChatLogLines lines are kept.
    std::deque<ChatLine> chatLog;
    // How many lines have left the front of the log, ever: a reader
    // scrolled up keeps its place by them.
    size_t chatLinesDropped = 0;
    // The chat window's input line, zero-terminated.
    char chatInputBuffer[kChatInputBytes] = {};

    PlayerCardState playerCard;
    // Superseded requests: destroying the future of a running task would
    // wait for it, so they are kept here until a poll finds them finished.
    std::vector<std::future<std::string>> parkedWebRequests;

    // The kinds of message with non-finite numbers already logged; each is
    // logged once.
    std::set<int> nonFiniteWarned;
};

extern SessionState sessionState;

// Whether a message can go to the server now.
bool gameConnectionUp();

// The full-screen card a game shows instead of its view and HUD: the
// disconnected card after a lost connection, else the loading card until the
// local character is there. A card needs a free pointer.
enum class GameCard {
    None,
    Loading,
    Disconnected,
};
GameCard gameCardShown();

// Drops what belongs to one game only (sessionState.game) and stops every
// sound. A new world and a lost connection both start from here.
void clearPerGameState();
// Deletes the local and remote characters before the physics world they
// live in is reset.
void dropCharacters();
