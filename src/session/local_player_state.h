#pragma once

// Sends this frame's PLAYER_STATE when connected with a local character and
// a player id; a failed send is a lost connection.
void sendLocalPlayerState();
