#pragma once

#include "script/script_log.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

// The script layer's process-wide values: what outlives a single runtime.
struct ScriptState {
    // Bytes held by the script heaps of each side. A runtime zeroes its
    // side's counter when it is built, so a side must destroy its old
    // runtime first.
    uint64_t clientScriptHeapBytes = 0;
    uint64_t serverScriptHeapBytes = 0;
    // The part of each heap counter that is host memory kept for scripts:
    // tweens, connections, threads, objects and data store names. Charging
    // it there makes the cap bound what a script can make the client hold,
    // not only its Luau values.
    uint64_t clientScriptHostBytes = 0;
    uint64_t serverScriptHostBytes = 0;
    // The time each side's scripts took in the host's own work since that
    // side's last step (RuntimeCore::hostFireSeconds). Kept here, not by the
    // runtime: a new world makes a new runtime, and must not bring the
    // server a new frame's time within the same frame.
    double clientHostWorkSeconds = 0.0;
    double serverHostWorkSeconds = 0.0;
    // Set when a heap request was refused. Luau paces its collector by
    // growth, so a heap stuck at the cap would never be collected: the
    // runtime runs a full collection at its next safe point instead.
    bool scriptHeapRefused = false;
    // The newest script output entries, oldest first, for the debug overlay.
    // Kept for the whole process; an entry may span lines (an error and its
    // traceback).
    std::deque<std::string> scriptOutputLines;
    // What the client's scripts have written to the log in this run, and
    // what was left out. It outlives every runtime: the rate and the total
    // hold across the new worlds and reconnects a server may bring about.
    ScriptLogBudget scriptLog;
    // Game time at which the last script error reached the chat; kept across
    // runtimes so a new world doesn't reopen the throttle.
    double lastErrorPopupTime = -1000.0;
    // The newest script source compiled and its bytecode. A server sends its
    // client scripts again on every join, and the same source compiles to
    // the same bytecode, so sending it again costs no compiler pass.
    std::string lastCompiledSource;
    std::string lastBytecode;
};

extern ScriptState scriptState;

// Back to the values a fresh process starts with. Only while no runtime is
// alive: a live runtime's frees would take its heap counter below zero.
void resetScriptState();

// scriptOutputLines keeps this many entries, each cut to this many bytes.
constexpr size_t kScriptOutputEntries = 60;
constexpr size_t kScriptOutputEntryBytes = 300;

// The client runtime's output sink: its first 300 bytes to
// scriptState.scriptOutputLines, always; the whole line to standard output
// (the log) while scriptState.scriptLog lets it through. restBytes are the
// bytes of the line the runtime did not build (ScriptLogBudget::offer).
void appendScriptOutput(const std::string& line, uint64_t restBytes = 0);
// The client's end: the log is told what was left out and not yet told.
void finishScriptLog();
