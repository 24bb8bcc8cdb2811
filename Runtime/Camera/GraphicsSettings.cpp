/*
 * Ties the graphics settings manager into the object system and forwards its class start-up and
 * clean-up to functions installed from outside, which must be set before the class callbacks run.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"

IMPLEMENT_OBJECT_SERIALIZE(GraphicsSettings)

GraphicsSettings::GraphicsSettings(MemLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_AlwaysIncludedShaders(kMemRenderer)
{
}

GraphicsSettings* GetGraphicsSettingsPtr()
{
    return static_cast<GraphicsSettings*>(GetGameManagerOrNull(kGraphicsSettings));
}

namespace
{
// Both pointers start null, and until hooks are installed the class callbacks do nothing.
GraphicsSettingsClassHooks s_ClassHooks = {};
}

void SetGraphicsSettingsClassHooks(const GraphicsSettingsClassHooks& hooks)
{
    s_ClassHooks = hooks;
}

void GraphicsSettings::InitializeClass()
{
    if (s_ClassHooks.initialize)
        s_ClassHooks.initialize();
}

void GraphicsSettings::CleanupClass()
{
    if (s_ClassHooks.cleanup)
        s_ClassHooks.cleanup();
}
