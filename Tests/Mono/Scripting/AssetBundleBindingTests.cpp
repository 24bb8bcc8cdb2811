/*
 * Checks that scripts can open an asset bundle from memory, from a file and from a web download,
 * and use what is in it. Each test builds the same small bundle into a temporary folder, hands it
 * to static script probes and compares the strings they answer with. Script objects are kept in GC
 * handles between probe calls. Loads that finish in the background are driven by pumping the
 * preload manager, so a result is read only after that pump or, for a download, after the wait for
 * the probe.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>

#include "Classes/iPhoneWWW.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tests/Mono/Scripting/ScriptComponentFixture.h"
#include "Tests/Mono/Scripting/WebProbeSupport.h"
#include "Tests/TempFolders.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"

using namespace ScriptComponentFixture;

namespace
{
// A bundle listing "crystal" (a game object with its transform, preloaded
// with it) and "shard" (a plain game object), packed raw into `name`.
const char kCrystalBundle[] = R"(file CAB-crystals
object 1 AssetBundle
  m_Name = "crystals"
  m_PreloadTable = [ref 2, ref 3, ref 4]
  m_Container = [["crystal", [0, 2, ref 2]], ["shard", [2, 1, ref 4]]]
  m_MainAsset = [0, 2, ref 2]
  m_RuntimeCompatibility = 1
object 2 GameObject
  m_Name = "Crystal"
  component 3
object 3 Transform
  m_LocalPosition.x = 5
object 4 GameObject
  m_Name = "Shard"
  component 5
object 5 Transform
)";

// Builds the bundle into the test's folder; the builder's persistent manager
// is replaced by a fresh one for the test world, as the player starts.
std::string BuildCrystalBundle(const TempFolder& bundles, const char* name)
{
    // An empty path stands for failure, and the callers assert on it before they open anything.
    if (!bundles.Made())
        return "";
    const std::string folder = bundles.Path();
    // The closing line names the output, so "crystals.raw" gives "bundle crystals.raw raw 3
    // CAB-crystals".
    const std::string text = std::string(kCrystalBundle) + "bundle " + name + " raw 3 CAB-crystals\n";
    DataDescription description;
    std::string error;
    bool built = ParseDataDescription(text, "crystals.txt", description, error);
    // Remembered before the managers are swapped, and put back once the build is over.
    MonoManager* world = &GetMonoManager();
    {
        LogCapture quiet;
        CleanupPersistentManager();
        CreatePathNamePersistentManager();
        // A failed parse skips the build through the short circuit, but the managers are still
        // swapped, so the test world ends up in the same state either way.
        built = built && BuildDataFolder(description, "crystals.txt", folder, error);
        CleanupPersistentManager();
        CreatePathNamePersistentManager();
    }
    SetMonoManager(world);
    world->RebuildClassIDMap();
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded here and the empty path stops the caller.
    EXPECT_TRUE(built) << error;
    return built ? folder + "/" + name : "";
}

// Gives up after 2000 rounds of 2 ms, about four seconds, without reporting it; the checks after
// the call have to notice an unfinished load.
void FinishPreloading()
{
    for (int i = 0; i < 2000 && GetPreloadManager().IsLoading(); ++i)
    {
        GetPreloadManager().UpdatePreloading();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A probe of BundleProbes called with the objects the handles hold (0 for
// null).
ScriptingObjectPtr CallProbe(const char* method, std::initializer_list<ScriptingGCHandle> held)
{
    ScriptingArgumentList arguments;
    // Targets are looked up only now, for the call itself; between calls the handles are what
    // keeps the objects reachable for the collector.
    for (ScriptingGCHandle handle : held)
        arguments.AddObject(handle ? ScriptingGCHandleGetTarget(handle) : nullptr);
    return CallStatic("BundleProbes", method, &arguments);
}

std::string CallProbeString(const char* method, std::initializer_list<ScriptingGCHandle> held)
{
    ScriptingObjectPtr result = CallProbe(method, held);
    // A null result becomes the text "null", so that it compares differently from an empty string.
    return result ? ScriptingStringToStdString((ScriptingStringPtr)result) : "null";
}

// The memory and the file test both expect this answer, so a bundle has to behave the same
// whichever way it was opened.
const char kUseAnswer[] = "True|False|Crystal|5|Crystal|2|4|True|True|Crystal|NullReferenceException:(null)";
} // namespace

// Bytes in memory become a bundle through the create request; its assets
// are found by folded name and type, and unloading makes it unusable.
TEST(AssetBundleBindings, ABundleFromMemoryOffersItsAssetsUntilUnloaded)
{
    const TempFolder bundles("korva-bundles-");
    const std::string path = BuildCrystalBundle(bundles, "crystals.raw");
    ASSERT_FALSE(path.empty());
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(path, bytes));
    EXPECT_EQ("True", CallStaticString("BundleProbes", "NullMemory"));

    ScriptingArrayPtr array = CreateScriptingArray(mono_get_byte_class(), bytes.size());
    memcpy(ScriptingArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    ScriptingArgumentList arguments;
    arguments.AddArray(array);
    // The request has to outlive the pumping below, during which no script variable of this test
    // refers to it.
    ScriptingGCHandle request = ScriptingGCHandleNew(CallStatic("BundleProbes", "FromMemory", &arguments));
    ASSERT_NE(nullptr, ScriptingGCHandleGetTarget(request));
    FinishPreloading();
    ScriptingGCHandle bundle = ScriptingGCHandleNew(CallProbe("BundleOf", {request}));
    ScriptingGCHandleRelease(request);
    ASSERT_NE(nullptr, ScriptingGCHandleGetTarget(bundle));

    EXPECT_EQ(kUseAnswer, CallProbeString("Use", {bundle}));
    // Taken while the bundle is still loaded, so that the unload probe gets a request that is
    // older than the unload.
    ScriptingGCHandle assetRequest = ScriptingGCHandleNew(CallProbe("RequestOf", {bundle}));
    EXPECT_EQ("NullReferenceException:|NullReferenceException:", CallProbeString("Unload", {bundle, assetRequest}));
    ScriptingGCHandleRelease(assetRequest);
    ScriptingGCHandleRelease(bundle);
}

// Unlike the memory case, the bundle is there as soon as the call returns, with no pumping in
// between.
TEST(AssetBundleBindings, ABundleFileOpensInPlaceAndAMissingOneIsNull)
{
    const TempFolder bundles("korva-bundles-");
    const std::string path = BuildCrystalBundle(bundles, "crystals.file");
    ASSERT_FALSE(path.empty());
    ScriptingArgumentList arguments;
    arguments.AddString(path.c_str());
    ScriptingGCHandle bundle = ScriptingGCHandleNew(CallStatic("BundleProbes", "FromFile", &arguments));
    ASSERT_NE(nullptr, ScriptingGCHandleGetTarget(bundle));

    // A load request reads the entry's preload range on the loading thread,
    // before the script asks for the asset.
    AssetBundle* native = static_cast<AssetBundle*>(ScriptingObjectToObject(ScriptingGCHandleGetTarget(bundle), 142));
    ASSERT_NE(nullptr, native);
    AssetBundle::range crystal = native->GetPathRange("crystal");
    // The range is a pair of iterators, and an equal pair would mean that the name has no entry.
    ASSERT_NE(crystal.first, crystal.second);
    const int32_t crystalID = crystal.first->second.asset.GetInstanceID();
    // The crystal's entry [0, 2, ref 2] covers table indices 0 and 1, that is ref 2 and ref 3, so
    // index 1 is its transform.
    const int32_t transformID = native->m_PreloadTable[1].GetInstanceID();
    // Not in memory yet, which shows that reading the ID loaded nothing and that the load below is
    // what brings the object in.
    EXPECT_EQ(nullptr, FindObjectLocked(crystalID));
    ScriptingGCHandle request = ScriptingGCHandleNew(CallProbe("StartLoad", {bundle}));
    FinishPreloading();
    // Looked up before the "Loaded" probe runs, as asking for the asset could load it and hide a
    // request that did nothing.
    EXPECT_NE(nullptr, FindObjectLocked(crystalID));
    EXPECT_NE(nullptr, FindObjectLocked(transformID));
    EXPECT_EQ("True|1|Crystal", CallProbeString("Loaded", {request}));
    ScriptingGCHandleRelease(request);
    // Runs with the crystal already in memory and without any pumping afterwards.
    EXPECT_EQ("True|Crystal", CallProbeString("FinishedAtOnce", {bundle}));

    EXPECT_EQ(kUseAnswer, CallProbeString("Use", {bundle}));
    CallProbe("Unload", {bundle, 0});
    ScriptingGCHandleRelease(bundle);

    ScriptingArgumentList missing;
    missing.AddString((path + ".missing").c_str());
    LogCapture quiet;
    EXPECT_EQ(nullptr, CallStatic("BundleProbes", "FromFile", &missing));
}

TEST(AssetBundleBindings, ADownloadedBundleIsTheRequestsAssetBundleOnceItIsDone)
{
    // Has to come before the first probe starts a request.
    RegisterPlatformWebRequests();
    const TempFolder bundles("korva-bundles-");
    const std::string path = BuildCrystalBundle(bundles, "crystals.bundle");
    ASSERT_FALSE(path.empty());
    std::string bytes;
    ASSERT_TRUE(ReadFileToString(path, bytes));
    LoopbackHttp::Server server;
    // The handler refers to the bytes instead of copying them; they are declared before the server
    // and so outlive it.
    server.Route("/crystals.bundle",
                 [&](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, bytes); });
    server.Route("/text", [](const LoopbackHttp::Request&, LoopbackHttp::Response& r) { r.Send(200, "hello"); });

    CallWebProbe("WebProbes", "Start", server.Url("/crystals.bundle"));
    EXPECT_EQ("null", CallStaticString("WebProbes", "BundleName")) << "not done yet";
    ASSERT_TRUE(WaitUntilProbeIsDone("WebProbes"));
    EXPECT_EQ("Crystal", CallStaticString("WebProbes", "BundleName"));
    // The first request is disposed of before the same probe class starts the next one.
    CallStaticString("WebProbes", "Disposed");

    // A body that is no web stream holds no bundle.
    CallWebProbe("WebProbes", "Start", server.Url("/text"));
    // The request itself still succeeds with a plain text body; only the bundle is absent.
    ASSERT_TRUE(WaitUntilProbeIsDone("WebProbes"));
    {
        LogCapture quiet;
        EXPECT_EQ("null", CallStaticString("WebProbes", "BundleName"));
    }
    CallStaticString("WebProbes", "Disposed");
}
