#pragma once

// The language choice, read by every text the client shows; main thread only.
struct LocalisationState {
    // The client speaks Vietnamese unless English was chosen.
    bool englishUi = false;
};

extern LocalisationState localisationState;

void resetLocalisationState();
