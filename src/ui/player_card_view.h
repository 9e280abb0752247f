#pragma once

// The open player card, on top of everything: banner, name, account line,
// status and the Mute, Report, friend and profile actions. Called last in
// the HUD each frame; the only place the card's web requests are polled.
void drawPlayerCard(float uiScale);
