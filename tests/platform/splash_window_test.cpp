/*
 * Tests the splash window by reading its pixels back from the X server: the badge, the progress
 * bar and the title must land at fixed places, and a window manager's close request must be
 * noticed. It also checks that DejaVu Sans has a glyph for each character of the Vietnamese texts,
 * and that the bar's animation approaches its target without passing it. The SplashPixels fixture
 * opens the display, or skips the test without one. capture waits until the window is viewable,
 * repaints it and grabs an image, which at() decodes into 8-bit channels. The animation test
 * clears DISPLAY so no window opens and only the tick arithmetic runs.
 */
#include "platform/splash_window.h"

#include "support/child_process.h"

#include <cairo.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
// After gtest: Xlib defines None, which gtest uses as a name.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace std::chrono_literals;

namespace {

// Defaulted == lets EXPECT_EQ compare colours, and operator<< prints both sides when a comparison
// fails.
struct Rgb {
    int red, green, blue;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// Compared exactly, so each sampled point has to lie inside a solid area rather than on an
// antialiased edge.
constexpr Rgb kBackground {11, 13, 19};
constexpr Rgb kAccent {255, 70, 85};
constexpr Rgb kTrack {30, 33, 42};

// Shifts the mask down to its lowest set bit, extracts the field and scales it to 0..255. For a
// 5-bit mask 0xF800, shift is 11 and mask becomes 0x1F, so a field of 31 gives 31*255/31 = 255.
// For 8-bit masks the value is unchanged.
int channel(unsigned long pixel, unsigned long mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<int>(((pixel >> shift) & mask) * 255 / mask);
}

// The splash on the test display, read back from the X server.
class SplashPixels : public ::testing::Test {
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            GTEST_SKIP() << "no display";
    }
    void TearDown() override
    {
        if (image)
            XDestroyImage(image);
        if (display)
            XCloseDisplay(display);
    }

    // Waits until the window is on screen, draws it once more and reads it.
    void capture(SplashWindow& splash)
    {
        Window window = splash.windowId();
        ASSERT_NE(window, 0u);
        // Polls for up to 5 s, because reading the window before it is viewable would fail.
        ASSERT_TRUE(eventually([&] {
            XWindowAttributes attributes {};
            XGetWindowAttributes(display, window, &attributes);
            return attributes.map_state == IsViewable;
        }, 5s));
        // Repainting after the window is viewable makes sure the image holds drawn contents; XSync
        // waits until the server has handled the drawing.
        splash.paint();
        XSync(display, False);
        image = XGetImage(display, window, 0, 0, SplashWindow::kWidth, SplashWindow::kHeight, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
    }
    Rgb at(int x, int y) const
    {
        unsigned long pixel = XGetPixel(image, x, y);
        return {channel(pixel, image->red_mask), channel(pixel, image->green_mask), channel(pixel, image->blue_mask)};
    }

    Display* display = nullptr;
    XImage* image = nullptr;
};

TEST_F(SplashPixels, BadgeAndHalfFilledBarAtTheirPlaces)
{
    SplashWindow splash("Updating ZORV...", "Downloading the latest version.");
    ASSERT_TRUE(splash.isOpen());
    // Setting progress, target and shown alike puts the bar at half at once, with no animation in
    // between.
    splash.progress = splash.target = splash.shown = 0.5f;
    capture(splash);

    // Centred on the 1280 x 720 test screen.
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(display, splash.windowId(), DefaultRootWindow(display), 0, 0, &x, &y, &child);
    int screenWidth = DisplayWidth(display, DefaultScreen(display));
    int screenHeight = DisplayHeight(display, DefaultScreen(display));
    // The window is 460 by 250, so on 1280 by 720 it should sit at (410, 235).
    EXPECT_EQ(x, (screenWidth - 460) / 2);
    EXPECT_EQ(y, (screenHeight - 250) / 2);

    // The badge spans x 202 to 258 (its middle row; the corners are round).
    EXPECT_EQ(at(201, 58), kBackground);
    EXPECT_EQ(at(202, 58), kAccent);
    EXPECT_EQ(at(257, 58), kAccent);
    EXPECT_EQ(at(258, 58), kBackground);
    EXPECT_EQ(at(230, 29), kBackground);
    EXPECT_EQ(at(210, 31), kAccent);
    EXPECT_EQ(at(202, 31), kBackground); // a round corner
    EXPECT_EQ(at(230, 86), kBackground);

    // Half of the 364-pixel track, from x 48 to 230.
    EXPECT_EQ(at(47, 195), kBackground);
    EXPECT_EQ(at(48, 195), kAccent);
    EXPECT_EQ(at(229, 195), kAccent);
    EXPECT_EQ(at(230, 195), kTrack);
    EXPECT_EQ(at(411, 195), kTrack);
    EXPECT_EQ(at(412, 195), kBackground);
    // Rows 191 and 198 lie just above and below the bar.
    EXPECT_EQ(at(100, 191), kBackground);
    EXPECT_EQ(at(100, 198), kBackground);

    // The title's letters are drawn in its light colour in the title band.
    int lightPixels = 0;
    // Only light text passes red > 200 and blue > 200: the accent's blue is 85, and the background
    // and track are dark.
    for (int py = 104; py < 136; ++py)
        for (int px = 0; px < 460; ++px)
            lightPixels += at(px, py).red > 200 && at(px, py).blue > 200;
    EXPECT_GT(lightPixels, 100);
}

TEST_F(SplashPixels, EmptyBarBeforeTheFirstTickAndClosingIsNoticed)
{
    SplashWindow splash("Đang cập nhật ZORV...", "Đang tải bản mới nhất.");
    capture(splash);
    EXPECT_EQ(at(48, 195), kTrack); // shown starts at 0

    // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, as a window manager sends when the
    // user closes a window; format 32 puts the atom in data.l.
    XEvent close {};
    close.xclient.type = ClientMessage;
    close.xclient.window = splash.windowId();
    close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    XSendEvent(display, splash.windowId(), False, NoEventMask, &close);
    XFlush(display);
    // Events are only handled when processPendingMessages is called, so it is pumped until
    // closeAsked turns true.
    EXPECT_TRUE(eventually([&] {
        splash.processPendingMessages();
        return splash.closeAsked();
    }, 5s));
}

TEST(SplashText, DejaVuSansHasEveryVietnameseLetter)
{
    // The 8 by 8 surface only gives a context to take the scaled font from; nothing is drawn on
    // it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 8);
    cairo_t* cr = cairo_create(surface);
    for (bool bold : {false, true}) {
        cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                               bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 22);
        for (const std::string text : {"Đang cập nhật ZORV...", "Đang tải bản mới nhất."}) {
            cairo_glyph_t* glyphs = nullptr;
            int count = 0;
            ASSERT_EQ(cairo_scaled_font_text_to_glyphs(cairo_get_scaled_font(cr), 0, 0, text.c_str(),
                                                       static_cast<int>(text.size()), &glyphs, &count, nullptr,
                                                       nullptr, nullptr),
                      CAIRO_STATUS_SUCCESS);
            for (int i = 0; i < count; ++i)
                EXPECT_NE(glyphs[i].index, 0u) << text << " glyph " << i; // 0 is the missing-glyph box
            cairo_glyph_free(glyphs);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

TEST(SplashWindow, BarCreepsToItsTargetAndNeverPastIt)
{
    // Without a display the window stays closed and the animation still runs.
    const char* saved = std::getenv("DISPLAY");
    std::string display = saved ? saved : "";
    ::unsetenv("DISPLAY");
    SplashWindow splash("Updating ZORV...", "Downloading the latest version.");
    if (saved)
        ::setenv("DISPLAY", display.c_str(), 1);
    EXPECT_FALSE(splash.isOpen());
    EXPECT_EQ(splash.windowId(), 0u);
    splash.processPendingMessages();
    EXPECT_FALSE(splash.closeAsked());

    splash.target = 0.9f;
    splash.tick();
    EXPECT_FLOAT_EQ(splash.progress, 0.0515f);
    // From 0, shown moves 12% of the way to progress in one tick: 0.0515 * 0.12 = 0.00618.
    EXPECT_FLOAT_EQ(splash.shown, 0.0515f * 0.12f);
    float lastShown = splash.shown;
    for (int i = 0; i < 1000; ++i) {
        splash.tick();
        // shown must never go back on any tick.
        EXPECT_GE(splash.shown, lastShown);
        lastShown = splash.shown;
    }
    // After 1000 ticks progress has reached the target exactly, and shown lies between 0.85 and
    // 0.9.
    EXPECT_FLOAT_EQ(splash.progress, 0.9f);
    EXPECT_LE(splash.shown, 0.9f);
    EXPECT_GT(splash.shown, 0.85f);
}

}
