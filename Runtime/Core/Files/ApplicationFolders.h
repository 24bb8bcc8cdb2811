#pragma once

#include <string>

// Where the application's folders are on this machine.
//
// The bundle is the folder named by the environment variable
// KORVA_BUNDLE_PATH, else the folder that holds the executable. Documents,
// caches and library folders lie under one home folder: KORVA_HOME, else
// $HOME/.local/share/KorvaPlayer. Inside it the layout is the device's:
// "Documents", "Library" and "Library/Caches". A relative folder from the
// environment is taken from the current working folder. The shell may
// override either root (an empty text removes the override).

void SetApplicationBundleFolder(const std::string& folder);
void SetApplicationHomeFolder(const std::string& folder);

// Absolute folders; empty when they cannot be determined.
std::string GetApplicationBundleFolder();
std::string GetApplicationHomeFolder();
std::string GetApplicationDocumentsFolder();
std::string GetApplicationLibraryFolder();
std::string GetApplicationCachesFolder();

// The folders scripts see.
// The bundle's "Data" folder.
std::string GetDataFolder();
// "Raw" inside the data folder.
std::string GetStreamingAssetsFolder();
// The documents folder, created when missing; empty when there is none or it
// cannot be created.
std::string GetPersistentDataFolder();
// The same with the caches folder.
std::string GetTemporaryCacheFolder();
