/*
 * Forwards a name and texture to one installed function pointer, answering false while none is
 * installed or the name is null.
 */
#include "Runtime/Textures/GlobalTextureProperties.h"

namespace
{
GlobalTexturePropertySetter s_Setter = nullptr;
}

void SetGlobalTexturePropertySetter(GlobalTexturePropertySetter setter)
{
    s_Setter = setter;
}

bool SetGlobalTextureProperty(const char* name, Texture* texture)
{
    if (!s_Setter || !name)
        return false;
    s_Setter(name, texture);
    return true;
}
