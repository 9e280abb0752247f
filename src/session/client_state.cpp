/*
 * Defines the process-wide session globals declared in the header with their starting values: the
 * sign-in screen, no player id (-1), no socket, not connected, no local character and no active
 * world.
 */
#include "session/client_state.h"

int appState = SignIn;
int localPlayerId = -1;
SocketHandle gameSocket = kInvalidSocket;
bool connected = false;
std::vector<char> receiveBuffer;
int receiveCounter = 0;

Character* localCharacter = nullptr;
std::map<int, Character*> remoteCharacters;

std::vector<PlayerListEntry> playerList;
std::map<int, std::string> playerNames;
std::map<int, std::vector<PlayerStat>> playerStats;
std::map<int, TeamInfo> teamsByPlayer;
std::set<int> mutedPlayers;
std::vector<ToolSlot> toolSlots;
std::map<int, HeldToolState> heldTools;
std::string disconnectMessage;

std::deque<Part>* activeParts = nullptr;
PhysicsWorld* activePhysicsWorld = nullptr;

float frameDeltaTime = 0.0f;
float lastFrameTime = 0.0f;
