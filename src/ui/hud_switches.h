#pragma once

// The HUD's visibility switches, flipped by Enter and Tab and by the settings.
extern bool chatVisible;
extern bool playerListVisible;
