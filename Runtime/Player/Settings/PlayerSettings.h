/*
 * Holds the player's project-wide settings and defines the order in which they are stored.
 * Transfer is one template for every kind of transfer, so the sequence of its calls is the data
 * layout, and the small structs here carry their own Transfer to be nested in it. The in-class
 * initial values are the defaults of a new object. Most fields are plain public data; the methods
 * cover the few values that need checking, a device query or an object lookup.
 */
#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/EngineString.h"

// The aspect ratios a standalone window may offer. Stored in the order
// 4:3, 5:4, 16:10, 16:9, others; "others" comes first in memory.
struct AspectRatios
{
    // All ratios are offered until stored data says otherwise.
    bool m_Others = true;
    bool m_4x3 = true;
    bool m_5x4 = true;
    bool m_16x10 = true;
    bool m_16x9 = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The stored names are the ratios as people write them, not the member names, so renaming
        // a member does not change the data.
        transfer.Transfer(m_4x3, "4:3");
        transfer.Transfer(m_5x4, "5:4");
        transfer.Transfer(m_16x10, "16:10");
        transfer.Transfer(m_16x9, "16:9");
        transfer.Transfer(m_Others, "Others");
        // Five flags have just been written; the padding lets whatever follows this struct start
        // on an aligned position.
        transfer.Align();
    }
};

struct PlayerSettingsVector2
{
    float x = 0, y = 0;
    // The reported type name is not the C++ name of the struct, so renaming the struct must leave
    // this string as it is.
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

struct PlayerSettingsColor
{
    // Opaque white by default.
    float r = 1, g = 1, b = 1, a = 1;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The channels are stored as four floats in the order r, g, b, a.
        transfer.Transfer(r, "r");
        transfer.Transfer(g, "g");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
    }
};

struct PlayerSettingsRect
{
    // Empty and at the origin by default. The position is stored before the size, not as two
    // corners.
    float x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};

// A reference to the default cursor texture: an instance id in memory, a
// (file id, path id) pair in files, as every object reference is stored.
struct PlayerSettingsCursorReference
{
    // Starts at 0, which the Remapper returns when it has no id to give, so it stands for no
    // object.
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return "PPtr<Texture2D>"; }
    // TransferPPtr is used instead of Transfer so that the number is treated as an object
    // reference. Stored as a plain integer, it would be an instance id that means nothing in
    // another run.
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
};

// The project-wide settings of the built player: names, screen and
// orientation defaults, rendering paths, colour space, the default cursor,
// start-up and platform switches, the bundle identifier.
class PlayerSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129, "PlayerSettings", false)
public:
    // Transfer passes this number to SetVersion before the first field of this class.
    static int GetTypeTreeVersion() { return 2; }

    PlayerSettings(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Clamps m_RenderingPath to 0..2 and m_ActiveColorSpace to 0..1.
    void CheckConsistency() override;
    // After a read: the default cursor, when a device can show it.
    void PostLoad(int mode) override;
    DECLARE_OBJECT_SERIALIZE()

    // Makes the stored cursor texture the default and current cursor; a
    // reference that does not resolve to a texture changes nothing.
    void ApplyDefaultCursor();
    // The class's initialisation step: the names the web screen size was
    // once stored under.
    static void RegisterFieldRenames();
    // The class's post-initialisation step: the cursor once the settings exist.
    static void ApplyDefaultCursorAfterInit();

    // Takes 0 for portrait, 1 for upside-down portrait, 2 for landscape right and 3 for landscape
    // left; any other value logs an error and returns false.
    bool IsOrientationAllowed(int orientation) const;
    // Can differ from m_ActiveColorSpace: without reported sRGB support it returns 0, so code that
    // needs the colour space in effect should call this and not read the field.
    int GetActiveColorSpace() const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }

    // The members from here to iPhoneBundleIdentifier stand in the order in which Transfer handles
    // them. The declaration order has no effect on the data, but keeping the two alike makes a
    // forgotten field easy to spot.
    bool AndroidProfiler = false;
    int32_t defaultScreenOrientation = 0;
    int32_t targetDevice = 2;
    int32_t targetGlesGraphics = 1;
    int32_t targetResolution = 0;
    int32_t accelerometerFrequency = 60;
    EngineString companyName;
    EngineString productName;
    PlayerSettingsCursorReference defaultCursor;
    // Handed to SetDefaultCursor together with the texture, so changing it later has no effect
    // until the cursor is applied again.
    PlayerSettingsVector2 cursorHotspot;
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    // The web player's size is separate from the standalone one above. These two fields also have
    // older stored names, registered by RegisterFieldRenames.
    int32_t defaultScreenWidthWeb = 960;
    int32_t defaultScreenHeightWeb = 600;
    // CheckConsistency keeps this within 0..2.
    int32_t m_RenderingPath = 1;
    int32_t m_MobileRenderingPath = 1;
    // The stored choice, kept within 0..1 by CheckConsistency; GetActiveColorSpace decides whether
    // it takes effect.
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_UseDX11 = false;
    int32_t iosShowActivityIndicatorOnLoading = -1;
    int32_t androidShowActivityIndicatorOnLoading = -1;
    int32_t displayResolutionDialog = 1;
    // These four flags answer IsOrientationAllowed for 0, 1, 2 and 3 in this order, with landscape
    // right before landscape left.
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool enableHWStatistics = true;
    bool usePlayerLog = true;
    bool stripPhysics = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    int32_t macFullscreenMode = 2;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int32_t wiiHio2Usage = -1;
    int32_t wiiLoadingScreenRectPlacement = 0;
    PlayerSettingsColor wiiLoadingScreenBackground;
    int32_t wiiLoadingScreenPeriod = 1000;
    EngineString wiiLoadingScreenFileName;
    PlayerSettingsRect wiiLoadingScreenRect;
    AspectRatios m_SupportedAspectRatios;
    EngineString iPhoneBundleIdentifier = "com.Company.ProductName";

    // Not stored, and nothing in the player fills them.
    EngineString absoluteURL;
    EngineString srcValue;

private:
    void ConvertLegacyTargetResolution();
};

// Whether the graphics device supports sRGB ("GL_EXT_sRGB"), and whether a
// device exists at all; without a query installed the answer is no.
void SetGfxSupportsSRGBQuery(bool (*query)());
// Each setter replaces the pointer installed before, and passing null goes back to the answer no.
void SetGfxDeviceAvailableQuery(bool (*query)());

// Defined in the header so that it can be instantiated for each transfer type. Moving, adding or
// dropping a call, Align calls included, changes the layout, and data already written in the old
// layout no longer lines up for a reader that goes by position.
template <class TransferFunction> void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(GetTypeTreeVersion());
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // One flag comes before a run of 32-bit values, so the position is padded here.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetGlesGraphics, "targetGlesGraphics");
    transfer.Transfer(targetResolution, "targetResolution");
    ConvertLegacyTargetResolution();
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    // Nested structs run their own Transfer, so this call ends in TransferPPtr and the next one
    // stores two floats.
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot");
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_UseDX11, "m_UseDX11");
    // Closes a run of three flags before the 32-bit values that follow.
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(use24BitDepthBuffer, "use24BitDepthBuffer");
    // More flags follow, yet the padding is part of the layout: the seven flags above form one
    // block and the seventeen below another. Merging the two would move every later field.
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // This name and the next contain spaces and differ from their members. They are the names in
    // the data, so they must not be tidied to match the code.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(enableHWStatistics, "enableHWStatistics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(stripPhysics, "stripPhysics");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    // Two flags precede this, and the next value is 32 bits wide.
    transfer.Align();
    transfer.Transfer(wiiHio2Usage, "wiiHio2Usage");
    transfer.Transfer(wiiLoadingScreenRectPlacement, "wiiLoadingScreenRectPlacement");
    transfer.Transfer(wiiLoadingScreenBackground, "wiiLoadingScreenBackground");
    transfer.Transfer(wiiLoadingScreenPeriod, "wiiLoadingScreenPeriod");
    transfer.Transfer(wiiLoadingScreenFileName, "wiiLoadingScreenFileName");
    transfer.Transfer(wiiLoadingScreenRect, "wiiLoadingScreenRect");
    // This struct ends with its own Align, so the string after it needs none here.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
}

PlayerSettings* GetPlayerSettingsPtr();
// Dereferences the result of the pointer form without a test, so it may be called only once the
// settings exist.
PlayerSettings& GetPlayerSettings();
