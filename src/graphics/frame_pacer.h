#pragma once

// Frames at the display's pace when the buffer swap doesn't wait for it.
//
// With vertical sync the swap blocks until the display takes the frame, so
// frames already end a refresh apart and the pacer never waits more than a
// moment's jitter. Where the swap returns at once (virtual machines, remote
// desktops, some drivers, virtual X servers) the loop would otherwise draw as
// fast as the processor allows, even for a screen that never changes.
class FramePacer {
public:
    // `refreshRate` in frames a second; anything not usable counts as 60.
    explicit FramePacer(double refreshRate);

    double period() const { return period_; }

    // The seconds to wait after a frame that ended at `now` (seconds on a
    // steady clock) so that frames end at most once a period. A frame that
    // ends late keeps the schedule when it is less than a period behind, so
    // the average rate holds; further behind, the schedule starts over from
    // it rather than hurrying to catch up.
    double waitAfterFrame(double now);
    // waitAfterFrame on the steady clock, and the wait itself.
    void paceAfterSwap();

private:
    double period_;
    double lastFrameEnd_ = -1.0;
};

// The refresh rate of the primary display as the windowing library reports
// it; 0 when it reports none.
double displayRefreshRate();
