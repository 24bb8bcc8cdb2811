#pragma once

#include <cstdint>
#include <map>

class Object;

// The current mouse cursor, the default one from the player settings, and
// each cursor texture with the hotspot it was last set with, keyed by the
// texture's device texture id.
struct Cursor
{
    int32_t texture = 0; // instance id, 0 for none
    float hotspotX = 0;
    float hotspotY = 0;
};

struct CursorRegistry
{
    Cursor defaultCursor;
    Cursor currentCursor;
    bool defaultSet = false;
    std::map<uint32_t, Cursor> cursors;
};

// The graphics layer answers the device texture id of a texture object.
typedef uint32_t (*TextureDeviceIDFunction)(Object* texture);
void SetCursorTextureDeviceIDFunction(TextureDeviceIDFunction function);

void SetCursor(Object* texture, float hotspotX, float hotspotY);
void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY);
// Made on first use; destroyed at engine shutdown.
CursorRegistry& GetCursorRegistry();
void DestroyCursorRegistry();

// The manager's entry for the script-facing cursor call.
struct CursorManager
{
    static void SetCursor(Object* texture, float hotspotX, float hotspotY) { ::SetCursor(texture, hotspotX, hotspotY); }
};
