#pragma once

// Registers the texture classes with the class registry (a module's record
// callback) and installs the texture hooks of the lower areas.
void RegisterTextureClasses();
