#pragma once

#include <cstddef>
#include <functional>
#include <imgui.h>
#include <string>

// The menu screens' dialogs (sign-in, password sign-in, play menu) are rows
// one below the other: a header, lines, fields, buttons and the error line.
// A dialog's rows are first measured in both of its looks, the look and
// scale that fit the window are chosen (FittingScale), then the same rows
// are drawn: so the room a dialog asks for is the room its rows take. The
// usual look is the roomy one; a window too small for it at scale 1 gets the
// compact look, whose spacing is tighter, buttons shorter and header two
// single fitted lines.

// Sizes in units of the scale the dialog is drawn at.
struct DialogLook {
    // A compact dialog's header is two fitted lines and its fields have no
    // spacing under them; a usual one's subtitle wraps.
    bool compact = false;
    ImVec2 padding;
    float spacing = 0.0f; // between two rows
    float titleSize = 0.0f;
    float primaryHeight = 0.0f;
    float secondaryHeight = 0.0f;
    float width = 0.0f;  // the usual look's, and the least a compact one asks for
    float margin = 0.0f; // kept around the dialog, each side
};

class DialogRows {
public:
    // Rows that only add up their height in `look` at the interface scale
    // `u`, drawing nothing and taking no input.
    static DialogRows measuring(const DialogLook& look, float u);
    // Rows drawn in the current window at the scale `u` it is drawn at.
    static DialogRows drawing(const DialogLook& look, float u);

    void header(const std::string& title, const std::string& subtitle);
    // A muted line, fitted to the width.
    void line(const std::string& text);
    // A full-width button, in the accent colour or the ghost one.
    bool button(const char* label, bool primary);
    // A full-width text field editing `buffer`; true when Enter is pressed
    // in it where `flags` ask for that.
    bool field(const char* id, const std::string& hint, char* buffer, size_t size, ImGuiInputTextFlags flags = 0);
    // The menu screens' error line, when it is shown: a line at the least.
    void errorLine();
    void beginDisabled(bool disabled);
    void endDisabled();

    // What the rows measured take with the dialog's padding, in units.
    float height() const;

private:
    DialogRows(bool measuring, const DialogLook& look, float u);
    void add(float units);

    bool measuring_ = true;
    DialogLook look_;
    float u_ = 1.0f;
    float rows_ = 0.0f;
    int count_ = 0;
};

// A menu dialog `id` over the menu backdrop, `rows` describing its rows
// (they run twice to be measured, then once to be drawn).
void drawMenuDialog(const char* id, float uiScale, const std::function<void(DialogRows&)>& rows);
