/*
 * Builds Luau test scripts that each create one fixed script GUI and then set one group of its
 * numeric properties to one extreme value. hostileGuiBuilder() gives the GUI-making preamble, and
 * hostileGuiScripts() crosses every statement template with every value, putting the value in
 * place of each standalone V. Each script is paired with the local name of an object the statement
 * leaves alone, so a test can check that this object was still laid out.
 */
#pragma once

#include <cctype>
#include <string>
#include <vector>

// A script GUI with every drawn class, both layouts, padding, corners and a
// stroke, and scripts that set its numeric properties to values no GUI
// should have. Shared by the layout tests and the drawing tests.
struct HostileGuiScript {
    // The builder text followed by one statement, run as a single chunk, so the statement always
    // sees the GUI's locals.
    std::string source;
    // An object (by its local name in the builder) that the hostile value
    // doesn't touch, and that must therefore still be laid out.
    std::string untouched;
};

// The frames sit side by side: list spans x 200 to 500 and grid spans x 600 to 900. A value set on
// one frame or its children therefore leaves the other where it was.
inline const char* hostileGuiBuilder()
{
    // The statement is appended directly after the closing newline and indent, so it always begins
    // on a line of its own.
    return R"(
        local gui = Instance.new('ScreenGui')
        gui.Parent = game.Players.LocalPlayer.PlayerGui
        local plain = Instance.new('Frame', gui)
        plain.Name = 'plain'
        local inner = Instance.new('Frame', plain)
        local list = Instance.new('Frame', gui)
        list.Name = 'list'
        list.Position = UDim2.new(0, 200, 0, 0)
        list.Size = UDim2.new(0, 300, 0, 400)
        local layout = Instance.new('UIListLayout', list)
        local padding = Instance.new('UIPadding', list)
        local label = Instance.new('TextLabel', list)
        label.TextWrapped = true
        local button = Instance.new('TextButton', list)
        local corner = Instance.new('UICorner', button)
        local stroke = Instance.new('UIStroke', button)
        local box = Instance.new('TextBox', list)
        box.Text = 'typed'
        local grid = Instance.new('Frame', gui)
        grid.Name = 'grid'
        grid.Position = UDim2.new(0, 600, 0, 0)
        grid.Size = UDim2.new(0, 300, 0, 300)
        local cells = Instance.new('UIGridLayout', grid)
        local image = Instance.new('ImageLabel', grid)
        image.Image = 'face'
        local imageButton = Instance.new('ImageButton', grid)
        imageButton.Image = 'face'
    )";
}

// There are 34 statements and 12 values, giving 408 scripts in statement order, with every value
// run for one statement before the next statement starts.
inline std::vector<HostileGuiScript> hostileGuiScripts()
{
    // "V" in a statement stands for the value.
    struct Statement {
        // A Luau statement, or several separated only by spaces, containing one or more V
        // placeholders.
        const char* text;
        // A statement that touches a child of list or grid names the other frame. The ones that
        // touch only inner name its parent, plain.
        const char* untouched;
    };
    const Statement statements[] = {
        {"plain.Size = UDim2.new(V, V, V, V)", "grid"},
        {"plain.Size = UDim2.new(0, V, 0, 100)", "grid"},
        {"plain.Position = UDim2.new(V, V, V, V)", "grid"},
        {"plain.Position = UDim2.new(V, 0, 0, 0)", "grid"},
        {"plain.AnchorPoint = Vector2.new(V, V)", "grid"},
        {"inner.Size = UDim2.new(V, 0, V, 0)", "plain"},
        {"inner.Position = UDim2.new(0, V, 0, V)", "plain"},
        {"list.Size = UDim2.new(V, V, V, V)", "grid"},
        {"label.Size = UDim2.new(0, V, 0, 50)", "grid"},
        {"button.Position = UDim2.new(V, V, V, V)", "grid"},
        {"box.Size = UDim2.new(V, V, V, V)", "grid"},
        {"layout.Padding = UDim.new(V, V)", "grid"},
        {"layout.Padding = UDim.new(0, V)", "grid"},
        {"layout.FillDirection = Enum.FillDirection.Horizontal layout.Padding = UDim.new(V, 0)", "grid"},
        {"layout.HorizontalAlignment = Enum.HorizontalAlignment.Center label.Size = UDim2.new(0, V, 0, V)", "grid"},
        {"layout.VerticalAlignment = Enum.VerticalAlignment.Bottom box.Size = UDim2.new(0, 10, 0, V)", "grid"},
        {"padding.PaddingLeft = UDim.new(V, V) padding.PaddingRight = UDim.new(V, V)", "grid"},
        {"padding.PaddingTop = UDim.new(V, 0) padding.PaddingBottom = UDim.new(0, V)", "grid"},
        {"grid.Size = UDim2.new(0, V, 0, V)", "list"},
        {"cells.CellSize = UDim2.new(V, V, V, V)", "list"},
        {"cells.CellSize = UDim2.new(0, V, 0, 100)", "list"},
        {"cells.CellPadding = UDim2.new(V, V, V, V)", "list"},
        {"image.Size = UDim2.new(V, V, V, V)", "list"},
        {"corner.CornerRadius = UDim.new(V, V)", "grid"},
        {"corner.CornerRadius = UDim.new(0, V)", "grid"},
        {"stroke.Thickness = V", "grid"},
        {"stroke.Transparency = V", "grid"},
        {"stroke.Color = Color3.new(V, V, V)", "grid"},
        {"plain.BackgroundTransparency = V", "grid"},
        {"button.BackgroundColor3 = Color3.new(V, V, V)", "grid"},
        {"image.ImageTransparency = V image.ImageColor3 = Color3.new(V, V, V)", "list"},
        {"label.TextSize = V button.TextSize = V box.TextSize = V", "grid"},
        {"label.TextColor3 = Color3.new(V, V, V) box.TextColor3 = Color3.new(V, V, V)", "grid"},
        {"plain.ZIndex = V button.LayoutOrder = V", "grid"},
    };
    // The last two are the farthest that is still laid out and drawn.
    const char* values[] = {"0/0",  "math.huge", "-math.huge", "1e30",   "-1e30",  "2^53",
                            "-2^53", "2^63",     "2^31",       "-2^31 - 1", "999999", "-999999"};
    // Built by copying each template and substituting in place, so the statements table itself is
    // never changed.
    std::vector<HostileGuiScript> scripts;
    for (const Statement& statement : statements) {
        for (const char* value : values) {
            std::string source = statement.text;
            // The search resumes at `at`, which each branch first moves forward, so the loop
            // always makes progress and ends.
            for (size_t at = source.find('V'); at != std::string::npos; at = source.find('V', at)) {
                // Only a lone V: names such as Vector2 keep theirs.
                const bool lone = (at == 0 || !std::isalnum(static_cast<unsigned char>(source[at - 1]))) &&
                                  (at + 1 == source.size() || !std::isalnum(static_cast<unsigned char>(source[at + 1])));
                // For example, the V at the start of Vector2 is followed by "e", so it is skipped,
                // while the V in "(V," is replaced.
                if (!lone) {
                    ++at;
                    continue;
                }
                // The parentheses keep a value such as -2^31 - 1 or 0/0 a single expression
                // wherever the template puts it. "UDim.new(0, V)" with 1e30 becomes "UDim.new(0,
                // (1e30))".
                const std::string replacement = std::string("(") + value + ")";
                source.replace(at, 1, replacement);
                // Jumping past the inserted text means a value is never scanned again for
                // placeholders.
                at += replacement.size();
            }
            scripts.push_back({std::string(hostileGuiBuilder()) + source, statement.untouched});
        }
    }
    return scripts;
}
