#pragma once

// The two full-screen faces of a game without a playable world: the spinner
// while the world is on its way (Escape leaves), and the card after a lost
// connection with "Quit" and "Reconnect".
void drawLoadingCard(float uiScale);
void drawDisconnectedCard(float uiScale);
