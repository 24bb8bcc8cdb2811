// Textures from a download served by the loopback server: the getters give
// the error image before the download is done and the decoded image
// after; a cached bundle download gives none.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "Classes/iPhoneWWW.h"
#include "Platform/Application/RunLoop.h"
#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Loading/PreloadManager.h"
#include "Runtime/Player/Streams/KorvaWebStream.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"
#include "Tests/Mono/Scripting/WebProbeSupport.h"
#include "Tools/LoopbackHttp/LoopbackHttpServer.h"
#include "Tests/TempFolders.h"

using LoopbackHttp::Request;
using LoopbackHttp::Response;

namespace
{
std::string CallTextureScript(const char* method, const std::string& argument)
{
    return CallWebProbe("WebTextureProbes", method, argument);
}

bool WaitUntilTextureDone()
{
    return WaitUntilProbeIsDone("WebTextureProbes");
}

class WWWTextures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterPlatformWebRequests();
        ScriptingArrayPtr png = (ScriptingArrayPtr)CallStatic("WebTextureProbes", "MakePng");
        ASSERT_NE(nullptr, png);
        image.assign((const char*)ScriptingArrayElementAddress(png, 0, 1), GetScriptingArrayLength(png));
        server.Route("/card.png", [this](const Request&, Response& r) { r.Send(200, image, {{"Content-Type", "image/png"}}); });
    }
    std::string image;
    LoopbackHttp::Server server;
};
} // namespace

TEST_F(WWWTextures, ThePngArrivesInNewAndExistingTextures)
{
    ASSERT_GT(image.size(), 8u);
    // Before completion the getter gives the 8 x 8 error image.
    EXPECT_EQ("8x8:RGB24", CallTextureScript("Start", server.Url("/card.png")));
    ASSERT_TRUE(WaitUntilTextureDone());
    // Red at (0, 0), blue at (2, 1); each read of the getter is a new
    // texture; PNG decodes to ARGB32.
    EXPECT_EQ("3x2:1,0,0;0,0,1|3x2:1,0,0;0,0,1|True|ARGB32", CallStaticString("WebTextureProbes", "Textures"));
    EXPECT_EQ("3:not readable", CallStaticString("WebTextureProbes", "NonReadable"));
}

TEST_F(WWWTextures, ACachedDownloadGivesNoTexture)
{
    const TempFolder folder("korva-wwwtexture-");
    ASSERT_TRUE(folder.Made());
    SetApplicationHomeFolder(folder.Path());
    {
        LogCapture log;
        // The texture is null and the existing one is left as it was.
        EXPECT_EQ("True|1", CallTextureScript("Cached", server.Url("/card.png")));
        EXPECT_NE(std::string::npos, log.Text().find("WWWCached data can only be accessed using the assetBundle property!"))
            << log.Text();
    }
    DestroyBundleDiskCache();
    SetApplicationHomeFolder("");
}
