/*
 * Drives an InputManager through simulated frames and checks what its queries answer. State goes
 * in through SetKeyState, SetJoystickPosition and the mouse arrays; ProcessInput turns it into
 * axis values, GetAxis and the button queries read the results, and InputEndFrame clears what
 * belongs to a single frame. Other tests send the axis list through serialization and back, reach
 * the manager through the player's service tables, and exercise KeyBitSet by itself. The service
 * tables and the GUI focus query are process-wide, so the tests that install them also clear them
 * before they end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTreeValue.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerEngineServices.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"
#include "Runtime/Player/Time/TimeManager.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
// Frame length in seconds. Many expected values follow from it: a key axis moving at 3 per second
// changes by 0.3 per frame.
const float kDt = 0.1f;

// Gives each test a fresh manager with its default axes. Tests change the axes in place, so
// nothing may carry over from one test to the next.
class InputManagerTest : public PlayerObjectTest
{
protected:
    void SetUp() override
    {
        PlayerObjectTest::SetUp();
        input = MakeManager<InputManager>(kInputManager);
    }
    // An unknown name yields code 0 rather than an error, so a misspelled name here would quietly
    // address code 0.
    int Key(const char* name) { return InputManager::GetKeyCodeByName(name); }
    // One frame: transitions were reported before it, the axes update, the
    // per-frame state is cleared at its end.
    void Frame()
    {
        // The axes must update before the per-frame state is cleared. Down and up marks are gone
        // once Frame returns, so tests that check them call the two steps separately.
        input->ProcessInput(kDt);
        input->InputEndFrame();
    }
    // Returns a reference into the manager's own list, so writes reach the manager. The index is
    // not checked here, and a reference must not be kept across a resize of the list.
    InputAxis& Axis(size_t index) { return input->GetAxes()[index]; }
    InputManager* input = nullptr;
};
} // namespace

TEST_F(InputManagerTest, KeyNameTableNamesEveryCodeOnce)
{
    // Joystick buttons make up 240 of these: twelve groups of 20 starting at 330, the first for no
    // particular joystick. Joystick 11 button 19 is 330 + 11 * 20 + 19 = 569, which makes 570 the
    // first code past the end.
    EXPECT_EQ(GetKeyNameCount(), 478);
    const struct
    {
        int code;
        const char* name;
    } cases[] = {{8, "backspace"},
                 {32, "space"},
                 {48, "0"},
                 {64, "@"},
                 {97, "a"},
                 {122, "z"},
                 {127, "delete"},
                 {160, "world 0"},
                 {255, "world 95"},
                 {256, "[0]"},
                 {266, "[.]"},
                 {271, "enter"},
                 {272, "equals"},
                 {281, "page down"},
                 {282, "f1"},
                 {296, "f15"},
                 {313, "alt gr"},
                 {322, "undo"},
                 {323, "mouse 0"},
                 {329, "mouse 6"},
                 {330, "joystick button 0"},
                 {349, "joystick button 19"},
                 {350, "joystick 1 button 0"},
                 {569, "joystick 11 button 19"}};
    // Checks both directions, so that code to name and name to code stay inverses of each other.
    for (const auto& c : cases)
    {
        EXPECT_EQ(InputManager::GetKeyName(c.code), c.name) << c.code;
        EXPECT_EQ(InputManager::GetKeyCodeByName(c.name), c.code) << c.name;
    }
    // Codes without a name, and names that are not keys.
    for (int code : {0, 37, 65, 90, 128, 297, 299, 570, -1})
        EXPECT_EQ(InputManager::GetKeyName(code), "") << code;
    // The lookup is case-sensitive: "a" is code 97, while "A" and "Space" find nothing. "f16" and
    // "joystick 12 button 0" lie just past the last names of their groups.
    for (const char* name : {"A", "%", "Space", "", "joystick 12 button 0", "f16"})
        EXPECT_EQ(InputManager::GetKeyCodeByName(name), 0) << name;
}

TEST_F(InputManagerTest, DefaultAxesInOrder)
{
    // Order matters here. Six names occur twice, "Horizontal" at 0 and 9 for instance, and the
    // other tests address axes by these positions.
    const std::vector<std::string> names = {
        "Horizontal",        "Vertical",   "Fire1",    "Fire2", "Fire3", "Jump",  "Mouse X", "Mouse Y",
        "Mouse ScrollWheel", "Horizontal", "Vertical", "Fire1", "Fire2", "Fire3", "Jump"};
    // Stops the test on a wrong count, because the indexing below would otherwise run past the end
    // of the list.
    ASSERT_EQ(input->GetAxes().size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(Axis(i).m_Name, names[i].c_str()) << i;
    EXPECT_EQ(Axis(0).positiveButton, Key("right"));
    EXPECT_EQ(Axis(0).altNegativeButton, Key("a"));
    EXPECT_TRUE(Axis(0).snap);
    EXPECT_EQ(Axis(2).altPositiveButton, Key("mouse 0"));
    EXPECT_EQ(Axis(2).gravity, 1000.0f);
    EXPECT_EQ(Axis(8).type, InputAxis::kMouseMovement);
    // Axis number 2 selects mouseDelta[2], the element the mouse test sets to move "Mouse
    // ScrollWheel".
    EXPECT_EQ(Axis(8).axis, 2);
    EXPECT_EQ(Axis(10).type, InputAxis::kJoystickAxis);
    EXPECT_TRUE(Axis(10).invert);
    EXPECT_FLOAT_EQ(Axis(10).dead, 0.19f);
    EXPECT_EQ(Axis(14).positiveButton, Key("joystick button 3"));
    EXPECT_FALSE(input->GetQuitRequested());
    EXPECT_TRUE(input->GetEatKeyPressOnTextFieldFocus());
    EXPECT_TRUE(input->GetSimulateMouseWithTouches());
}

TEST_F(InputManagerTest, KeyAxisRisesFallsAndSnaps)
{
    input->SetKeyState(Key("right"), true);
    std::vector<float> values;
    for (int i = 0; i < 5; ++i)
    {
        Frame();
        values.push_back(input->GetAxis("Horizontal"));
    }
    // +3 per second: 0.3, 0.6, 0.9, then held at 1.
    EXPECT_NEAR(values[0], 0.3f, 1e-5);
    EXPECT_NEAR(values[2], 0.9f, 1e-5);
    // 0.9 + 0.3 would be 1.2, so the value is clamped. That makes an exact comparison possible
    // here, where the earlier frames need a tolerance.
    EXPECT_EQ(values[3], 1.0f);
    EXPECT_EQ(values[4], 1.0f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 1.0f);

    // Released: back towards 0 at 3 per second, never across it.
    input->SetKeyState(Key("right"), false);
    Frame();
    EXPECT_NEAR(input->GetAxis("Horizontal"), 0.7f, 1e-5);
    // The raw value follows the keys at once, while the smoothed one still has 0.7 to lose.
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), 0.0f);
    for (int i = 0; i < 5; ++i)
        Frame();
    // From 0.7 the frames give 0.4 and 0.1, then 0, since the last step stops at 0 instead of
    // reaching -0.2. The remaining frames leave it there.
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);

    // The opposite key while the value is positive snaps it to 0 first.
    input->SetKeyState(Key("d"), true);
    Frame();
    Frame();
    // The value is 0.6 by now. The positive key has to be released as the negative one goes down,
    // because holding both would freeze the value instead of snapping it.
    input->SetKeyState(Key("d"), false);
    input->SetKeyState(Key("left"), true);
    Frame();
    // The snap uses up this frame: the value is exactly 0 although the raw value is already -1,
    // and the move to -0.3 comes with the next frame.
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input->GetAxisRaw("Horizontal"), -1.0f);
    Frame();
    EXPECT_NEAR(input->GetAxis("Horizontal"), -0.3f, 1e-5);
}

TEST_F(InputManagerTest, BothDirectionsFreezeTheValue)
{
    input->SetKeyState(Key("up"), true);
    Frame();
    input->SetKeyState(Key("down"), true);
    Frame();
    Frame();
    // The 0.3 from the first frame survives two frames with both keys held. The directions cancel
    // to a raw value of 0, yet the value does not fall as it would after a release.
    EXPECT_NEAR(input->GetAxis("Vertical"), 0.3f, 1e-5);
    EXPECT_EQ(input->GetAxisRaw("Vertical"), 0.0f);
}

TEST_F(InputManagerTest, AxesOfOneNameGiveTheLargestMagnitude)
{
    // Axis 0 is the key "Horizontal", axis 9 the joystick one; of equal
    // magnitudes the earlier axis answers.
    const struct
    {
        float key, joystick, expected;
    } cases[] = {{0.4f, -0.7f, -0.7f}, {0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, -0.5f}, {0.25f, 0.5f, 0.5f}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        // Writes the values directly and runs no frame, so GetAxis must choose among the stored
        // values at the time of the call. The sign is kept: 0.4 against -0.7 answers -0.7.
        Axis(0).value = c.key;
        Axis(9).value = c.joystick;
        EXPECT_EQ(input->GetAxis("Horizontal"), c.expected) << c.key << " " << c.joystick;
    }
    EXPECT_EQ(input->GetAxis("horizontal"), 0.0f) << "names compare exactly";
    // A name that no axis has answers 0 instead of failing.
    EXPECT_EQ(input->GetAxis("Nothing"), 0.0f);
}

TEST_F(InputManagerTest, JoystickAxesUseDeadZoneInversionAndAnyJoystick)
{
    const struct
    {
        // Beyond the dead zone the rest of the range is stretched back to 0..1: 0.6 gives (0.6 -
        // 0.19) / 0.81, about 0.506. 0.1 lies inside the zone and gives 0; 1.5 would give about
        // 1.62 and is clamped to 1.
        float raw, expected;
    } cases[] = {{0.1f, 0.0f}, {0.6f, (0.6f - 0.19f) / 0.81f}, {-0.6f, -(0.6f - 0.19f) / 0.81f}, {1.5f, 1.0f}};
    for (const auto& c : cases)
    {
        // Joystick 2 feeds row 0 (any joystick), which the default axes read.
        input->SetJoystickPosition(2, 0, c.raw);
        input->ProcessInput(kDt);
        EXPECT_NEAR(Axis(9).value, c.expected, 1e-6) << c.raw;
        // The raw value skips both the dead zone and the clamp, so 0.1 and 1.5 come back
        // unchanged.
        EXPECT_EQ(Axis(9).rawValue, c.raw);
        EXPECT_EQ(input->GetJoystickPosition(0, 0), c.raw);
    }
    // The larger magnitude of two joysticks wins row 0.
    input->SetJoystickPosition(2, 0, 0.5f);
    input->SetJoystickPosition(3, 0, -0.9f);
    input->ProcessInput(kDt);
    // Magnitudes are compared without their signs, but the winner keeps its own: -0.9 beats 0.5.
    EXPECT_EQ(input->GetJoystickPosition(0, 0), -0.9f);

    // The default joystick "Vertical" axis is inverted.
    input->SetJoystickPosition(1, 1, 1.0f);
    input->ProcessInput(kDt);
    EXPECT_EQ(Axis(10).value, -1.0f);
    // Inversion applies to the raw value too, unlike the dead zone and the clamp.
    EXPECT_EQ(Axis(10).rawValue, -1.0f);

    // Out-of-range indices are ignored.
    input->SetJoystickPosition(12, 0, 1.0f);
    input->SetJoystickPosition(1, 20, 1.0f);
    input->SetJoystickPosition(-1, 0, 1.0f);
    // Reading with an out-of-range index answers 0, just as writing with one has no effect.
    EXPECT_EQ(input->GetJoystickPosition(12, 0), 0.0f);
    EXPECT_EQ(input->GetJoystickPosition(1, 20), 0.0f);
}

TEST_F(InputManagerTest, MouseAxesScaleTheFrameMovement)
{
    input->mouseDelta[0] = 10;
    input->mouseDelta[1] = -4;
    input->mouseDelta[2] = 2;
    input->ProcessInput(kDt);
    // Movement is scaled by 0.1 here: 10 becomes 1.0, -4 becomes -0.4 and a wheel step of 2
    // becomes 0.2.
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(input->GetAxis("Mouse Y"), -0.4f);
    EXPECT_FLOAT_EQ(input->GetAxisRaw("Mouse ScrollWheel"), 0.2f) << "mouse axes answer their scaled value";
    input->InputEndFrame();
    input->ProcessInput(kDt);
    // InputEndFrame cleared the movement, so a frame without new movement reads 0. Otherwise one
    // mouse move would keep driving the axis.
    EXPECT_EQ(input->GetAxis("Mouse X"), 0.0f);
}

TEST_F(InputManagerTest, ButtonsWithinOneFrameAndAcrossFrames)
{
    // Pressed and released before the frame: held, down and up in it.
    input->SetKeyState(Key("space"), true);
    input->SetKeyState(Key("space"), false);
    input->ProcessInput(kDt);
    EXPECT_TRUE(input->GetButton("Jump"));
    EXPECT_TRUE(input->GetButtonDown("Jump"));
    EXPECT_TRUE(input->GetButtonUp("Jump"));
    EXPECT_TRUE(input->GetAnyKey());
    EXPECT_TRUE(input->GetAnyKeyDown());
    input->InputEndFrame();
    // Before the frame ended, the press alone made the button count as held although the key was
    // already up. With the per-frame marks cleared, nothing is left to report.
    EXPECT_FALSE(input->GetButton("Jump"));
    EXPECT_FALSE(input->GetButtonUp("Jump"));
    EXPECT_FALSE(input->GetAnyKey());

    // Held across frames: down only in its first frame; repeats add nothing.
    input->SetKeyState(Key("mouse 0"), true);
    // No ProcessInput has run since the press: button queries read the key state directly and do
    // not wait for the axes to update.
    EXPECT_TRUE(input->GetButtonDown("Fire1"));
    input->InputEndFrame();
    input->SetKeyState(Key("mouse 0"), true);
    EXPECT_TRUE(input->GetButton("Fire1"));
    EXPECT_FALSE(input->GetButtonDown("Fire1"));
    EXPECT_TRUE(input->GetAnyKey());
    EXPECT_FALSE(input->GetAnyKeyDown());
    EXPECT_FALSE(input->GetButton("Fire2"));
    EXPECT_FALSE(input->GetButton("Unknown"));

    // A negative key counts for the held query; only key axes answer down
    // and up, whatever codes a mouse axis carries.
    input->SetKeyState(Key("left"), true);
    EXPECT_TRUE(input->GetButton("Horizontal"));
    // Gives a mouse axis a key code. The held query then honours it, but down and up stay false
    // because the axis type is not a key axis.
    Axis(6).positiveButton = Key("b");
    input->SetKeyState(Key("b"), true);
    EXPECT_TRUE(input->GetButton("Mouse X"));
    EXPECT_FALSE(input->GetButtonDown("Mouse X"));
    input->SetKeyState(Key("b"), false);
    EXPECT_FALSE(input->GetButtonUp("Mouse X"));
}

TEST_F(InputManagerTest, ResetInputAxesReleasesEverythingButTheMousePosition)
{
    input->SetKeyState(Key("right"), true);
    input->SetJoystickPosition(1, 0, 0.8f);
    input->mousePosition[0] = 12;
    input->mouseDelta[0] = 3;
    // Runs a frame first so that the axis has a value to lose; otherwise the zero checked after
    // the reset would show nothing.
    input->ProcessInput(kDt);
    input->ResetInputAxes();
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f);
    EXPECT_FALSE(input->GetAnyKey());
    EXPECT_EQ(input->GetJoystickPosition(1, 0), 0.0f);
    EXPECT_EQ(input->mouseDelta[0], 0.0f);
    EXPECT_EQ(input->mousePosition[0], 12.0f);
    // A second frame shows that the key and joystick states were cleared too. Had only the axis
    // values been zeroed, they would rise again here.
    input->ProcessInput(kDt);
    EXPECT_EQ(input->GetAxis("Horizontal"), 0.0f) << "the released key no longer drives the axis";
}

TEST_F(InputManagerTest, AxesAreStoredWithKeyNames)
{
    TypeTree tree;
    GenerateTypeTree(*input, tree, 0);
    const TypeTree* axes = FindTypeTreeNode(tree, "m_Axes");
    ASSERT_NE(axes, nullptr);
    EXPECT_STREQ(axes->m_Type.c_str(), "vector");
    EXPECT_TRUE(axes->m_MetaFlag & kInputAxisMetaFlag);
    // A vector node has one child, the array, whose last child describes the element type.
    ASSERT_EQ(axes->m_Children.size(), 1u);
    const TypeTree& array = axes->m_Children.front();
    const TypeTree& axis = array.m_Children.back();
    EXPECT_STREQ(axis.m_Type.c_str(), "InputAxis");
    EXPECT_EQ(axis.m_Version, 3);
    std::vector<std::string> children;
    for (const TypeTree& child : axis.m_Children)
        children.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
    // Order and types are the stored layout, so a change here affects how existing data is read.
    // The four buttons are strings in the data, although the manager holds them as integer codes.
    EXPECT_EQ(children,
              (std::vector<std::string>{"m_Name:string", "descriptiveName:string", "descriptiveNegativeName:string",
                                        "negativeButton:string", "positiveButton:string", "altNegativeButton:string",
                                        "altPositiveButton:string", "gravity:float", "dead:float", "sensitivity:float",
                                        "snap:bool", "invert:bool", "type:int", "axis:int", "joyNum:int"}));

    // The stored form of a changed list, edited by field as older data
    // might hold it: a key name the table lacks reads as code 0.
    input->GetAxes().resize(2);
    Axis(1).descriptiveName = "jump high";
    Axis(1).joyNum = 3;
    // Set to something other than 0 so that the check after loading can tell that the value was
    // left out of the data.
    Axis(1).value = 0.5f;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToVector(*input, bytes, 0);
    TypeTree stored;
    GenerateTypeTree(*input, stored, 0);
    TypeTreeValue value;
    size_t position = 0;
    ASSERT_TRUE(ReadTypeTreeValue(stored, bytes.data(), bytes.size(), position, value));
    // In the value tree the array's children are the elements themselves, so
    // children[0].children[0] is the first axis. It is a reference into value, which is why the
    // edit below ends up in the bytes written from value.
    TypeTreeValue& first = value.FindChild("m_Axes")->children[0].children[0];
    EXPECT_EQ(GetString(*first.FindChild("positiveButton")), "right");
    EXPECT_EQ(GetString(*first.FindChild("altNegativeButton")), "a");
    SetString(*first.FindChild("negativeButton"), "A");
    std::vector<uint8_t> edited;
    // Writes the whole value out again instead of patching the bytes, since the new key name has a
    // different length from the old one.
    WriteTypeTreeValue(value, edited);
    dynamic_array<uint8_t> editedBytes(kMemTempAlloc);
    editedBytes.assign(edited.begin(), edited.end());

    InputManager* loaded = MakeManager<InputManager>(kInputManager);
    ASSERT_TRUE(ReadObjectFromVector(*loaded, editedBytes, 0));
    ASSERT_EQ(loaded->GetAxes().size(), 2u);
    EXPECT_EQ(loaded->GetAxes()[0].positiveButton, Key("right"));
    EXPECT_EQ(loaded->GetAxes()[0].negativeButton, 0);
    EXPECT_EQ(loaded->GetAxes()[0].altNegativeButton, Key("a"));
    EXPECT_EQ(loaded->GetAxes()[1].descriptiveName, "jump high");
    EXPECT_EQ(loaded->GetAxes()[1].joyNum, 3);
    EXPECT_EQ(loaded->GetAxes()[1].value, 0.0f) << "values are not stored";
    // Holding "left" no longer moves the loaded axis.
    loaded->SetKeyState(Key("left"), true);
    loaded->ProcessInput(kDt);
    // The "left" key is held, but the unknown name "A" was loaded as code 0, so no negative key
    // drives this axis.
    EXPECT_EQ(loaded->GetAxes()[0].value, 0.0f);

    // Reset brings back exactly the default axes.
    loaded->Reset();
    EXPECT_EQ(loaded->GetAxes().size(), 15u);
    EXPECT_EQ(loaded->GetAxes()[1].m_Name, "Vertical");
}

namespace
{
bool s_GUIWindowFocused = false;
// Stands in for the GUI's query. It is a plain function, so its answer has to come from a
// file-level variable that the test switches.
bool GUIWindowFocused()
{
    return s_GUIWindowFocused;
}
} // namespace

// The eat-key-press flag also reads true while a GUI window has the focus,
// through the query the GUI installs.
TEST_F(InputManagerTest, EatKeyPressFollowsTheFlagOrAFocusedGUIWindow)
{
    EXPECT_TRUE(input->GetEatKeyPressOnTextFieldFocus());
    input->SetEatKeyPressOnTextFieldFocus(false);
    EXPECT_FALSE(input->GetEatKeyPressOnTextFieldFocus());
    SetFocusedGUIWindowQuery(&GUIWindowFocused);
    // An installed query that answers false leaves the result to the flag. The two are combined
    // with a logical or.
    EXPECT_FALSE(input->GetEatKeyPressOnTextFieldFocus());
    s_GUIWindowFocused = true;
    EXPECT_TRUE(input->GetEatKeyPressOnTextFieldFocus());
    // A null pointer removes the query, and the result depends on the flag alone again even though
    // the variable is still true. The query is not part of the fixture, so it would otherwise stay
    // installed for later tests.
    SetFocusedGUIWindowQuery(nullptr);
    EXPECT_FALSE(input->GetEatKeyPressOnTextFieldFocus());
}

TEST_F(InputManagerTest, FrameStepsAndQuitRequestReachTheManager)
{
    // A frame of exactly 0.1 s.
    TimeManager* time = MakeManager<TimeManager>(kTimeManager);
    // A capture rate fixes the delta time at 1 / 10 s however long the test really takes, which
    // makes the axis value below predictable.
    time->SetCaptureFramerate(10);
    time->Update();
    ASSERT_FLOAT_EQ(time->GetDeltaTime(), 0.1f);
    // Fills the two service tables read below. The calls through frame and runtime depend on this
    // having run.
    InstallPlayerEngineServices();
    PlayerFrameServices& frame = GetPlayerFrameServices();
    PlayerRuntimeServices& runtime = GetPlayerRuntimeServices();

    runtime.setQuitFlag(true);
    // The flag set through the runtime table is stored in the manager, so both ways of reading it
    // must agree.
    EXPECT_TRUE(input->GetQuitRequested());
    EXPECT_TRUE(runtime.getQuitFlag());
    runtime.setQuitFlag(false);
    EXPECT_FALSE(runtime.getQuitFlag());

    input->SetKeyState(Key("right"), true);
    frame.processInput();
    // The time manager's frame delta time drives the axes.
    EXPECT_FLOAT_EQ(input->GetAxis("Horizontal"), 0.3f);
    EXPECT_TRUE(input->GetButtonDown("Horizontal"));
    frame.inputEndFrame();
    EXPECT_FALSE(input->GetButtonDown("Horizontal"));

    EXPECT_FALSE(frame.getInputConsumed());
    input->SetTextFieldInput(true);
    EXPECT_TRUE(frame.getInputConsumed());
    // "right" is still held from above, so GetAnyKey would answer true without this reset.
    frame.inputResetAll();
    EXPECT_FALSE(input->GetAnyKey());

    // Without the manager the steps do nothing and no quit is asked for.
    DeleteObject(input);
    frame.processInput();
    frame.inputEndFrame();
    runtime.setQuitFlag(true);
    EXPECT_FALSE(runtime.getQuitFlag());
    // Puts both tables back to their default state, so that later tests do not call into the
    // services installed here.
    GetPlayerFrameServices() = PlayerFrameServices{};
    GetPlayerRuntimeServices() = PlayerRuntimeServices{};
}

TEST(KeyBitSetTest, ResizeKeepsBitsFillsNewOnesAndForgetsCutOnes)
{
    KeyBitSet bits;
    // No fill value is given, and the new bits start cleared.
    bits.Resize(40);
    EXPECT_FALSE(bits.Any());
    bits.Set(3, true);
    bits.Set(35, true);
    // Only bits 40 to 69 take the fill value. Bit 36 was inside the old size and stays clear.
    bits.Resize(70, true);
    EXPECT_TRUE(bits.Test(3));
    EXPECT_FALSE(bits.Test(36)) << "existing bits are kept";
    EXPECT_TRUE(bits.Test(40));
    EXPECT_TRUE(bits.Test(69));
    // Testing past the end answers false, even though the bits just before it are set.
    EXPECT_FALSE(bits.Test(70));

    // Cut below bit 35: the cut bits no longer count, and growing again
    // fills them with the new value.
    bits.Set(3, false);
    // Bits 0 to 32 remain and all are clear, now that bit 3 is off. Bit 35 and the filled bits
    // from 40 up are cut, so Any must ignore them.
    bits.Resize(33);
    EXPECT_FALSE(bits.Test(35));
    EXPECT_FALSE(bits.Any());
    bits.Resize(40, false);
    // Bit 35 was set before the cut. It has to come back with the fill value, not with its old
    // state.
    EXPECT_FALSE(bits.Test(35));
    EXPECT_FALSE(bits.Any());
}
