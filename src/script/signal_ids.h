#pragma once

// The events scripts connect to. A signal is keyed by (signal id, object id);
// the object id is what the event belongs to (0 for service events).
enum SignalId : int {
    Touched = 0,
    TouchEnded = 1,
    PlayerAdded = 2,
    PlayerRemoving = 3,
    Died = 4,
    Changed = 5,
    OnServerEvent = 6,
    OnClientEvent = 7,
    MouseClick = 8,
    MouseButton1Click = 9,
    Heartbeat = 10, // also serves Stepped
    RenderStepped = 11,
    InputBegan = 12,
    InputEnded = 13,
    Completed = 14,
    Activated = 15,
    Equipped = 16,
    Unequipped = 17,
    FocusLost = 18,
};
