#pragma once

#include <iterator>

// The keyboard keys scripts can see, as one table: a key's number is the
// Value of its Enum.KeyCode item, and kScriptKeys names the items in that
// order. The application translates its window library's keys into these.
enum class ScriptKey : int {
    Unknown,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Zero, One, Two, Three, Four, Five, Six, Seven, Eight, Nine,
    Space, Return, Tab, Backspace, Escape,
    LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
    Up, Down, Left, Right,
};

struct ScriptKeyRow {
    ScriptKey key;
    const char* name;
};

inline constexpr ScriptKeyRow kScriptKeys[] = {
    {ScriptKey::Unknown, "Unknown"},
    {ScriptKey::A, "A"}, {ScriptKey::B, "B"}, {ScriptKey::C, "C"}, {ScriptKey::D, "D"},
    {ScriptKey::E, "E"}, {ScriptKey::F, "F"}, {ScriptKey::G, "G"}, {ScriptKey::H, "H"},
    {ScriptKey::I, "I"}, {ScriptKey::J, "J"}, {ScriptKey::K, "K"}, {ScriptKey::L, "L"},
    {ScriptKey::M, "M"}, {ScriptKey::N, "N"}, {ScriptKey::O, "O"}, {ScriptKey::P, "P"},
    {ScriptKey::Q, "Q"}, {ScriptKey::R, "R"}, {ScriptKey::S, "S"}, {ScriptKey::T, "T"},
    {ScriptKey::U, "U"}, {ScriptKey::V, "V"}, {ScriptKey::W, "W"}, {ScriptKey::X, "X"},
    {ScriptKey::Y, "Y"}, {ScriptKey::Z, "Z"},
    {ScriptKey::Zero, "Zero"}, {ScriptKey::One, "One"}, {ScriptKey::Two, "Two"},
    {ScriptKey::Three, "Three"}, {ScriptKey::Four, "Four"}, {ScriptKey::Five, "Five"},
    {ScriptKey::Six, "Six"}, {ScriptKey::Seven, "Seven"}, {ScriptKey::Eight, "Eight"},
    {ScriptKey::Nine, "Nine"},
    {ScriptKey::Space, "Space"},
    {ScriptKey::Return, "Return"},
    {ScriptKey::Tab, "Tab"},
    {ScriptKey::Backspace, "Backspace"},
    {ScriptKey::Escape, "Escape"},
    {ScriptKey::LeftShift, "LeftShift"},
    {ScriptKey::RightShift, "RightShift"},
    {ScriptKey::LeftControl, "LeftControl"},
    {ScriptKey::RightControl, "RightControl"},
    {ScriptKey::LeftAlt, "LeftAlt"},
    {ScriptKey::RightAlt, "RightAlt"},
    {ScriptKey::Up, "Up"},
    {ScriptKey::Down, "Down"},
    {ScriptKey::Left, "Left"},
    {ScriptKey::Right, "Right"},
};

// A KeyCode item's Value is its row's place, so every row must sit at its key.
constexpr bool scriptKeysInOrder()
{
    int place = 0;
    for (const ScriptKeyRow& row : kScriptKeys)
        if (static_cast<int>(row.key) != place++)
            return false;
    return true;
}
static_assert(scriptKeysInOrder());
static_assert(static_cast<int>(ScriptKey::Right) + 1 == static_cast<int>(std::size(kScriptKeys)));
