#pragma once

#include <string>

// Luau that fills the script heap to its cap: each kind of value a host
// read or write could make (buffers for the bulk, threads, each datatype's
// value, tables) is made until the heap refuses it, into places made first,
// so none is left a free place in a page. fillAll() takes again whatever a
// collection frees; `places = nil` gives it all back.
inline const std::string kFillTheScriptHeap = R"(
    local places = table.create(400000, false)
    local used = 0
    local function keep(make)
        while used < #places do
            places[used + 1] = make()
            used += 1
        end
    end
    local makers = {
        function() return buffer.create(1048576) end, function() return buffer.create(65536) end,
        function() return buffer.create(4096) end, function() return coroutine.create(print) end,
        function() return Vector3.new() end, function() return Vector2.new() end,
        function() return CFrame.new() end, function() return UDim2.new() end,
        function() return UDim.new() end, function() return {} end,
        function() return table.create(16, 0) end, function() return table.create(256, 0) end,
        function() return table.create(4096, 0) end,
    }
    local function fillAll()
        for _, make in makers do pcall(keep, make) end
    end
    fillAll()
)";
