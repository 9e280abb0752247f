#pragma once

// Where a fire stands: the handlers of the signal's list after previousId,
// up to lastId (the last one connected when the fire began; 0 until then),
// are still to start. A fire whose handlers a step's time cut short goes on
// from here later.
struct FireWalk {
    int signalId = 0;
    int objectId = 0;
    int previousId = 0;
    int lastId = 0;
};
