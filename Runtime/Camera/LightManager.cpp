#include "Runtime/Camera/LightManager.h"

#include "Runtime/Camera/Light.h"

namespace
{
LightManager* s_LightManager = nullptr;
}

// The list runs through the lights' own links in joining order; the tail's
// next link holds an end marker so that a linked light never has a null
// next link (null means not in the list).
LightManager::LightManager() : m_Head(nullptr), m_Tail(nullptr)
{
}

LightManager::~LightManager()
{
    Light* light = m_Head;
    while (light)
    {
        Light* next = Next(light);
        light->m_ListPrev = nullptr;
        light->m_ListNext = nullptr;
        light = next;
    }
    m_Head = m_Tail = nullptr;
}

namespace
{
// The tail's next link: a marker that is not a light, so a linked light's
// next link is never null.
Light* EndMarker()
{
    return reinterpret_cast<Light*>(uintptr_t(1));
}
} // namespace

void LightManager::AddLight(Light& light)
{
    if (light.IsInLightList())
        RemoveLight(light);
    light.m_ListPrev = m_Tail;
    light.m_ListNext = EndMarker();
    if (m_Tail)
        m_Tail->m_ListNext = &light;
    else
        m_Head = &light;
    m_Tail = &light;
}

void LightManager::RemoveLight(Light& light)
{
    if (!light.IsInLightList())
        return;
    Light* next = Next(&light);
    Light* prev = light.m_ListPrev;
    if (prev)
        prev->m_ListNext = next ? next : EndMarker();
    else
        m_Head = next;
    if (next)
        next->m_ListPrev = prev;
    else
        m_Tail = prev;
    light.m_ListPrev = nullptr;
    light.m_ListNext = nullptr;
}

Light* LightManager::First() const
{
    return m_Head;
}

Light* LightManager::Next(const Light* light) const
{
    return light->m_ListNext == EndMarker() ? nullptr : light->m_ListNext;
}

std::vector<Light*> LightManager::GetLights(int type, int layer) const
{
    std::vector<Light*> out;
    for (Light* l = First(); l; l = Next(l))
        if (l->GetType() == type && layer >= 0 && layer < 32 && (l->GetCullingMask() & (1u << layer)))
            out.push_back(l);
    return out;
}

std::vector<Light*> LightManager::GetAllLights() const
{
    std::vector<Light*> out;
    for (Light* l = First(); l; l = Next(l))
        out.push_back(l);
    return out;
}

int LightManager::GetLightCount() const
{
    int n = 0;
    for (Light* l = First(); l; l = Next(l))
        ++n;
    return n;
}

bool HasLightManager()
{
    return s_LightManager != nullptr;
}

LightManager& GetLightManager()
{
    return *s_LightManager;
}

void InitializeLightManager()
{
    if (!s_LightManager)
        s_LightManager = new LightManager();
}

void CleanupLightManager()
{
    delete s_LightManager;
    s_LightManager = nullptr;
}
