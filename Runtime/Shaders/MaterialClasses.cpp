#include "Runtime/Shaders/MaterialClasses.h"

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Shaders/ComputeShader.h"

void RegisterMaterialClasses()
{
    RegisterClassCallbacks(ComputeShader::GetClassIDStatic(), &ComputeShader::RegisterClassInfo, nullptr, nullptr,
                           nullptr);
}
