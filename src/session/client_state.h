#pragma once

#include "platform/tcp_socket.h"
#include "session/protocol_records.h"

#include <deque>
#include <glm/vec3.hpp>
#include <map>
#include <set>
#include <string>
#include <vector>

class Character;
class PhysicsWorld;
struct Part;

// The screen drawn each frame. No other value is ever stored; InGame stays
// after a disconnect so the world remains behind the disconnected card.
enum AppState : int {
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

// Process-wide session state, main thread only.
extern int appState;
extern int localPlayerId; // -1 = no WELCOME yet
extern SocketHandle gameSocket;
extern bool connected;
extern std::vector<char> receiveBuffer;
extern int receiveCounter;

extern Character* localCharacter;
extern std::map<int, Character*> remoteCharacters;

extern std::vector<PlayerListEntry> playerList;
extern std::map<int, std::string> playerNames;
extern std::map<int, std::vector<PlayerStat>> playerStats;
extern std::map<int, TeamInfo> teamsByPlayer;
extern std::set<int> mutedPlayers;
extern std::vector<ToolSlot> toolSlots;
extern std::map<int, HeldToolState> heldTools;
extern std::string disconnectMessage;

extern std::deque<Part>* activeParts;
extern PhysicsWorld* activePhysicsWorld;

extern float frameDeltaTime;
extern float lastFrameTime;
