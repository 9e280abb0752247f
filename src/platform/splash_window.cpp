/*
 * Shows a fixed-size, frameless splash centred on the primary monitor, with a badge, a title, a
 * subtitle and a progress bar, drawn with cairo over Xlib. The constructor opens the display and
 * builds every X resource; when no display opens, native_ stays empty and every other call does
 * nothing. The caller keeps calling processPendingMessages, which drains X events, notes a
 * window-manager close request, and about every 16 ms runs tick. A tick moves progress toward
 * target and eases shown toward progress before repainting. Each paint draws into a pixmap and
 * then copies it to the window.
 */
#include "platform/splash_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <cairo-xlib.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Progress climbs at most 0.0015 per tick, so going from 0 to a target of 1 takes about 667 ticks,
// roughly 10.7 seconds at 16 ms each.
constexpr auto kTickPeriod = std::chrono::milliseconds(16);
constexpr float kProgressStep = 0.0015f;
// Each tick closes 12% of the gap between shown and progress: a gap of 1.0 becomes 0.88, then
// about 0.77.
constexpr float kShownEase = 0.12f;
constexpr const char* kFontFamily = "DejaVu Sans";

struct Colour {
    int red, green, blue;
};
constexpr Colour kBackground {11, 13, 19};
constexpr Colour kAccent {255, 70, 85};
constexpr Colour kWhite {255, 255, 255};
constexpr Colour kTitleColour {238, 242, 247};
constexpr Colour kSubtitleColour {148, 156, 176};
constexpr Colour kTrackColour {30, 33, 42};

// One line of text: its box, size in pixels, weight and colour. The box's
// text is centred across it and sits at its top, or in its middle.
struct TextBox {
    double left, top, right, bottom;
    double pixelSize;
    bool bold;
    Colour colour;
    bool middle;
};

constexpr int kBadgeSize = 56;
constexpr int kBadgeTop = 30;
constexpr double kBadgeCornerRadius = 8; // 16 x 16 corner ellipses

void setColour(cairo_t* cr, Colour colour)
{
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
}

void fillRect(cairo_t* cr, double left, double top, double right, double bottom, Colour colour)
{
    setColour(cr, colour);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_fill(cr);
}

void fillRoundedRect(cairo_t* cr, double left, double top, double right, double bottom, double radius, Colour colour)
{
    constexpr double kQuarter = 1.5707963267948966;
    // A new sub-path keeps the first arc from being joined by a line to any current point; the
    // four quarter arcs run clockwise from the top-right corner.
    cairo_new_sub_path(cr);
    cairo_arc(cr, right - radius, top + radius, radius, -kQuarter, 0);
    cairo_arc(cr, right - radius, bottom - radius, radius, 0, kQuarter);
    cairo_arc(cr, left + radius, bottom - radius, radius, kQuarter, 2 * kQuarter);
    cairo_arc(cr, left + radius, top + radius, radius, 2 * kQuarter, 3 * kQuarter);
    cairo_close_path(cr);
    setColour(cr, colour);
    cairo_fill(cr);
}

void drawText(cairo_t* cr, const std::string& text, const TextBox& box)
{
    // Save and restore keep the clip, font and colour from reaching later drawing; the clip cuts
    // off text larger than its box.
    cairo_save(cr);
    cairo_rectangle(cr, box.left, box.top, box.right - box.left, box.bottom - box.top);
    cairo_clip(cr);
    cairo_select_font_face(cr, kFontFamily, CAIRO_FONT_SLANT_NORMAL,
                           box.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, box.pixelSize);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    // Centring uses the advance width, so a string wider than the box starts left of it and is
    // clipped on both sides.
    double x = box.left + (box.right - box.left - extents.x_advance) / 2;
    double lineHeight = font.ascent + font.descent;
    // Middle placement centres ascent plus descent in the box: in the 56-pixel badge, a 40-pixel
    // line starts 8 pixels below the box top.
    double top = box.middle ? box.top + (box.bottom - box.top - lineHeight) / 2 : box.top;
    cairo_move_to(cr, x, top + font.ascent);
    setColour(cr, box.colour);
    cairo_show_text(cr, text.c_str());
    cairo_restore(cr);
}

void drawSplash(cairo_t* cr, int width, const SplashWindow& splash)
{
    fillRect(cr, 0, 0, width, SplashWindow::kHeight, kBackground);

    double badgeLeft = (width - kBadgeSize) / 2;
    double badgeRight = badgeLeft + kBadgeSize;
    double badgeBottom = kBadgeTop + kBadgeSize;
    fillRoundedRect(cr, badgeLeft, kBadgeTop, badgeRight, badgeBottom, kBadgeCornerRadius, kAccent);
    drawText(cr, "Z", {badgeLeft, kBadgeTop, badgeRight, badgeBottom, 34, true, kWhite, true});

    drawText(cr, splash.title, {0, 104, double(width), 136, 22, true, kTitleColour, false});
    drawText(cr, splash.subtitle, {24, 140, double(width - 24), 164, 15, false, kSubtitleColour, false});

    constexpr int kBarLeft = 48, kBarTop = 192, kBarBottom = 198;
    fillRect(cr, kBarLeft, kBarTop, width - kBarLeft, kBarBottom, kTrackColour);
    // Clamping keeps an overshoot inside the track: with a width of 400 the track is 304 pixels,
    // and shown at 0.5 fills 152 of them.
    int filled = static_cast<int>(std::clamp(splash.shown, 0.0f, 1.0f) * (width - 2 * kBarLeft));
    if (filled > 0)
        fillRect(cr, kBarLeft, kBarTop, kBarLeft + filled, kBarBottom, kAccent);
}

// Where the splash goes: the primary monitor when the display names one,
// else the whole screen.
struct ScreenArea {
    int x, y, width, height;
};

ScreenArea primaryScreenArea(Display* display)
{
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    ScreenArea area {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    // Versions compare as major times 100 plus minor: 1.2 gives 102 and keeps the whole screen,
    // 1.5 gives 105.
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // The primary output came with RandR 1.3.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor)
        || major * 100 + minor < 103)
        return area;
    RROutput primary = XRRGetOutputPrimary(display, root);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    // A missing primary output, or one with no CRTC, leaves the whole-screen area; each structure
    // obtained is freed on every path.
    if (primary && resources) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary);
        if (output && output->crtc) {
            XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
            if (crtc && crtc->width > 0 && crtc->height > 0)
                area = {crtc->x, crtc->y, int(crtc->width), int(crtc->height)};
            if (crtc)
                XRRFreeCrtcInfo(crtc);
        }
        if (output)
            XRRFreeOutputInfo(output);
    }
    if (resources)
        XRRFreeScreenResources(resources);
    return area;
}

// Asks the window manager for no frame or title bar (the Motif hints every
// common window manager reads).
void removeDecorations(Display* display, Window window)
{
    // Format 32 property data goes to Xlib as longs, hence the unsigned long fields; flags 2 makes
    // only the decorations field count, and its 0 asks for none.
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints {2, 0, 0, 0, 0};
    Atom property = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, property, property, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
}

// Xlib's own handler ends the process on any protocol error; the splash is
// an extra, so its errors are ignored instead.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

}

struct SplashWindow::Native {
    XErrorHandler previousErrorHandler = nullptr;
    Display* display = nullptr;
    Window window = 0;
    Pixmap backBuffer = 0;
    GC gc = nullptr;
    Cursor cursor = 0;
    Atom deleteWindow = 0;
    cairo_surface_t* surface = nullptr;
};

SplashWindow::SplashWindow(const std::string& title, const std::string& subtitle)
    : title(title), subtitle(subtitle)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    // A program started while the splash is up must not inherit the
    // connection.
    ::fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);
    // native_ exists only once a display has opened, so isOpen and every other method tell an open
    // splash by it.
    native_ = std::make_unique<Native>();
    Native& n = *native_;
    n.display = display;
    n.previousErrorHandler = XSetErrorHandler(ignoreXError);

    int screen = DefaultScreen(display);
    ScreenArea area = primaryScreenArea(display);
    int x = area.x + (area.width - kWidth) / 2;
    int y = area.y + (area.height - kHeight) / 2;

    n.cursor = XCreateFontCursor(display, XC_watch);
    XSetWindowAttributes attributes {};
    attributes.background_pixmap = None; // every paint covers every pixel
    attributes.event_mask = ExposureMask | StructureNotifyMask;
    attributes.cursor = n.cursor;
    n.window = XCreateWindow(display, RootWindow(display, screen), x, y, kWidth, kHeight, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixmap | CWEventMask | CWCursor, &attributes);

    XStoreName(display, n.window, "ZORV");
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, n.window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("ZORV"), 4);
    // Lets the window manager (and tests) tell whose window this is.
    long pid = ::getpid();
    // Format 32 data is read from longs, which is why the pid sits in a long.
    XChangeProperty(display, n.window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&pid), 1);
    XClassHint classHint {const_cast<char*>("zorv-client"), const_cast<char*>("ZorvSplash")};
    XSetClassHint(display, n.window, &classHint);
    XSizeHints* size = XAllocSizeHints();
    // Equal minimum and maximum sizes ask the window manager to keep the size fixed; the position
    // hints ask it to keep the centred spot.
    size->flags = USPosition | PPosition | PMinSize | PMaxSize;
    size->x = x;
    size->y = y;
    size->min_width = size->max_width = kWidth;
    size->min_height = size->max_height = kHeight;
    XSetWMNormalHints(display, n.window, size);
    XFree(size);
    removeDecorations(display, n.window);
    n.deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // With WM_DELETE_WINDOW registered, a close from the window manager arrives as a ClientMessage
    // instead of destroying the window.
    XSetWMProtocols(display, n.window, &n.deleteWindow, 1);

    // The back buffer matches the window's size and depth so XCopyArea can copy it straight
    // across.
    n.backBuffer = XCreatePixmap(display, n.window, kWidth, kHeight, DefaultDepth(display, screen));
    n.gc = XCreateGC(display, n.window, 0, nullptr);
    n.surface = cairo_xlib_surface_create(display, n.backBuffer, DefaultVisual(display, screen), kWidth, kHeight);

    XMapWindow(display, n.window);
    // Painting before the first tick shows the splash at once; lastTick_ is set after it, so the
    // first tick waits a full period.
    paint();
    lastTick_ = std::chrono::steady_clock::now();
    processPendingMessages();
}

SplashWindow::~SplashWindow()
{
    if (!native_)
        return;
    Native& n = *native_;
    // The cairo surface goes before the pixmap it draws into, and the previous error handler
    // returns only after the display has closed.
    cairo_surface_destroy(n.surface);
    XFreeGC(n.display, n.gc);
    XFreePixmap(n.display, n.backBuffer);
    XDestroyWindow(n.display, n.window);
    XFreeCursor(n.display, n.cursor);
    XCloseDisplay(n.display);
    XSetErrorHandler(n.previousErrorHandler);
}

bool SplashWindow::isOpen() const
{
    return native_ != nullptr;
}

unsigned long SplashWindow::windowId() const
{
    return native_ ? native_->window : 0;
}

void SplashWindow::processPendingMessages()
{
    if (!native_)
        return;
    Native& n = *native_;
    bool exposed = false;
    // Every queued event is read so none build up; closeAsked_ only records the request and the
    // window stays up.
    while (XPending(n.display) > 0) {
        XEvent event;
        XNextEvent(n.display, &event);
        if (event.type == Expose)
            exposed = true;
        else if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == n.deleteWindow)
            closeAsked_ = true;
    }
    auto now = std::chrono::steady_clock::now();
    // At most one tick runs per 16 ms however often this is called; since a tick repaints, an
    // expose needs its own paint only when no tick ran.
    if (now - lastTick_ >= kTickPeriod) {
        lastTick_ = now;
        tick();
    } else if (exposed) {
        paint();
    }
}

void SplashWindow::tick()
{
    // Progress never passes target and never falls when target drops below it.
    if (target > progress)
        progress = std::min(progress + kProgressStep, target);
    shown += (progress - shown) * kShownEase;
    paint();
}

void SplashWindow::paint()
{
    if (!native_)
        return;
    Native& n = *native_;
    // Each paint draws the whole frame into the back buffer; the flush hands cairo's pending
    // drawing to the pixmap before the copy, so the window never shows a half-drawn frame.
    cairo_t* cr = cairo_create(n.surface);
    drawSplash(cr, kWidth, *this);
    cairo_destroy(cr);
    cairo_surface_flush(n.surface);
    XCopyArea(n.display, n.backBuffer, n.window, n.gc, 0, 0, kWidth, kHeight, 0, 0);
    // Drawn by the time this returns, so the frame is what the screen shows.
    XSync(n.display, False);
}
