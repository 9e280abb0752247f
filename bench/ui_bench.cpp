// What a frame of the interface costs with the longest texts from outside
// that each one-line or per-frame slot can hold: a website's answer (up to
// 1 MB), the server's names, chat lines and kick reasons, the scripts'
// output. The one-line fitter is measured beside the fitter it replaced,
// which dropped a character and measured the rest again until it fitted.
#include "platform/text_fields.h"
#include "script/script_runtime.h"
#include "script/script_state.h"
#include "session/chat.h"
#include "session/player_card.h"
#include "session/session_reset.h"
#include "session/session_state.h"
#include "session/sign_in_steps.h"
#include "support/headless_interface.h"
#include "ui/chat_hud.h"
#include "ui/connection_cards.h"
#include "ui/debug_overlay.h"
#include "ui/fitted_text.h"
#include "ui/interface_state.h"
#include "ui/screens.h"
#include "world/physics_world.h"

#include <benchmark/benchmark.h>
#include <cfloat>
#include <deque>
#include <future>
#include <memory>
#include <string>

namespace {

// The fitter as it was: one character off the end, then the whole rest
// measured again.
std::string fitTextAsBefore(ImFont* font, float size, const std::string& text, float maxWidth)
{
    auto width = [&](const std::string& t) { return font->CalcTextSizeA(size, FLT_MAX, 0.0f, t.c_str(), t.c_str() + t.size()).x; };
    if (width(text) <= maxWidth)
        return text;
    std::string start = text;
    std::string fitted;
    for (;;) {
        while (!start.empty() && (static_cast<unsigned char>(start.back()) & 0xC0) == 0x80)
            start.pop_back();
        if (!start.empty())
            start.pop_back();
        while (!start.empty() && start.back() == ' ')
            start.pop_back();
        fitted = start + "\xE2\x80\xA6";
        if (start.empty() || width(fitted) <= maxWidth)
            return fitted;
    }
}

std::string websiteError(size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "Không thể gửi lời mời kết bạn lúc này. ";
    text.resize(bytes);
    return text;
}

// The interface as the client draws it at scale 1, on a 1280 x 720 display.
struct Interface {
    HeadlessInterface ui {{1280.0f, 720.0f}, true};
    Interface()
    {
        resetSessionState();
        resetInterfaceState();
    }
    ~Interface()
    {
        closePlayerCard();
        sessionState.parkedWebRequests.clear();
        resetSessionState();
        resetInterfaceState();
        scriptState.scriptOutputLines.clear();
    }
    template <typename Draw>
    void frames(benchmark::State& state, Draw draw)
    {
        for (int i = 0; i < 5; ++i)
            ui.frame(draw);
        for (auto _ : state)
            ui.frame(draw);
    }
};

void listPlayers(int count)
{
    sessionState.appState = AppState::InGame;
    sessionState.connection.localPlayerId = 1;
    for (int id = 1; id <= count; ++id) {
        PlayerListEntry entry {};
        entry.playerId = id;
        entry.userId = id;
        writeTextField(entry.name, sizeof(entry.name), "Nguyễn Phương Thảo Nguyễn " + std::to_string(id));
        sessionState.connection.playerList.push_back(entry);
    }
}

void BM_FitLineAsBefore(benchmark::State& state)
{
    HeadlessInterface ui({1280.0f, 720.0f}, true);
    std::string text = websiteError(static_cast<size_t>(state.range(0)));
    ui.frame([&] {
        for (auto _ : state)
            benchmark::DoNotOptimize(fitTextAsBefore(ImGui::GetFont(), 17.0f, text, 292.0f));
    });
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FitLineAsBefore)->Arg(256)->Arg(2048)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_FitLine(benchmark::State& state)
{
    HeadlessInterface ui({1280.0f, 720.0f}, true);
    std::string text = websiteError(static_cast<size_t>(state.range(0)));
    ui.frame([&] {
        for (auto _ : state)
            benchmark::DoNotOptimize(fitText(ImGui::GetFont(), 17.0f, text, 292.0f));
    });
}
BENCHMARK(BM_FitLine)->Arg(256)->Arg(2048)->Arg(20000)->Arg(200000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// A frame of the player card whose website answered with an error of that
// many bytes, taken in as the card takes every answer.
void BM_PlayerCardFrameAfterAWebsiteError(benchmark::State& state)
{
    Interface ui;
    listPlayers(2);
    openPlayerCard(2);
    std::promise<std::string> answer;
    answer.set_value(R"({"error":")" + websiteError(static_cast<size_t>(state.range(0))) + R"("})");
    setPendingWebRequest(WebRequestKind::FriendRequest, answer.get_future());
    ui.frames(state, [] { drawPlayerCard(1.0f); });
}
BENCHMARK(BM_PlayerCardFrameAfterAWebsiteError)->Arg(256)->Arg(20000)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

// The same status line drawn each frame as before: the whole text fitted by
// the old rule (no bound where it arrives).
void BM_PlayerCardStatusLineAsBefore(benchmark::State& state)
{
    HeadlessInterface ui({1280.0f, 720.0f}, true);
    std::string text = websiteError(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        ui.frame([&] { benchmark::DoNotOptimize(fitTextAsBefore(ImGui::GetFont(), 17.0f, text, 292.0f)); });
}
BENCHMARK(BM_PlayerCardStatusLineAsBefore)->Arg(256)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The menu's error line with the longest error any writer can give it.
void BM_SignInFrameWithAWebsiteError(benchmark::State& state)
{
    Interface ui;
    showErrorLine(websiteError(1 << 20));
    ui.frames(state, [] { drawSignInScreen(1.0f); });
}
BENCHMARK(BM_SignInFrameWithAWebsiteError)->Unit(benchmark::kMicrosecond);

// The chat window full: 80 lines of the longest text the server sends, from
// senders with the longest names.
void BM_ChatFrameFull(benchmark::State& state)
{
    Interface ui;
    sessionState.appState = AppState::InGame;
    for (size_t i = 0; i < kChatLogLines; ++i)
        addChatMessage(std::string(31, 'W'), websiteError(255), false);
    ui.frames(state, [] { drawChatHud(1.0f); });
}
BENCHMARK(BM_ChatFrameFull)->Unit(benchmark::kMicrosecond);

// The player list and the pause menu's players page with the most players
// the server may list, each with the longest name.
void BM_PlayerListFrameFull(benchmark::State& state)
{
    Interface ui;
    listPlayers(128);
    ui.frames(state, [] { drawPlayerList(1.0f); });
}
BENCHMARK(BM_PlayerListFrameFull)->Unit(benchmark::kMicrosecond);

void BM_PausePlayersPageFull(benchmark::State& state)
{
    Interface ui;
    listPlayers(128);
    interfaceState.pauseMenuOpen = true;
    interfaceState.pauseMenuPage = 0;
    ui.frames(state, [] { drawPauseMenu(1.0f); });
}
BENCHMARK(BM_PausePlayersPageFull)->Unit(benchmark::kMicrosecond);

// The Disconnected card with the longest kick reason.
void BM_DisconnectedFrameLongestReason(benchmark::State& state)
{
    Interface ui;
    sessionState.appState = AppState::InGame;
    sessionState.disconnectMessage = "Removed from the game: " + websiteError(127);
    ui.frames(state, [] { drawDisconnectedCard(1.0f); });
}
BENCHMARK(BM_DisconnectedFrameLongestReason)->Unit(benchmark::kMicrosecond);

// The debug overlay with every output entry at its longest.
void BM_DebugOverlayFrameFullOutput(benchmark::State& state)
{
    Interface ui;
    interfaceState.debugOverlayVisible = true;
    for (size_t i = 0; i < kScriptOutputEntries; ++i)
        scriptState.scriptOutputLines.push_back(websiteError(kScriptOutputEntryBytes));
    ui.frames(state, [] { drawDebugOverlay(ImGui::GetIO()); });
}
BENCHMARK(BM_DebugOverlayFrameFullOutput)->Unit(benchmark::kMicrosecond);

// A script's GUI at the object limit: that many labels of 100 bytes in one
// list layout, laid out and drawn each frame.
void BM_ScriptGuiFrameInAList(benchmark::State& state)
{
    Interface ui;
    std::deque<Part> parts;
    PhysicsWorld physics;
    sessionState.game.scriptRuntime =
        std::make_unique<ScriptRuntime>(parts, physics, ScriptCallbacks {}, ScriptSide::Client, 1);
    sessionState.game.scriptRuntime->playerAdded(1, "Me", 1);
    sessionState.game.scriptRuntime->addScript(
        {"Gui", -1,
         "local gui = Instance.new('ScreenGui')\n"
         "gui.Parent = game.Players.LocalPlayer.PlayerGui\n"
         "local list = Instance.new('Frame', gui)\n"
         "list.Size = UDim2.new(0, 300, 0, 400)\n"
         "Instance.new('UIListLayout', list)\n"
         "for i = 1, " + std::to_string(state.range(0)) +
             " do Instance.new('TextLabel', list).Text = string.rep('x', 100) end",
         true});
    sessionState.game.scriptRuntime->step(0.0f);
    ui.frames(state, [] { drawScriptGui(1.0f); });
    sessionState.game.scriptRuntime.reset();
}
BENCHMARK(BM_ScriptGuiFrameInAList)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// A script GUI of `count` objects of one class, each with the longest text
// a script may give it (500 bytes), on the screen or laid out past its
// bottom, drawn each frame.
struct ScriptGui {
    std::deque<Part> parts;
    PhysicsWorld physics;
    ScriptGui(int count, const char* className, bool wrapped, bool onScreen)
    {
        sessionState.game.scriptRuntime =
            std::make_unique<ScriptRuntime>(parts, physics, ScriptCallbacks {}, ScriptSide::Client, 1);
        sessionState.game.scriptRuntime->playerAdded(1, "Me", 1);
        std::string row = onScreen ? "(i % 15) * 40" : "800 + i * 40";
        std::string source = "local gui = Instance.new('ScreenGui')\n"
                             "gui.Parent = game.Players.LocalPlayer.PlayerGui\n"
                             "for i = 1, " + std::to_string(count) + " do\n"
                             "  local o = Instance.new('" + className + "', gui)\n"
                             "  o.Size = UDim2.new(0, 200, 0, 40)\n"
                             "  o.Position = UDim2.new(0, (i % 5) * 200, 0, " + row + ")\n"
                             "  o.TextWrapped = " + (wrapped ? "true" : "false") + "\n"
                             "  o.Text = string.rep('Xin chào thế giới ', 30)\n"
                             "end\n";
        sessionState.game.scriptRuntime->addScript({"Gui", -1, source, true});
        sessionState.game.scriptRuntime->step(0.0f);
    }
    ~ScriptGui() { sessionState.game.scriptRuntime.reset(); }
};

void BM_ScriptGuiFrameOfTextBoxes(benchmark::State& state)
{
    Interface ui;
    ScriptGui gui(static_cast<int>(state.range(0)), "TextBox", false, state.range(1) != 0);
    ui.frames(state, [] { drawScriptGui(1.0f); });
}
BENCHMARK(BM_ScriptGuiFrameOfTextBoxes)
    ->ArgNames({"objects", "onScreen"})
    ->Args({100, 1})
    ->Args({4000, 1})
    ->Args({4000, 0})
    ->Unit(benchmark::kMicrosecond);

// The same with labels, their texts wrapped or on one line.
void BM_ScriptGuiFrameOfLabels(benchmark::State& state)
{
    Interface ui;
    ScriptGui gui(static_cast<int>(state.range(0)), "TextLabel", state.range(2) != 0, state.range(1) != 0);
    ui.frames(state, [] { drawScriptGui(1.0f); });
}
BENCHMARK(BM_ScriptGuiFrameOfLabels)
    ->ArgNames({"objects", "onScreen", "wrapped"})
    ->Args({100, 1, 1})
    ->Args({4000, 1, 1})
    ->Args({4000, 1, 0})
    ->Args({4000, 0, 1})
    ->Unit(benchmark::kMicrosecond);

}
