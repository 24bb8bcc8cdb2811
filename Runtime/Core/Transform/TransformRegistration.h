#pragma once

// Records the start-up callbacks of the Transform class (class id 4) with the
// class registry: registration after Component, and the class start-up that
// installs the hierarchy hooks through which game objects walk the scene
// graph. The engine's class list calls it at the Transform's place.
void RegisterClass_Transform();
