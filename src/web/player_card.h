#pragma once

// The one player card; open while its player id is 0 or more.
struct PlayerCardState {
    int playerId = -1;
};

extern PlayerCardState playerCard;

void openPlayerCard(int playerId);
void closePlayerCard();
