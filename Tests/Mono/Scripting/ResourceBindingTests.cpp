#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "Classes/CrashReports.h"
#include "Classes/DeviceQueries.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Player/Resources/ResourceManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "Tests/Mono/Scripting/UnloadIsolation.h"

using namespace ScriptComponentFixture;

namespace
{
const int kTextAssetClassID = 49;

TextAsset* NewTextAsset(const char* name)
{
    TextAsset* asset = static_cast<TextAsset*>(NewObject(kTextAssetClassID));
    asset->SetName(name);
    return asset;
}

// A resources index of the test's own, in place of the player's while the
// fixture lives: text assets under textures/logo, ui, ui/button and
// uiextra/icon, and a game object with a script component under
// prefabs/holder.
struct ResourcesFixture
{
    Object* previous = GetGameManagerOrNull(kResourceManager);
    ResourceManager* resources = static_cast<ResourceManager*>(NewObject(147));
    std::vector<Object*> assets;
    TestGameObject prefab{"Holder"};

    ResourcesFixture()
    {
        SetGameManagerAtIndex(kResourceManager, resources);
        const char* paths[] = {"textures/logo", "ui", "ui/button", "uiextra/icon"};
        const char* names[] = {"Logo", "Ui", "Button", "Icon"};
        for (int i = 0; i < 4; ++i)
        {
            assets.push_back(NewTextAsset(names[i]));
            resources->AddResource(paths[i], assets.back());
        }
        prefab.AddScript("HoldingBehaviour");
        resources->AddResource("prefabs/holder", prefab.go);
    }
    ~ResourcesFixture()
    {
        SetGameManagerAtIndex(kResourceManager, previous);
        DestroyTestObject(resources);
        for (Object* asset : assets)
            DestroyTestObject(asset);
    }
};
} // namespace

// Paths fold A-Z; a wrong type gives null, a game object gives its
// component of the type; the asset-path loads answer null.
TEST(ResourcesBindings, LoadFindsByFoldedPathAndType)
{
    ResourcesFixture fixture;
    EXPECT_EQ("Logo|Logo|null|True|null|null|null", CallStaticString("ResourceProbes", "Loads"));
}

// A folder holds the entry of its own path and those under "path/", never a
// longer name sharing its start; the empty folder holds everything.
TEST(ResourcesBindings, LoadAllTakesTheFolderAndWhatIsUnderIt)
{
    ResourcesFixture fixture;
    EXPECT_EQ("Ui,Button|Logo,Ui,Button,Icon|Button|0", CallStaticString("ResourceProbes", "LoadAlls"));
}

TEST(ResourcesBindings, NullTypesAndEmptyBuiltinPathsAreRefused)
{
    ResourcesFixture fixture;
    EXPECT_EQ("NullReferenceException:(null)|NullReferenceException:(null)|NullReferenceException:(null)|"
              "ArgumentException:Invalid path|null",
              CallStaticString("ResourceProbes", "Refusals"));
}

// An asset made at run time has no file to be read again from: unloading
// it leaves it in place. Unloading unused assets hands back its operation,
// which then collects that asset once nothing refers to it.
TEST(ResourcesBindings, UnloadingLeavesRunTimeAssetsAndReturnsTheOperation)
{
    UnloadIsolation isolation;
    TextAsset* made = NewTextAsset("Made");
    const int id = made->GetInstanceID();
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(made));
    std::string answer;
    {
        LogCapture console;
        answer = CallStaticString("ResourceProbes", "Unloads", &arguments);
        EXPECT_NE(nullptr, ObjectFromInstanceID(id));
        for (int i = 0; i < 2000 && GetPreloadManager().IsLoading(); ++i)
        {
            GetPreloadManager().UpdatePreloading();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    EXPECT_EQ("True|True", answer);
    EXPECT_FALSE(GetPreloadManager().IsLoading());
    EXPECT_EQ(nullptr, ObjectFromInstanceID(id));
}

TEST(TextAssetBindings, TextEndsAtTheFirstZeroWhileBytesKeepEverything)
{
    TextAsset* asset = NewTextAsset("Bytes");
    asset->SetScriptText(EngineString("ab\0cd", 5));
    ScriptingArgumentList arguments;
    arguments.AddObject(GetOrCreateManagedWrapper(asset));
    EXPECT_EQ("ab|5|99", CallStaticString("ResourceProbes", "Text", &arguments));
    DestroyTestObject(asset);
}

// With render textures off every render-texture answer is false or 0,
// whatever the capability record says; memory sizes truncate.
TEST(SystemInfoBindings, AnswersComeFromTheCapabilityRecord)
{
    GfxDeviceCaps saved = gGraphicsCaps;
    gGraphicsCaps.videoMemoryMB = 255.9f;
    gGraphicsCaps.supportsRenderTextures = true;
    gGraphicsCaps.supportsRenderToCubemap = true;
    gGraphicsCaps.npotRenderTextureSupport = 2;
    gGraphicsCaps.supportsRenderTextureFormat[0] = true;
    gGraphicsCaps.supportsRenderTextureFormat[1] = true;
    gGraphicsCaps.maxMRTs = 4;
    gGraphicsCaps.shaderCaps = 30;
    gGraphicsCaps.maxTextureSize = 4096;
    gGraphicsCaps.rendererString = "Probe Renderer";
    gGraphicsCaps.npotSupport = 1;
    RenderTexture::SetEnabled(true);
    const std::string on = CallStaticString("DiagnosticsProbes", "Graphics");
    RenderTexture::SetEnabled(false);
    const std::string off = CallStaticString("DiagnosticsProbes", "Graphics");
    RenderTexture::SetEnabled(true);
    gGraphicsCaps = saved;
    EXPECT_EQ("255|-1|1|True|True|True|True|True|False|4|30|4096|Probe Renderer|1", on);
    EXPECT_EQ("255|-1|1|False|False|False|False|False|False|0|30|4096|Probe Renderer|1", off);
}

// The device's model, name and identifier reach scripts as the shell's
// device queries answer them (the identifier computed once).
TEST(SystemInfoBindings, DeviceTextsAreTheShellsAnswers)
{
    const std::string expected = GetHardwareModel() + "|" + QueryDeviceName() + "|" + QueryDeviceUniqueId();
    EXPECT_EQ(expected, CallStaticString("DiagnosticsProbes", "Device"));
    EXPECT_EQ(expected, CallStaticString("DiagnosticsProbes", "Device"));
}

TEST(ProfilerBindings, NoProfilerInThePlayerButRealMemoryTotals)
{
    std::string answer, text;
    {
        LogCapture console;
        answer = CallStaticString("DiagnosticsProbes", "ProfilerAnswers");
        text = console.Text();
    }
    EXPECT_EQ("False|False|True|0|True|True", answer);
    EXPECT_EQ(3, CountOccurrences(text, "Profiler is not supported in this build")) << text;
    EXPECT_EQ("KorvaException:This method only works with internal development builds.",
              CallStaticString("DiagnosticsProbes", "Reproduce"));
}

// The list is read once, oldest first; an undecodable report keeps the
// epoch and no text; removing every report empties the folder.
TEST(CrashReportBindings, ReportsAreListedOldestFirstAndRemoved)
{
    const std::string folder = CrashReportsFolder();
    mkdir(folder.c_str(), 0755);
    auto write = [&](const char* name, const std::string& content)
    {
        std::ofstream(folder + "/" + name, std::ios::binary) << content;
    };
    write("a", "KorvaCrashReport 1\nTime: 100.9\n\nsecond\n");
    write("b", "KorvaCrashReport 1\nTime: 50\n\nfirst\n");
    write("c", "KorvaCrashReport 1\nTime: 200\nThread: main\n\nthird\nline\n");
    write("d", "not a report");
    std::string listed, console;
    {
        LogCapture capture;
        listed = CallStaticString("DiagnosticsProbes", "Reports");
        console = capture.Text();
    }
    EXPECT_EQ("0:null;50:first;100:second;200:third/line;last=third\nline", listed);
    EXPECT_EQ(1, CountOccurrences(console, "CrashReporter: failed to init crash report"));
    EXPECT_EQ("0|True", CallStaticString("DiagnosticsProbes", "RemoveAll"));
    EXPECT_TRUE(ListCrashReports().empty());
}

// Report names come from scripts: one that is not a plain file name in the
// folder reads and removes nothing.
TEST(CrashReportBindings, NamesOutsideTheFolderAreRefused)
{
    const std::string folder = CrashReportsFolder();
    mkdir(folder.c_str(), 0755);
    const std::string outside = folder + "/../outside-report";
    std::ofstream(outside) << "KorvaCrashReport 1\n\nkept\n";
    double time = 7;
    std::string text = "unchanged";
    {
        LogCapture capture;
        EXPECT_FALSE(ReadCrashReport("../outside-report", &time, &text));
    }
    EXPECT_EQ(7, time);
    EXPECT_EQ("unchanged", text);
    EXPECT_FALSE(RemoveCrashReport("../outside-report"));
    EXPECT_FALSE(RemoveCrashReport(".."));
    EXPECT_TRUE(std::ifstream(outside).good());
    std::remove(outside.c_str());

}
