#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"

// A reference to a shader: an instance id in memory, a (file id, path id)
// pair in files.
struct ShaderReference
{
    int32_t m_InstanceID = 0;
    static const char* GetTypeString() { return "PPtr<Shader>"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.TransferPPtr(m_InstanceID); }
};

// The shaders every build contains whether or not a scene uses them:
// loading the manager loads them with it.
class GraphicsSettings : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager, 30, "GraphicsSettings", false)
public:
    GraphicsSettings(MemLabel label, ObjectCreationMode mode);

    // The class's initialisation makes the render manager and its clean-up
    // destroys it, through the functions the camera module installs.
    static void InitializeClass();
    static void CleanupClass();

    // Nothing to reset: the list is what the data holds.
    void Reset() override {}
    DECLARE_OBJECT_SERIALIZE()

    dynamic_array<ShaderReference>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    const dynamic_array<ShaderReference>& GetAlwaysIncludedShaders() const { return m_AlwaysIncludedShaders; }

private:
    dynamic_array<ShaderReference> m_AlwaysIncludedShaders;
};

template <class TransferFunction> void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
}

// The global graphics settings (manager index 6), or null while they do not
// exist.
GraphicsSettings* GetGraphicsSettingsPtr();

// The render manager's life follows the class: the camera module installs
// these before the class registry runs its callbacks.
struct GraphicsSettingsClassHooks
{
    void (*initialize)();
    void (*cleanup)();
};
void SetGraphicsSettingsClassHooks(const GraphicsSettingsClassHooks& hooks);
