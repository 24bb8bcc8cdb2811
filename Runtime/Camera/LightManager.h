#pragma once

#include <vector>

#include "Runtime/Core/Math/Vector3.h"

class Light;

// One light that a camera sees this frame.
struct VisibleLight
{
    Light* light = nullptr;
    // The camera's shadow-casting entry for the light, or null.
    void* shadowedLight = nullptr;
    bool withinShadowRange = false;
    bool onScreen = false;
    int lightmapping = 0;
    int cullingMask = 0;
    bool intersectsNear = false;
    bool intersectsFar = false;
    Vector3f boundsCenter = Vector3f(0, 0, 0);
    Vector3f boundsExtents = Vector3f(0, 0, 0);
    float screenRect[4] = {0, 0, 0, 0};
    bool hasCookie = false;
    int renderMode = 0;
    int type = 0;
    bool offScreen = false;
    float fade = 1.0f;
    // What the per-object light selection reads of the light, taken when
    // the record is made (CacheLightSelection): its position and range²,
    // and its importance before the attenuation (× 16 for a shadowed
    // directional light), 1 for a light that attenuates, the render mode's
    // ± 1000. A record whose selectionLight is not its light has its light
    // read instead.
    // For the spherical-harmonics sum: the light's colour in the active
    // colour space (r, g, b) and its intensity.
    const Light* selectionLight = nullptr;
    alignas(16) float selectionPlace[4] = {0, 0, 0, 0};
    alignas(16) float selectionImportance[4] = {0, 0, 0, 0};
    alignas(16) float selectionColor[4] = {0, 0, 0, 0};
};

// A camera's visible lights in group order: directional (the main light
// first when there is one), spot, point, off-screen spot, off-screen point.
struct VisibleLightSet
{
    std::vector<VisibleLight> lights;
    bool hasMainLight = false;
    int directionalCount = 0;
    int spotCount = 0;
    int pointCount = 0;
    int offScreenSpotCount = 0;
    int offScreenPointCount = 0;
    // Set by the culling that makes the set (FindVisibleLights): every
    // record holds its light's selection values (CacheLightSelection), and
    // the off-screen records are the last offScreenSpotCount +
    // offScreenPointCount, so the per-object light selection tells both from
    // a light's index alone instead of reading each record. A set built any
    // other way leaves it false and has its records read.
    bool madeByCulling = false;

    void Clear() { *this = VisibleLightSet(); }
};

// Every light enabled on an active game object, in the order they joined
// (a circular list through the lights' own links).
class LightManager
{
public:
    LightManager();
    ~LightManager();

    void AddLight(Light& light);
    void RemoveLight(Light& light);
    // The lights of a type whose culling mask contains the layer.
    std::vector<Light*> GetLights(int type, int layer) const;
    std::vector<Light*> GetAllLights() const;
    int GetLightCount() const;

    Light* First() const;
    Light* Next(const Light* light) const;

private:
    // The head's links; the head is not a light.
    Light* m_Head;
    Light* m_Tail;
};

bool HasLightManager();
LightManager& GetLightManager();
void InitializeLightManager();
void CleanupLightManager();
