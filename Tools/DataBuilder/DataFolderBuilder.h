#pragma once

#include <string>

#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/SerializedFileBuilder.h"

// Builds every file of a description into `outputFolder` through the
// engine's own serialisation passes. Objects are made from their classes'
// defaults, the described fields are set by name on the class's type tree,
// and the objects are written and destroyed again. False with a message
// naming the description line in `error`; files already written stay.
bool BuildDataFolder(const DataDescription& description, const std::string& sourceName, const std::string& outputFolder,
                     std::string& error, const SerializedFileBuildOptions& options = SerializedFileBuildOptions());

// Brings up the object model and a persistent manager for a command-line
// build, and takes them down.
void StartDataBuilderEngine();
void StopDataBuilderEngine();

// Whether a script component of the description sets fields of its script's
// class, which only the managed runtime can lay out.
bool DescriptionHasScriptFields(const DataDescription& description);
// Starts the managed runtime (once per process) on the assemblies in
// `dataFolder`/Managed: those the description's MonoManager lists, or the
// engine's and its scripts' own. False with the reason in `error`. Stopped
// by StopDataBuilderEngine.
bool StartDataBuilderScripting(const DataDescription& description, const std::string& dataFolder, std::string& error);
void StopDataBuilderScripting();
