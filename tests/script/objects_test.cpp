// Instance.new and the properties of the script-created classes: defaults,
// writes with their clamps and cuts, read-only keys, the notifications that
// follow a set and sounds.
#include "script_fixture.h"

#include "platform/character_cut.h"

#include "script/instance_kinds.h"
#include "script/runtime_core.h"

namespace {

// Fixture whose runtime reports object changes and sound plays and stops into the members below,
// so each test can check what a script's writes sent to the host.
class ObjectMembers : public ScriptFixture {
protected:
    // Starts on the client side; TeamsListTheirPlayers calls useRuntime again to rebuild the
    // runtime on the server side.
    ObjectMembers() { useRuntime(ScriptSide::Client); }

    void useRuntime(ScriptSide side)
    {
        // The recording callbacks are extended rather than replaced, so chat and printed output
        // are still captured alongside the object and sound hooks.
        ScriptCallbacks callbacks = recordingCallbacks();
        callbacks.objectsChanged = [this]() { ++objectReports; };
        callbacks.playSound = [this](const ScriptSoundEvent& event) { played.push_back(event); };
        callbacks.stopSound = [this](int id) { stopped.push_back(id); };
        // rebuild makes a new runtime, so anything a script made under an earlier runtime is not
        // carried over; the counters below keep their values across the call.
        rebuild(callbacks, side);
    }

    // Counts objectsChanged calls; each test starts from a fresh fixture, so this begins at zero.
    int objectReports = 0;
    // Every playSound event in order, so tests can index the first, third and so on.
    std::vector<ScriptSoundEvent> played;
    // The ids passed to stopSound in order, duplicates included, so a double stop would show
    // twice.
    std::vector<int> stopped;
};

TEST_F(ObjectMembers, NewObjectsReadTheirClassDefaults)
{
    // A TextButton reads "Button" as its Text where a Frame reads its class name as Name; a new
    // object has no Parent, and a TextBox starts with both texts empty.
    EXPECT_EQ(printed(R"(
        local f = Instance.new("Frame")
        print(f.Name, f.Size, f.BackgroundColor3, f.ZIndex, f.Visible, f.Parent, f.AnchorPoint)
        local b = Instance.new("TextButton")
        print(b.Text, b.Size, b.BackgroundColor3, b.TextXAlignment, b.TextSize)
        local box = Instance.new("TextBox")
        print(box.Text == "", box.PlaceholderText == "", Instance.new("ImageLabel").BackgroundTransparency)
        local list = Instance.new("UIListLayout")
        print(list.FillDirection, list.SortOrder, list.Padding, list.CellSize)
        print(Instance.new("UICorner").CornerRadius, Instance.new("UIStroke").Thickness)
        print(Instance.new("Sound").Volume, Instance.new("Team").AutoAssignable, Instance.new("Tool").RequiresHandle)
        print(Instance.new("ClickDetector").MaxActivationDistance, Instance.new("IntValue").Value)
        print(Instance.new("StringValue").Value == "", Instance.new("BoolValue").Value)
    )"),
              (std::vector<std::string> {
                  "Frame\t{0, 100}, {0, 100}\t1, 1, 1\t1\ttrue\tnil\t0, 0",
                  "Button\t{0, 200}, {0, 50}\t0.88, 0.88, 0.88\tEnum.TextXAlignment.Center\t18",
                  "true\ttrue\t1",
                  "Enum.FillDirection.Vertical\tEnum.SortOrder.LayoutOrder\t0, 0\t{0, 100}, {0, 100}",
                  "0, 8\t1",
                  "0.5\ttrue\ttrue",
                  "32\t0",
                  "true\tfalse",
              }));
}

TEST_F(ObjectMembers, WritesClampCutAndConvert)
{
    // Worked clamps from the expected lines: IntValue rounds halves away from zero (2.5 to 3, -2.5
    // to -3) and NumberValue keeps 2.5; Text takes 42 as "42", nil leaves it nil, and 600 bytes
    // are cut to 500; TextSize 2 rises to 6; colour channels clamp to 0..1; ZIndex 3.9 and
    // LayoutOrder -2.5 truncate to 3 and -2; ZIndex 1e300 stops at 2147483647; NaN transparency
    // becomes 0; Volume stops at 10; SoundId keeps 47 bytes; negative Thickness and distance
    // become 0; ToolTip keeps 100 bytes; AnchorPoint is not clamped.
    EXPECT_EQ(printed(R"(
        local i, n = Instance.new("IntValue"), Instance.new("NumberValue")
        i.Value = 2.5
        local a = i.Value
        i.Value = -2.5
        n.Value = 2.5
        print(a, i.Value, n.Value)
        local label = Instance.new("TextLabel")
        label.Text = 42
        local t = label.Text
        label.Text = nil
        print(t, label.Text, #(function() label.Text = string.rep("y", 600) return label.Text end)())
        label.TextSize = 2
        label.TextColor3 = Color3.new(2, 0.5, -1)
        label.ZIndex = 3.9
        label.LayoutOrder = -2.5
        print(label.TextSize, label.TextColor3, label.ZIndex, label.LayoutOrder)
        label.ZIndex = 1e300
        label.BackgroundTransparency = 0/0
        print(label.ZIndex, label.BackgroundTransparency)
        local sound = Instance.new("Sound")
        sound.Volume = 20
        sound.SoundId = string.rep("z", 60)
        print(sound.Volume, #sound.SoundId)
        local stroke = Instance.new("UIStroke")
        stroke.Thickness = -1
        local click = Instance.new("ClickDetector")
        click.MaxActivationDistance = -5
        print(stroke.Thickness, click.MaxActivationDistance)
        local tool = Instance.new("Tool")
        tool.RequiresHandle = false
        tool.ToolTip = string.rep("t", 150)
        print(tool.RequiresHandle, #tool.ToolTip)
        local list = Instance.new("UIListLayout")
        list.FillDirection = "Horizontal"
        list.HorizontalAlignment = Enum.HorizontalAlignment.Center
        print(list.FillDirection, list.HorizontalAlignment)
        local gui = Instance.new("Frame")
        gui.AnchorPoint = Vector2.new(2, -1)
        gui.Position = UDim2.new(0.5, 10, 1, -20)
        print(gui.AnchorPoint, gui.Position)
    )"),
              (std::vector<std::string> {
                  "3\t-3\t2.5",
                  "42\tnil\t500",
                  "6\t1, 0.5, 0\t3\t-2",
                  "2147483647\t0",
                  "10\t47",
                  "0\t0",
                  "true\t100",
                  "Enum.FillDirection.Horizontal\tEnum.HorizontalAlignment.Center",
                  "2, -1\t{0.5, 10}, {1, -20}",
              }));
}

// Every text a script stores is cut to its length in bytes without
// splitting a character: what is kept is valid UTF-8 (utf8.len answers),
// one character shorter than the cut where a character reaches across it.
TEST_F(ObjectMembers, TextsCutToTheirLengthKeepWholeCharacters)
{
    // The part is added before the script runs, so workspace.Plate resolves to it.
    addPart("Plate");
    // Traced cuts: 40 two-byte é make 80 bytes, cut at 63, which keeps 31 whole characters, 62
    // bytes; "x" plus 30 three-byte ễ cut at 63 keeps 1 + 3·20 = 61; 200 ễ (600 bytes) cut at 500
    // keeps 498; 100 ễ cut at 200 keeps 198; "x" plus 60 four-byte emoji cut at 200 keeps 1 + 4·49
    // = 197.
    EXPECT_EQ(printed(R"(
        local function kept(v) return #v, utf8.len(v) ~= nil end
        local p = workspace.Plate
        p.Name = string.rep("é", 40)
        print(kept(p.Name))
        local folder = Instance.new("Folder")
        folder.Name = "x" .. string.rep("ễ", 30)
        print(kept(folder.Name))
        local label = Instance.new("TextLabel")
        label.Text = string.rep("ễ", 200)
        print(kept(label.Text))
        local box = Instance.new("TextBox")
        box.PlaceholderText = string.rep("ễ", 100)
        print(kept(box.PlaceholderText))
        local value = Instance.new("StringValue")
        value.Value = "x" .. string.rep("😀", 60)
        print(kept(value.Value))
    )"),
              (std::vector<std::string> {"62\ttrue", "61\ttrue", "498\ttrue", "198\ttrue", "197\ttrue"}));

    // The chat line an error becomes, cut to 200 bytes.
    std::string message;
    // 100 three-byte characters make 300 bytes, so the chat line must be cut and the cut falls
    // inside the message.
    for (int i = 0; i < 100; ++i)
        message += "ễ";
    // Earlier output is dropped so the single line expected below is the one from this error.
    chat.clear();
    // The error text is only allowed between 198 and 200 bytes, which is the room a 200-byte cut
    // leaves when it backs off a split three-byte character.
    run("Long", "error('" + message + "')");
    ASSERT_EQ(chat.size(), 1u);
    const std::string& line = chat[0];
    EXPECT_LE(line.size(), 200u);
    EXPECT_GE(line.size(), 198u);
    // Ends on a whole character: what follows it could start a new one.
    EXPECT_EQ(wholeCharactersLength(line + "\x80", line.size()), line.size()) << line;
}

TEST_F(ObjectMembers, ReadOnlyAndUnknownKeysFail)
{
    // Each case pairs one statement with the exact error text errorOf must return for it.
    struct Case {
        const char* statement;
        const char* error;
    };
    // The cases cover read-only members, members of another class, unknown and numeric keys, reads
    // of absent members, values of the wrong type, unknown enum names, an unsupported class name,
    // a method called on another object, and a parent the class may not have.
    const Case cases[] = {
        {"Instance.new('UIListLayout').CellSize = UDim2.new()", "CellSize is not a settable property of UIListLayout"},
        {"Instance.new('UIGridLayout').Padding = UDim.new()", "Padding is not a settable property of UIGridLayout"},
        {"Instance.new('Sound').IsPlaying = true", "IsPlaying is not a settable property of Sound"},
        {"Instance.new('Folder').Value = 1", "Value is not a settable property of Folder"},
        {"Instance.new('IntValue').Changed = 1", "Changed is not a settable property of IntValue"},
        {"Instance.new('Folder').Bogus = 1", "Bogus is not a settable property of Folder"},
        {"Instance.new('Folder')[1] = 1", "1 is not a settable property of Folder"},
        {"Instance.new('Frame')['Volume'] = 1", "Volume is not a settable property of Frame"},
        {"return Instance.new('Folder').Size", "Size is not a valid member of Folder"},
        {"return Instance.new('TextBox').ClearTextOnFocus", "ClearTextOnFocus is not a valid member of TextBox"},
        {"Instance.new('IntValue').Value = 'x'", "invalid argument #3 to '__newindex' (number expected, got string)"},
        {"Instance.new('Frame').Size = 5", "invalid argument #3 to '__newindex' (UDim2 expected, got number)"},
        {"Instance.new('UIListLayout').SortOrder = 'Nope'", "'Nope' is not a valid SortOrder"},
        {"Instance.new('part')", "Instance.new(\"part\") is not supported"},
        {"Instance.new('Sound').Play(workspace)", "invalid argument #1 to 'Play' (Sound expected, got Instance)"},
        {"Instance.new('Folder', workspace.Me)", "Folder cannot be parented to Model"},
    };
    // Player "Me" supplies workspace.Me, the Model that the last case tries to parent a Folder to.
    runtime->playerAdded(1, "Me", 1);
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.statement), c.error) << c.statement;
    // A failed write leaves Size at its default. Writing 2.6 through the same key gives 3 on an
    // IntValue, true on a BoolValue and "2.6" on a StringValue, and a Volume of 20 on a key built
    // from string calls still clamps to 10.
    EXPECT_EQ(printed(R"(
        local f = Instance.new("Frame")
        pcall(function() f.Size = 5 end)
        print(f.Size)
        local box = Instance.new("TextBox")
        box.ClearTextOnFocus = false
        -- Keys made while the script runs find the same members.
        local key = "Val"
        local values = {Instance.new("IntValue"), Instance.new("BoolValue"), Instance.new("StringValue")}
        for _, value in values do
            value[key .. "ue"] = 2.6
        end
        local sound = Instance.new("Sound")
        sound[string.lower("VOLUME"):gsub("^v", "V")] = 20
        print(values[1].Value, values[2].Value, values[3].Value, sound.Volume)
    )"),
              (std::vector<std::string> {"{0, 100}, {0, 100}", "3\ttrue\t2.6\t10"}));
}

TEST_F(ObjectMembers, ValueSetsNotifyAndFireChangedEveryTime)
{
    // Both sets print 200: the 300-byte value is cut to 200 bytes, and Changed fires again even
    // though the second set stores the same text.
    EXPECT_EQ(printed(R"(
        local v = Instance.new("StringValue")
        v.Changed:Connect(function(value) print(#value) end)
        v.Value = string.rep("s", 300)
        v.Value = v.Value
        local frame = Instance.new("Frame")
        frame.Visible = false
    )"),
              (std::vector<std::string> {"200", "200"}));
    // Three object reports follow from the three property sets above.
    EXPECT_EQ(objectReports, 3);
}

TEST_F(ObjectMembers, SoundsPlayWhereTheyAreAndStop)
{
    // The Box is registered with physics before the script runs so the Sound parented to it plays
    // at its position; parts is a deque, so the address taken from back() stays valid across later
    // push_backs.
    Part box;
    box.name = "Box";
    box.position = {3.0f, 4.0f, 5.0f};
    parts.push_back(box);
    physics.addPart(&parts.back());
    EXPECT_EQ(printed(R"(
        local s = Instance.new("Sound", workspace.Box)
        s.SoundId = "sounds/boom.ogg"
        s.Playing = true
        s:Play()
        print(s.IsPlaying)
        s:Stop()
        s:Stop()
        print(s.Playing)
        local loose = Instance.new("Sound")
        game:GetService("SoundService"):PlayLocalSound(loose)
        print(loose.Playing)
        print(select(2, pcall(function() game:GetService("SoundService"):PlayLocalSound(workspace) end)))
        s.Playing = true
        s:Destroy()
    )"),
              (std::vector<std::string> {"true", "false", "false", "Test:13: PlayLocalSound expects a Sound"}));
    // Four plays: the Playing set, Play, PlayLocalSound on the loose sound, and the final Playing
    // set before Destroy.
    ASSERT_EQ(played.size(), 4u);
    // played[0] is the first play of s, positioned at the Box and carrying the SoundId set before
    // it.
    EXPECT_EQ(played[0].id, 1000000);
    EXPECT_TRUE(played[0].positional);
    EXPECT_EQ(played[0].position, glm::vec3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(played[0].soundId, "sounds/boom.ogg");
    // The third play comes from PlayLocalSound; it has id -1 and no position, unlike the sound
    // under the Box.
    EXPECT_EQ(played[2].id, -1);
    EXPECT_FALSE(played[2].positional);
    // The second play stops the first; Stop twice stops once; Destroy stops.
    EXPECT_EQ(stopped, (std::vector<int> {1000000, 1000000, 1000000}));
    // The parent set, the SoundId set and the Destroy.
    EXPECT_EQ(objectReports, 3);
}

TEST_F(ObjectMembers, TeamsListTheirPlayers)
{
    // Teams are created and assigned here on the server side.
    useRuntime(ScriptSide::Server);
    runtime->playerAdded(1, "A", 1);
    runtime->playerAdded(2, "B", 2);
    // Color3.new(1, 2, -1) stored as TeamColor reads back as Color 1, 1, 0 after clamping.
    // GetPlayers lists only B, who joined the team, out of two players, and destroying the team
    // leaves B neutral.
    EXPECT_EQ(printed(R"(
        local red = Instance.new("Team", game:GetService("Teams"))
        red.TeamColor = Color3.new(1, 2, -1)
        game.Players.B.Team = red
        local list = red:GetPlayers()
        print(#list, list[1].Name, red.Color, #game.Players:GetPlayers())
        red:Destroy()
        print(game.Players.B.Neutral)
    )"),
              (std::vector<std::string> {"1\tB\t1, 1, 0\t2", "true"}));
}

TEST_F(ObjectMembers, TheObjectCapCountsDestroyedRecords)
{
    // Ten folders made and destroyed at once still hold their records, which the fill below relies
    // on.
    EXPECT_EQ(printed(R"(
        for i = 1, 10 do Instance.new("Folder"):Destroy() end
    )"),
              std::vector<std::string> {});
    // createObject returns a negative index once the cap is hit, so this loop fills every
    // remaining slot.
    while (runtime->core().createObject("Folder", "Filler") >= 0) {
    }
    EXPECT_EQ(errorOf("Instance.new('Folder')"), "instance limit reached");
    // The record list equals the cap exactly, with the ten destroyed records counted in it.
    EXPECT_EQ(int(runtime->core().objects.size()), kObjectLimit);
}

TEST_F(ObjectMembers, TextFromAToStringThatMakesObjectsStaysSound)
{
    // The __tostring conversion makes 200 objects in the middle of the Text write; the label must
    // still end up holding the converted "made".
    EXPECT_EQ(printed(R"(
        local label = Instance.new("TextLabel")
        local sneaky = setmetatable({}, {__tostring = function()
            for i = 1, 200 do Instance.new("Folder") end
            return "made"
        end})
        label.Text = sneaky
        print(label.Text)
    )"),
              (std::vector<std::string> {"made"}));
}

} // namespace
