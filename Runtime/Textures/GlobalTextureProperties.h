#pragma once

class Texture;

// Binds a texture to a texture property of the global property sheet by
// property name, with identity placement (scale 1, offset 0). The shader
// system owns the sheet and installs the setter when it starts; until then
// nothing is bound and the call answers false.
typedef void (*GlobalTexturePropertySetter)(const char* name, Texture* texture);
void SetGlobalTexturePropertySetter(GlobalTexturePropertySetter setter);
bool SetGlobalTextureProperty(const char* name, Texture* texture);
