/*
 * Hands the Korva::Material and ComputeShader class IDs to the class registry, each with its
 * RegisterClassInfo callback and null for the three remaining callback arguments.
 */
#include "Runtime/Shaders/MaterialClasses.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"

void RegisterMaterialClasses()
{
    RegisterClassCallbacks(Korva::Material::GetClassIDStatic(), &Korva::Material::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
    RegisterClassCallbacks(ComputeShader::GetClassIDStatic(), &ComputeShader::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
}
