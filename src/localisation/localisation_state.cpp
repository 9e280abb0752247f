/*
 * Holds the single language state; reset restores the Vietnamese default.
 */
#include "localisation/localisation_state.h"

LocalisationState localisationState;

void resetLocalisationState() { localisationState = LocalisationState {}; }
