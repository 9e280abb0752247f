#pragma once

// The two full-screen faces of a game without a playable world: the spinner
// while the world is on its way (Escape leaves), and the card after a lost
// connection with "Quit" and "Reconnect". That card grows with its reason,
// up to the window's height, so the whole reason reads above the buttons; a
// reason longer than that scrolls in a region of its own. A window smaller
// than the card narrows and shortens it.
void drawLoadingCard(float uiScale);
void drawDisconnectedCard(float uiScale);
