/*
 * Lays out menu dialogs by running one row-building callback three times: twice in measuring mode,
 * once per look, then once in drawing mode with the look and scale that fit the window. In
 * measuring mode each DialogRows method only adds a row's height, in units at scale 1, and draws
 * nothing. In drawing mode the same calls draw the widgets. The callback must make the same calls
 * in every pass, or the measured height no longer matches what is drawn.
 */
#include "ui/dialog_rows.h"

#include "localisation/localisation.h"
#include "session/session_state.h"
#include "ui/fitted_text.h"
#include "ui/fitting_scale.h"
#include "ui/interface_state.h"
#include "ui/layers.h"
#include "ui/text_drawing.h"
#include "ui/theme.h"
#include "ui/widgets.h"

#include <algorithm>
#include <cfloat>

namespace {

constexpr DialogLook kUsualLook {false, {28.0f, 28.0f}, 10.0f, 28.0f, 46.0f, 42.0f, 420.0f, kCardMargin};
// Narrower than 260, labels would be cut more than fitted.
constexpr DialogLook kCompactLook {true, {16.0f, 12.0f}, 6.0f, 22.0f, 34.0f, 30.0f, 260.0f, kCompactCardMargin};

// An error longer than this gets room for this many lines and scrolls in it.
constexpr float kErrorLinesShownWhole = 3.0f;

// The window room a dialog needs: the card plus its margin on every side, at scale 1.
ImVec2 roomFor(const DialogLook& look, float height)
{
    return {look.width + 2.0f * look.margin, height + 2.0f * look.margin};
}

// How many lines of the current font `text` takes wrapped at `wrap` pixels.
float wrappedLines(const std::string& text, float wrap)
{
    const float size = ImGui::GetFontSize();
    // A wrap width of zero or less is raised to one pixel. The text height divided by the font
    // size gives the line count.
    return ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, std::max(wrap, 1.0f), text.c_str(),
                                           text.c_str() + text.size()).y /
           size;
}

}

DialogRows::DialogRows(bool measuring, const DialogLook& look, float u)
    : measuring_(measuring), look_(look), u_(u)
{
}

DialogRows DialogRows::measuring(const DialogLook& look, float u)
{
    return DialogRows(true, look, u);
}

DialogRows DialogRows::drawing(const DialogLook& look, float u)
{
    return DialogRows(false, look, u);
}

void DialogRows::add(float units)
{
    // Each row, even one of zero height, counts toward the gaps between rows.
    rows_ += units;
    ++count_;
}

float DialogRows::height() const
{
    // For example, with padding 28 and spacing 10, rows of 46 and 42 units give 56 + 88 + 10 =
    // 154.
    return 2.0f * look_.padding.y + rows_ + look_.spacing * static_cast<float>(std::max(count_ - 1, 0));
}

void DialogRows::header(const std::string& title, const std::string& subtitle)
{
    if (!look_.compact) {
        if (!measuring_) {
            drawDialogHeader(title, subtitle, look_.titleSize);
            return;
        }
        // What drawDialogHeader wraps at: the content width, a pixel short
        // as the window sits on whole pixels.
        float wrap = (look_.width - 2.0f * look_.padding.x) * u_ - 1.0f;
        add(look_.titleSize);
        add(wrappedLines(translate(subtitle), wrap) * (ImGui::GetFontSize() / u_));
        add(0.0f); // the spacing under the header
        return;
    }
    // The compact header is a title line and one subtitle line fitted to its width, with no
    // wrapping.
    if (measuring_) {
        add(look_.titleSize);
        add(ImGui::GetFontSize() / u_);
        return;
    }
    ImGui::PushFont(interfaceState.boldFont, look_.titleSize);
    fittedTextLine(translate(title));
    ImGui::PopFont();
    ImGui::PushStyleColor(ImGuiCol_Text, palette::muted);
    fittedTextLine(translate(subtitle));
    ImGui::PopStyleColor();
}

void DialogRows::line(const std::string& text)
{
    if (measuring_) {
        // The font size includes the scale `u_`; dividing by it turns the height back into units.
        add(ImGui::GetFontSize() / u_);
        return;
    }
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    fittedTextLine(text);
    ImGui::PopStyleColor();
}

bool DialogRows::button(const char* label, bool primary)
{
    float height = primary ? look_.primaryHeight : look_.secondaryHeight;
    if (measuring_) {
        add(height);
        return false;
    }
    // A width of -1 spans the content width.
    return colorButton(label, {-1.0f, height * u_}, primary ? palette::accent : palette::ghost);
}

bool DialogRows::field(const char* id, const std::string& hint, char* buffer, size_t size, ImGuiInputTextFlags flags)
{
    if (measuring_) {
        // While measuring, no field is drawn and nothing is entered, so the callback sees no
        // input.
        add(ImGui::GetFrameHeight() / u_);
        if (!look_.compact)
            add(0.0f); // spacing under the field
        return false;
    }
    ImGui::SetNextItemWidth(-1.0f);
    bool entered = ImGui::InputTextWithHint(id, hint.c_str(), buffer, size, flags);
    if (!look_.compact)
        ImGui::Spacing();
    return entered;
}

void DialogRows::errorLine()
{
    if (measuring_) {
        if (!sessionState.errorShown)
            return;
        // Room for the error whole, up to a few lines; a longer one scrolls
        // in the room it gets. The usual look is always its full width; a
        // compact one is measured at the width it has at the interface
        // scale, which a smaller scale only widens.
        std::string text = translate(sessionState.errorText);
        float width = look_.compact
            ? std::min(kUsualLook.width * u_, ImGui::GetIO().DisplaySize.x - 2.0f * look_.margin * u_)
            : look_.width * u_;
        float wrap = width - 2.0f * look_.padding.x * u_ - 1.0f;
        // For example, an error wrapped to 5 lines is given room for 3 lines.
        add(std::min(wrappedLines(text, wrap), kErrorLinesShownWhole) * ImGui::GetFontSize() / u_);
        return;
    }
    drawErrorLine();
}

void DialogRows::beginDisabled(bool disabled)
{
    // Measuring pushes nothing, so begin and end calls stay paired only in the drawing pass.
    if (!measuring_)
        ImGui::BeginDisabled(disabled);
}

void DialogRows::endDisabled()
{
    if (!measuring_)
        ImGui::EndDisabled();
}

void drawMenuDialog(const char* id, float uiScale, const std::function<void(DialogRows&)>& rows)
{
    DialogRows usual = DialogRows::measuring(kUsualLook, uiScale);
    rows(usual);
    DialogRows compact = DialogRows::measuring(kCompactLook, uiScale);
    rows(compact);
    // The scale chooses the compact look only when the usual look's room does not fit the window.
    FittingScale scale(roomFor(kUsualLook, usual.height()), roomFor(kCompactLook, compact.height()), uiScale);
    const DialogLook& look = scale.compact ? kCompactLook : kUsualLook;
    const float u = scale.value;
    drawBackdrop();
    if (beginCenteredDialog(id, kUsualLook.width, u, look.padding, look.margin)) {
        // Sets the gap between items to the look's spacing, the gap that height() counted between
        // rows.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, look.spacing * u});
        DialogRows drawn = DialogRows::drawing(look, u);
        rows(drawn);
        ImGui::PopStyleVar();
    }
    // Called whether or not the dialog began, to pair it with the library's begin call.
    ImGui::End();
}
