/*
 * Checks how the client's fonts load and how they are used. With the headless interface's fonts
 * loaded, the atlas holds a regular default face and a bold face, and both cover Vietnamese
 * letters. loadFontsFrom tries its folders in order and returns the first one that holds both font
 * files. When no folder holds them, it leaves the built-in font, keeps boldFont null and writes
 * one warning line. Sized font pushes nest and each pop restores the size outside it.
 */
#include "support/headless_interface.h"
#include "support/temp_dir.h"
#include "ui/fonts.h"
#include "ui/interface_state.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

TEST(Fonts, LoadsRegularAsDefaultAndBoldWithVietnameseLetters)
{
    HeadlessInterface ui({800.0f, 600.0f}, true);
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Exactly two fonts are loaded, and index 0 is the one ImGui uses by default.
    ASSERT_EQ(atlas->Fonts.Size, 2);
    // rfind at position 0 returns 0 only when the debug name starts with the regular font's file
    // name.
    EXPECT_EQ(std::string(atlas->Fonts[0]->GetDebugName()).rfind("DejaVuSans.ttf", 0), 0u);
    ASSERT_NE(interfaceState.boldFont, nullptr);
    EXPECT_EQ(interfaceState.boldFont, atlas->Fonts[1]);
    // LegacySize is the size the bold face was added at.
    EXPECT_FLOAT_EQ(interfaceState.boldFont->LegacySize, 17.0f);
    for (ImFont* font : {atlas->Fonts[0], interfaceState.boldFont}) {
        // Both letters lie outside Latin-1, so each face must report glyphs beyond the basic
        // ranges.
        EXPECT_NE(font->IsGlyphInFont(0x1EA1), false); // ạ
        EXPECT_NE(font->IsGlyphInFont(0x0111), false); // đ
    }
}

TEST(Fonts, NoFontAnywhereFallsBackToTheBuiltInFontWithOneWarning)
{
    // A bare context, with no headless interface, so loadFontsFrom works on a fresh atlas that
    // this test owns and destroys.
    ImGuiContext* context = ImGui::CreateContext();
    testing::internal::CaptureStderr();
    // The empty string means no folder held the fonts.
    EXPECT_EQ(loadFontsFrom({"/nonexistent/fonts/", "/nonexistent/other/"}), "");
    std::string warnings = testing::internal::GetCapturedStderr();
    // Only the built-in font is left, and boldFont stays null, so code that draws bold text must
    // handle null.
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts.Size, 1);
    EXPECT_EQ(interfaceState.boldFont, nullptr);
    EXPECT_EQ(warnings.rfind("WARNING: ", 0), 0u) << warnings;
    // One newline means a single warning line, even though two folders were tried.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_NE(warnings.find("/nonexistent/other/"), std::string::npos) << warnings;
    ImGui::DestroyContext(context);
}

// The build puts the fonts beside the client; a folder that holds them comes
// before the ones after it, whatever those hold.
TEST(Fonts, TheFirstFolderHoldingTheFontsWinsWithoutAWarning)
{
    TempDir dir;
    std::string beside = dir.file("fonts/");
    std::filesystem::create_directories(beside);
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
        std::filesystem::copy_file(std::string(ZORV_BINARY_DIR) + "/fonts/" + file, beside + file);
    // The licence file is expected beside the built fonts.
    EXPECT_TRUE(std::filesystem::exists(std::string(ZORV_BINARY_DIR) + "/fonts/LICENSE-DejaVu.txt"));

    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
    testing::internal::CaptureStderr();
    // The empty folder is passed over, and kSystemFontFolder is never reached because the second
    // folder already holds both files.
    EXPECT_EQ(loadFontsFrom({dir.file("empty/"), beside, kSystemFontFolder}), beside);
    // Passing over a folder without the fonts writes no warning.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_EQ(atlas->Fonts.Size, 2);
    ASSERT_NE(interfaceState.boldFont, nullptr);
    for (ImFont* font : {atlas->Fonts[0], interfaceState.boldFont})
        EXPECT_TRUE(font->IsGlyphInFont(0x1EC7)); // ệ
    // boldFont points into this context's atlas, so it is cleared before the context is destroyed.
    interfaceState.boldFont = nullptr;
    ImGui::DestroyContext(context);
}

TEST(Fonts, SizedPushesNestAndRestoreTheOuterSize)
{
    HeadlessInterface ui({800.0f, 600.0f}, true);
    // Every pushed size is multiplied by 1.5 and then rounded: 17 gives 25.5, which rounds to 26;
    // 28 gives 42; 15 gives 22.5, which rounds to 23.
    ImGui::GetStyle().FontScaleMain = 1.5f;
    float sizes[5] = {};
    ImFont* fonts[3] = {};
    ui.frame([&] {
        ImGui::Begin("w", nullptr, ImGuiWindowFlags_NoSavedSettings);
        sizes[0] = ImGui::GetFontSize();
        ImGui::PushFont(interfaceState.boldFont, 28.0f);
        sizes[1] = ImGui::GetFontSize();
        fonts[0] = ImGui::GetFont();
        // The size changes while bold stays current.
        ImGui::PushFont(nullptr, 15.0f); // null keeps the current font
        sizes[2] = ImGui::GetFontSize();
        fonts[1] = ImGui::GetFont();
        ImGui::PopFont();
        sizes[3] = ImGui::GetFontSize();
        // After the inner pop, the unscaled base size is the outer push's 28 again.
        EXPECT_FLOAT_EQ(ImGui::GetStyle().FontSizeBase, 28.0f);
        ImGui::PopFont();
        sizes[4] = ImGui::GetFontSize();
        fonts[2] = ImGui::GetFont();
        ImGui::End();
    });
    // The library draws text at whole-pixel sizes.
    EXPECT_FLOAT_EQ(sizes[0], std::round(17.0f * 1.5f));
    EXPECT_FLOAT_EQ(sizes[1], std::round(28.0f * 1.5f));
    EXPECT_FLOAT_EQ(sizes[2], std::round(15.0f * 1.5f));
    EXPECT_FLOAT_EQ(sizes[3], std::round(28.0f * 1.5f));
    EXPECT_FLOAT_EQ(sizes[4], std::round(17.0f * 1.5f));
    EXPECT_EQ(fonts[0], interfaceState.boldFont);
    EXPECT_EQ(fonts[1], interfaceState.boldFont);
    // After both pops the default font is back.
    EXPECT_NE(fonts[2], interfaceState.boldFont);
}
