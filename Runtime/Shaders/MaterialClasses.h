#pragma once

// Registers the material and compute-shader classes with the class registry
// (a module's record callback).
void RegisterMaterialClasses();
