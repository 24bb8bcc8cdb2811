#include "Classes/DeploymentDefaults.h"
#include "Classes/KorvaAppController.h"
#include "Classes/PlayerStartup.h"
#include "Classes/RegisterMonoModules.h"
#include "Platform/Application/Application.h"
#include "Platform/Foundation/SystemLog.h"

// Process entry of the player.
int main(int argc, char** argv)
{
    ApplyDeploymentDefaults();
    DetectOSVersionAndConsole();
    InstallShellHooks();
    if (EnginePreInit(argc, argv) != 1)
        return -1;
    RegisterAotModulesAndPInvokes();
    // The address of the program's read-only constant data.
    static const char kReadOnlyMarker[] = "korva";
    SystemLog("-> registered mono modules %p\n", (const void*)kReadOnlyMarker);
    RegisterKorvaAppControllerClass();
    // The application loop ends the process itself; it returns only when it
    // could not start.
    return ApplicationMain(argc, argv, nullptr, "KorvaAppController");
}
