/*
 * Opens or closes the one player card by resetting its whole state.
 */
#include "web/player_card.h"

PlayerCardState playerCard;

void openPlayerCard(int playerId)
{
    playerCard = PlayerCardState {};
    playerCard.playerId = playerId;
}

void closePlayerCard()
{
    playerCard = PlayerCardState {};
}
