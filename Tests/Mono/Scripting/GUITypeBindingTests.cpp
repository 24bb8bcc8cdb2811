// The GUI's script types through the real embedded runtime: events and the
// key-string parser, styles with their borrowed states and offsets, contents,
// skins, settings, and GUIUtility outside a GUI pass.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

namespace
{
std::string Call(const char* method, ScriptingArgumentList* arguments = nullptr)
{
    World();
    return CallStaticString("GUITypeProbes", method, arguments);
}

// Skins are script objects of the engine assembly: the player's data lists
// their script, here it is registered once.
void RegisterSkinScript()
{
    World();
    MonoManager& manager = GetMonoManager();
    if (manager.FindScriptByClassName("GUISkin"))
        return;
    MonoScript* script = static_cast<MonoScript*>(NewObject(MonoScript::GetClassIDStatic()));
    script->SetNames("GUISkin", "KorvaEngine", "KorvaEngine.dll");
    script->RebuildFromClass(manager.GetEngineClass("GUISkin"));
    manager.RegisterScript(script->GetInstanceID());
}

std::string KeyStrings(const char* culture)
{
    ScriptingArgumentList arguments;
    arguments.AddString(culture);
    return Call("KeyStrings", &arguments);
}
} // namespace

// Entries: null, "", "#a", "a", "A", "^&%#up", "#return", "&space", "[enter]",
// "f15", "PAGE UP", "pgdown", "I", "INSERT", "tab", "#", "$a", "Escape".
TEST(GUIEventScripts, KeyStringsParseTheSameUnderEveryCulture)
{
    LogCapture capture;
    const std::string expected = "4:0:0:0|4:0:0:0|4:97:1:0|4:97:0:97|4:97:0:97|4:273:79:0|4:13:1:10|4:32:4:32|"
                                 "4:271:0:10|4:296:64:0|4:280:64:0|4:281:64:0|4:105:0:105|4:277:64:0|4:9:0:0|"
                                 "4:0:1:0|4:0:0:0|4:27:0:0";
    EXPECT_EQ(expected, KeyStrings("en-US"));
    // Turkish lower-cases "I" to a dotless i: key names must not follow it.
    EXPECT_EQ(expected, KeyStrings("tr-TR"));
    EXPECT_EQ(2, CountOccurrences(capture.Text(), "Unable to find key name that matches ''"));
    EXPECT_EQ(2, CountOccurrences(capture.Text(), "Unable to find key name that matches '$a'"));
}

TEST(GUIEventScripts, FieldsCopiesModifierBitsAndUse)
{
    EXPECT_EQ("11,0|17,1|Copy,0|1,1,0|3,2,x|12|ArgumentException", Call("EventFields"));
    EXPECT_EQ("True,True,False,False,True,False", Call("EventEquality"));
}

TEST(GUIEventScripts, TheMasterEventIsWhatTheGUIPassWritesInto)
{
    World();
    ASSERT_NE(nullptr, GUIManager::s_MakeMasterEventCurrent);
    GUIManager::s_MakeMasterEventCurrent();
    GUIState& state = GetGUIState();
    ASSERT_NE(&state.ownEvent, state.currentEvent);
    state.currentEvent->type = 7;
    // The master stays current until replaced; null selects it again.
    EXPECT_EQ("True,True,False,7", Call("MasterEvent"));
    state.currentEvent->type = 11;
}

TEST(GUIStyleScripts, OffsetsStatesAndTheirOwners)
{
    EXPECT_EQ("0,0,0,0|1,2,3,4,3,7|9,7,103,57|11,13,97,43|RectOffset (l:1 r:2 t:3 b:4)", Call("Offsets"));
    EXPECT_EQ("True,RGBA(0.000, 0.000, 0.000, 1.000)|True|RGBA(0.000, 1.000, 0.000, 1.000)|"
              "RGBA(0.000, 1.000, 0.000, 1.000)|RGBA(1.000, 0.000, 0.000, 1.000),RGBA(0.500, 0.000, 0.000, 1.000)",
              Call("States"));
    EXPECT_EQ("RGBA(0.250, 1.000, 0.750, 1.000)", Call("BorrowedOutlivesCollection"));
    EXPECT_EQ("NRE0,5,NRE", Call("ForgedAddresses"));
}

TEST(GUIStyleScripts, FieldsPaddedSizeAndWidthDependence)
{
    EXPECT_EQ("probe|15,7|False,True,False|LowerRight,Clip,2,3,12,Italic,False,False,True|True|GUIStyle 'probe'",
              Call("StyleFields"));
}

TEST(GUISkinScripts, ContentsSkinsAndSettings)
{
    RegisterSkinScript();
    std::string skins, logged;
    {
        LogCapture capture;
        skins = Call("Skins");
        logged = capture.Text();
    }
    EXPECT_EQ("True|21,True,True|True,True|True,True,RGBA(1.000, 0.000, 0.000, 1.000),True|True", skins);
    EXPECT_EQ(1, CountOccurrences(logged, "custom style 'BUTTON' is refused"));
    EXPECT_EQ(2, CountOccurrences(logged, "Unable to find style 'nothing'"));
    EXPECT_EQ("True,True|True,True,True|True|2,False,b|0,True|True", Call("Contents"));
    EXPECT_EQ("2,0.5,2,2|RGBA(1.000, 1.000, 1.000, 1.000),RGBA(0.500, 0.500, 1.000, 1.000),True,True",
              Call("Settings"));
}

TEST(GUIUtilityScripts, OutsideAGUIPass)
{
    EXPECT_EQ("ArgumentException|True,True,False|True,True,True,True|0,0,0,0|[]",
              Call("UtilityOutsideGUI"));
}
