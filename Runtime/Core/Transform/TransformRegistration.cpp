/*
 * Hands the class registry the Transform's class id with its registration, initialization and
 * cleanup callbacks, leaving one slot null.
 */
#include "Runtime/Core/Transform/TransformRegistration.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Transform/Transform.h"

void RegisterClass_Transform()
{
    RegisterClassCallbacks(Transform::GetClassIDStatic(), &Transform::RegisterClassInfo, &Transform::InitializeClass,
                           nullptr, &Transform::CleanupClass);
}
