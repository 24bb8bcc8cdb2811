#pragma once

// Registers the procedural-texture classes (archive, material, texture):
// the archive's class callbacks create the procedural-texture service at
// start-up and destroy it at shutdown; the service's update joins the frame
// and takes part in texture reloads.
void RegisterProceduralClasses();
