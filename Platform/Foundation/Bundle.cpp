/*
 * Passes the engine's bundle folder on as the main bundle path.
 */
#include "Platform/Foundation/Bundle.h"

#include "Runtime/Core/Files/ApplicationFolders.h"

std::string MainBundlePath()
{
    return GetApplicationBundleFolder();
}
