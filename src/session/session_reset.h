#pragma once

// Everything back at its start values: the connection closed, the game
// cleared, the characters deleted, the player card closed.
void resetSessionState();
