/*
 * Connects the networking classes to the player through callbacks and function slots.
 * RegisterNetworkingModule hands over RecordNetworkingClasses, whose class callbacks fill the
 * message sink, the frame and quit slots and the hook for remote call names. From then on the
 * frame slot drives the updates, the quit slot closes the session and the sink turns message names
 * into engine messages. The manager and the master server interface are looked up at each call, so
 * either may be absent.
 */
#include "Runtime/Networking/NetworkingModule.h"

#include <cstring>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Loop/PlayerLoopHooks.h"
#include "Runtime/Player/Startup/PlayerRuntimeServices.h"

namespace
{
bool s_NetworkingModuleRegistered = false;

void NetworkingModuleNothing() {}

// The network's script messages go to every active game object.
void NetworkingSendScriptMessage(const char* message, bool hasArgument, int argument)
{
    // The sink gets the message as text and finds its record by comparing names. A name that is
    // not in this table is dropped silently, so a new network message needs an entry here.
    static MessageRecord* const kRecords[] = {&kServerInitialized,
                                              &kPlayerConnected,
                                              &kConnectedToServer,
                                              &kPlayerDisconnected,
                                              &kDisconnectedFromServer,
                                              &kFailedToConnect,
                                              &kFailedToConnectToMasterServer,
                                              &kDisconnectedFromMasterServer,
                                              &kMasterServerEvent};
    for (MessageRecord* record : kRecords)
        if (std::strcmp(record->messageName, message) == 0)
        {
            MessageArgument data = hasArgument ? MessageArgument::FromInt(argument) : MessageArgument();
            SendMessageToAllActiveGameObjects(*record, data);
            return;
        }
}

void NetworkingUpdate()
{
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->UpdateNetwork();
    // When BindEngineManager returns false the master server interface is passed over for this
    // frame and tried again on the next.
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        if (master->BindEngineManager())
            master->Update();
}

void NetworkingQuit()
{
    // A quit that a script cancelled leaves the session running.
    const PlayerRuntimeServices& services = GetPlayerRuntimeServices();
    // Only an installed getter that returns false stops the shutdown; with no getter it goes
    // ahead.
    if (services.getQuitFlag && !services.getQuitFlag())
        return;
    if (NetworkManager* manager = GetNetworkManagerPtr())
        manager->ShutdownNetwork();
    if (MasterServerInterface* master = GetMasterServerInterfacePtr())
        if (master->BindEngineManager())
            master->Cleanup();
}

void NetworkingInitializeClass()
{
    NetworkManager::SetDefaultMessageSink(&NetworkingSendScriptMessage);
    GetPlayerFrameServices().networkManagersUpdate = &NetworkingUpdate;
    GetPlayerRuntimeServices().networkQuit = &NetworkingQuit;
}

// Undoes NetworkingInitializeClass slot by slot. A slot added there needs clearing here too, or
// the player keeps a pointer into this module after cleanup.
void NetworkingCleanupClass()
{
    NetworkManager::SetDefaultMessageSink(nullptr);
    GetPlayerFrameServices().networkManagersUpdate = nullptr;
    GetPlayerRuntimeServices().networkQuit = nullptr;
}

// Every script method marked as remotely callable becomes a kit remote
// call handled by the views.
void NetworkingViewPostInitialize()
{
    SetRPCNameCallback(&NetworkView::RegisterRPCName);
}
} // namespace

void RecordNetworkingClasses()
{
    RegisterClassCallbacks(NetworkView::GetClassIDStatic(), &NetworkView::RegisterClassInfo, nullptr,
                           &NetworkingViewPostInitialize, nullptr);
    // The hooks that hang on the manager's class also serve the master server interface, which
    // registers no callbacks of its own.
    RegisterClassCallbacks(NetworkManager::GetClassIDStatic(), &NetworkManager::RegisterClassInfo,
                           &NetworkingInitializeClass, nullptr, &NetworkingCleanupClass);
    RegisterClassCallbacks(MasterServerInterface::GetClassIDStatic(), &MasterServerInterface::RegisterClassInfo,
                           nullptr, nullptr, nullptr);
}

void RegisterNetworkingModule()
{
    // Keeps a repeated call from registering the module callbacks twice; RecordNetworkingClasses
    // has no such guard itself.
    if (s_NetworkingModuleRegistered)
        return;
    s_NetworkingModuleRegistered = true;
    RegisterModuleCallbacks(&RecordNetworkingClasses, &NetworkingModuleNothing);
}
