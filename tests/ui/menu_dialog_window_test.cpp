// The menu screens' dialogs on a real window as small as 320 x 240, at the
// interface's smallest and a large scale, in both languages: each dialog is
// whole inside the window with nothing to scroll, its error line shows below
// its buttons inside the window, and the mouse finds and clicks every button.

#include "interface_window.h"

#include "localisation/localisation_state.h"
#include "platform/text_fields.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "ui/screens.h"
#include "web/web_state.h"

#include <GLFW/glfw3.h>
#include <functional>
#include <imgui_internal.h>
#include <string>
#include <vector>

namespace {

// A pixel of the error line's danger red over the dark dialog.
bool dangerPixel(const unsigned char* rgb)
{
    return rgb[0] >= 120 && rgb[0] - rgb[1] >= 60 && rgb[0] - rgb[2] >= 50;
}

struct Button {
    const char* label;
    // What a click does, seen in the session; null for a button whose
    // click reaches outside the client (a browser, a listener).
    std::function<bool()> clicked;
};

struct Dialog {
    const char* window;
    AppState state;
    void (*draw)(float);
    std::vector<Button> buttons;
};

class MenuDialogWindowTest : public InterfaceWindowTest {
protected:
    void show(const Dialog& dialog, const std::string& error)
    {
        resetScreens();
        copyToBuffer(webState.authToken, "token");
        copyToBuffer(webState.username, "Nguyễn Phương Thảo");
        sessionState.appState = dialog.state;
        showErrorLine(error);
    }

    // The lowest row of the frame where the error line's red shows; -1 when
    // there is none.
    int lowestErrorRow()
    {
        std::vector<unsigned char> rgb = target->rgbRows();
        int lowest = -1;
        for (int y = 0; y < target->height; ++y)
            for (int x = 0; x < target->width; ++x)
                if (dangerPixel(&rgb[(static_cast<size_t>(y) * target->width + x) * 3]))
                    lowest = y;
        return lowest;
    }
};

const std::vector<Dialog>& dialogs()
{
    static const std::vector<Dialog> all {
        {"PlayerAuth", AppState::SignIn, drawSignInScreen,
         {{"Continue", [] { return sessionState.appState == AppState::PlayMenu; }},
          {"Sign in with browser##login", nullptr},
          {"Log in", [] { return sessionState.appState == AppState::PasswordLogin; }},
          {"Sign up", nullptr}}},
        {"PlayerLogin", AppState::PasswordLogin, drawPasswordLogin,
         {{"Log in##submit",
           [] { return std::string(sessionState.errorText) == "Enter your username and password."; }},
          {"Back", [] { return sessionState.appState == AppState::SignIn; }}}},
        {"PlayMenu", AppState::PlayMenu, drawPlayMenu,
         {{"Open game list", [] { return !sessionState.errorShown; }},
          {"Switch account", [] { return sessionState.appState == AppState::SignIn; }}}},
    };
    return all;
}

}

TEST_F(MenuDialogWindowTest, EveryDialogIsWholeWithItsErrorLineAndButtonsInAWindowOf320By240)
{
    const std::string error = "The website login could not be verified.";
    for (float scale : {1.0f, 1.85f})
        for (bool english : {true, false})
            for (const Dialog& dialog : dialogs()) {
                SCOPED_TRACE(testing::Message() << dialog.window << " at " << scale
                                                << (english ? ", English" : ", Vietnamese"));
                closeWindow();
                openWindow(320, 240);
                useScale(scale);
                localisationState.englishUi = english;
                show(dialog, error);
                auto draw = [&] { dialog.draw(uiScale); };
                for (int i = 0; i < 5; ++i)
                    frame(draw);

                ImGuiWindow* window = windowNamed(dialog.window);
                ASSERT_NE(window, nullptr);
                const ImRect rect = window->Rect();
                EXPECT_GE(rect.Min.x, 0.0f);
                EXPECT_GE(rect.Min.y, 0.0f);
                EXPECT_LE(rect.Max.x, 320.0f);
                EXPECT_LE(rect.Max.y, 240.0f);
                EXPECT_LT(window->ScrollMax.y, 1.0f) << "rows past the dialog's bottom";
                ImGuiWindow* region = windowNamed(std::string(dialog.window) + "/ErrorLine");
                EXPECT_TRUE(region == nullptr || !region->Active) << "the error scrolls";

                float lowestButton = 0.0f;
                for (const Button& button : dialog.buttons) {
                    SCOPED_TRACE(button.label);
                    ImVec2 found;
                    ASSERT_TRUE(pointAt(dialog.window, button.label, draw, found)) << "not under the mouse";
                    lowestButton = std::max(lowestButton, found.y);
                    if (!button.clicked)
                        continue;
                    // Pressed a little below its top edge, where pointAt stopped.
                    clickAt({found.x, found.y + 4.0f}, draw);
                    EXPECT_TRUE(button.clicked()) << "the click did nothing";
                    show(dialog, error);
                    for (int i = 0; i < 3; ++i)
                        frame(draw);
                }
                mouseTo({-100.0f, -100.0f});
                frame(draw);
                frame(draw);
                int lowest = lowestErrorRow();
                ASSERT_GE(lowest, 0) << "no error line drawn";
                EXPECT_GT(static_cast<float>(lowest), lowestButton) << "the error line is not below the buttons";
                EXPECT_LT(static_cast<float>(lowest), rect.Max.y);
            }
}

// The longest error the line holds in the smallest window: what has no room
// scrolls in its own region, inside the dialog, under buttons that stay whole.
TEST_F(MenuDialogWindowTest, TheLongestErrorScrollsInsideTheDialogAtTheSmallestWindow)
{
    std::string longest;
    while (longest.size() + 10 <= kWebsiteLineBytes)
        longest += "Too long. ";
    const Dialog& dialog = dialogs()[0];
    closeWindow();
    openWindow(320, 240);
    useScale(1.85f);
    show(dialog, longest);
    auto draw = [&] { dialog.draw(uiScale); };
    for (int i = 0; i < 5; ++i)
        frame(draw);
    ImGuiWindow* window = windowNamed(dialog.window);
    ImGuiWindow* region = windowNamed(std::string(dialog.window) + "/ErrorLine");
    ASSERT_NE(window, nullptr);
    ASSERT_NE(region, nullptr);
    EXPECT_LE(window->Rect().Max.y, 240.0f);
    EXPECT_LT(window->ScrollMax.y, 1.0f);
    EXPECT_TRUE(window->Rect().Contains(region->Rect()));
    EXPECT_GT(region->ScrollMax.y, 0.0f);
    ImVec2 found;
    EXPECT_TRUE(pointAt(dialog.window, "Sign up", draw, found));
    EXPECT_LE(found.y, region->Pos.y);
}
