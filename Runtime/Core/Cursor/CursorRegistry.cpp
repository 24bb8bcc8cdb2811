/*
 * Tracks which cursor is current in one registry made on demand. SetCursor looks up the texture by
 * its device id and refreshes the remembered entry when the hotspot changed, while
 * SetDefaultCursor sets the fallback that a null texture returns to.
 */
#include "Runtime/Core/Cursor/CursorRegistry.h"

#include <cmath>

#include "Runtime/Core/BaseClasses/BaseObject.h"

namespace
{
CursorRegistry* g_CursorRegistry = nullptr;
TextureDeviceIDFunction g_TextureDeviceID = nullptr;
const float kHotspotEpsilon = 1e-6f;

uint32_t DeviceTextureID(Object* texture)
{
    return g_TextureDeviceID ? g_TextureDeviceID(texture) : 0;
}
} // namespace

void SetCursorTextureDeviceIDFunction(TextureDeviceIDFunction function)
{
    g_TextureDeviceID = function;
}

CursorRegistry& GetCursorRegistry()
{
    if (!g_CursorRegistry)
        g_CursorRegistry = new CursorRegistry();
    return *g_CursorRegistry;
}

void DestroyCursorRegistry()
{
    delete g_CursorRegistry;
    // Cleared so that a later GetCursorRegistry makes a fresh registry.
    g_CursorRegistry = nullptr;
}

void SetCursor(Object* texture, float hotspotX, float hotspotY)
{
    CursorRegistry& registry = GetCursorRegistry();
    if (!texture)
    {
        // If no default was ever set, this yields an empty cursor with texture 0.
        registry.currentCursor = registry.defaultCursor;
        return;
    }
    uint32_t key = DeviceTextureID(texture);
    auto it = registry.cursors.find(key);
    if (it != registry.cursors.end())
    {
        if (std::fabs(it->second.hotspotX - hotspotX) < kHotspotEpsilon &&
            std::fabs(it->second.hotspotY - hotspotY) < kHotspotEpsilon)
        {
            registry.currentCursor = it->second;
            return;
        }
        // Same texture with another hotspot: the old entry is dropped and rebuilt below.
        registry.cursors.erase(it);
    }
    Cursor cursor;
    cursor.texture = texture->GetInstanceID();
    cursor.hotspotX = hotspotX;
    cursor.hotspotY = hotspotY;
    registry.cursors[key] = cursor;
    registry.currentCursor = cursor;
}

void SetDefaultCursor(Object* texture, float hotspotX, float hotspotY)
{
    if (!texture)
        return;
    CursorRegistry& registry = GetCursorRegistry();
    Cursor cursor;
    cursor.texture = texture->GetInstanceID();
    cursor.hotspotX = hotspotX;
    cursor.hotspotY = hotspotY;
    // The default takes effect at once, replacing even a cursor chosen through SetCursor. A null
    // texture leaves everything unchanged.
    registry.defaultCursor = cursor;
    registry.currentCursor = cursor;
    registry.defaultSet = true;
}
