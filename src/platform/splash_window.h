#pragma once

#include <chrono>
#include <memory>
#include <string>

// The small window shown while an update downloads, before the game window
// exists: a badge, a title, a subtitle and a progress bar that creeps towards
// `target`. It has no frame and sits centred on the primary screen. Every
// frame is drawn off-screen and copied to the window in one piece, so it
// never flickers. Without a display no window opens and the calls do nothing.
class SplashWindow {
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 250;

    SplashWindow(const std::string& title, const std::string& subtitle);
    ~SplashWindow();
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    bool isOpen() const;
    // Handles every window event that is waiting, then runs one animation
    // tick when a tick period or more has passed since the last (missed
    // ticks are merged, not caught up).
    void processPendingMessages();
    // One step of the bar: `progress` walks towards `target`, `shown` eases
    // after `progress`; the window is redrawn.
    void tick();
    void paint();
    // The player closed the window.
    bool closeAsked() const { return closeAsked_; }
    // The X11 window id; 0 when no window is open.
    unsigned long windowId() const;

    std::string title;
    std::string subtitle;
    float progress = 0.05f;
    float target = 0.05f;
    float shown = 0.0f;

private:
    struct Native;
    std::unique_ptr<Native> native_;
    bool closeAsked_ = false;
    std::chrono::steady_clock::time_point lastTick_;
};
