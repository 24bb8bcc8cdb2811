#pragma once

#include <vector>

#include "Runtime/Shaders/Material.h"

// The values a renderer's property block overrode in a shared material,
// written back when the scope ends so that the override reaches only the
// pass set up for that renderer.
class CustomPropertiesScope
{
public:
    CustomPropertiesScope() = default;
    CustomPropertiesScope(const CustomPropertiesScope&) = delete;
    CustomPropertiesScope& operator=(const CustomPropertiesScope&) = delete;
    CustomPropertiesScope(CustomPropertiesScope&& other) noexcept
        : m_Material(other.m_Material), m_Saved(std::move(other.m_Saved))
    {
        other.m_Material = nullptr;
    }
    ~CustomPropertiesScope() { Restore(); }

    // Remembers the id's current values before it is overridden.
    void Save(Korva::Material& material, int32_t id)
    {
        m_Material = &material;
        m_Saved.emplace_back();
        material.SnapshotProperty(id, m_Saved.back());
    }
    // Puts the remembered values back, newest first (an id overridden twice
    // ends with its original value).
    void Restore()
    {
        if (!m_Material)
            return;
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
            m_Material->RestoreProperty(*it);
        m_Saved.clear();
        m_Material = nullptr;
    }

private:
    Korva::Material* m_Material = nullptr;
    std::vector<Korva::Material::PropertySnapshot> m_Saved;
};
