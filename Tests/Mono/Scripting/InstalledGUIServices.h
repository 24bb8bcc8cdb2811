#pragma once

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/Mono/ScriptBehaviourModules.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"

// The GUI module's services for the test's lifetime, as the player installs
// them at start-up, on a 640 x 960 screen.
struct InstalledGUIServices
{
    InstalledGUIServices() : gui(GetScriptGUIServices()), frame(GetPlayerFrameServices())
    {
        // The test data has no built-in skin: the GUI falls back to an empty
        // skin, a script object that needs its script.
        static MonoScript* skinScript =
            CreateMonoScriptForClass(TestClass("GUISkin", "KorvaEngine"));
        (void)skinScript;
        InstallIMGUIServices();
        ScriptComponentFixture::TakeTrace();
    }
    ~InstalledGUIServices()
    {
        GetScriptGUIServices() = gui;
        GetPlayerFrameServices() = frame;
    }
    ScriptGUIServices gui;
    PlayerFrameServices frame;
    // Layouts and windows are placed within the screen.
    struct Screen : ScreenManager
    {
        Screen() { SetWindowSize(640, 960); }
    } screen;
};
