/*
 * Defines the engine's messages as global records and keeps one list of pointers to them.
 * Constructing a record by name appends it, so the list fills during static initialisation;
 * ForEachMessageRecord then hands each record to a callback by non-const reference, so the
 * callback can write to it. The list does not own the records: FreeMessageRecordList drops only
 * the list, and records destroyed later skip their removal.
 */
#include "Runtime/Core/Messages/MessageIdentifiers.h"

#include <list>

#include "Runtime/Core/Containers/LabelAllocator.h"

namespace
{
typedef std::list<MessageRecord*, LabelAllocator<MessageRecord*, kMemPermanent>> MessageRecordList;

// Returns the pointer by reference so that RecordListCreate can set it and FreeMessageRecordList
// can null it. A function-local static starts null whichever source file's globals are constructed
// first, and a plain pointer has no destructor, so it stays readable while globals are destroyed.
MessageRecordList*& RecordList()
{
    static MessageRecordList* list = nullptr;
    return list;
}

// Creates the list on first use, as a record in any source file may be the first constructed.
// Walks and removals use RecordList instead, so they never allocate a list.
MessageRecordList& RecordListCreate()
{
    MessageRecordList*& list = RecordList();
    if (!list)
        list = new MessageRecordList();
    return *list;
}
} // namespace

// The id starts at -1, which HasValidMessageID reports as invalid until one is assigned. Both
// names are kept as pointers, not copied, so they must outlive the record, as string literals do.
MessageRecord::MessageRecord(const char* name, int parameterType, int opts, const char* scriptParameterClass)
    : messageName(name), scriptParameterName(scriptParameterClass), messageID(-1), parameterClassID(parameterType),
      options(opts), m_Listed(true)
{
    RecordListCreate().push_back(this);
}

// Carries over the id but clears m_Listed, so destroying the copy skips the search of the list.
MessageRecord::MessageRecord(const MessageRecord& other)
    : messageName(other.messageName), scriptParameterName(other.scriptParameterName), messageID(other.messageID),
      parameterClassID(other.parameterClassID), options(other.options), m_Listed(false)
{
}

MessageRecord::~MessageRecord()
{
    // The null test covers static records destroyed after FreeMessageRecordList has run.
    if (m_Listed && RecordList())
        RecordList()->remove(this);
}

void ForEachMessageRecord(void (*fn)(MessageRecord& record, void* user), void* user)
{
    MessageRecordList* list = RecordList();
    if (!list)
        return;
    // fn must not destroy the record it is given: that would erase the node the loop stands on.
    for (MessageRecord* record : *list)
        fn(*record, user);
}

void FreeMessageRecordList()
{
    delete RecordList();
    // Cleared so that later destructors and walks see no list rather than a freed one; a second
    // call then deletes null, which does nothing.
    RecordList() = nullptr;
}

// The records, in registration order (which decides nothing but the first
// definition of a name that is defined twice).
MessageRecord kTriggerEnter("OnTriggerEnter", 56, kSendToScripts);
MessageRecord kTriggerExit("OnTriggerExit", 56, kSendToScripts);
MessageRecord kTriggerStay("OnTriggerStay", 56, kSendToScripts);
// The parameter is a value code here, not an engine class id like the 56 of the trigger messages.
MessageRecord kCollisionEnter("OnCollisionEnter", kCollisionParameter, kSendToScripts);
MessageRecord kCollisionExit("OnCollisionExit", kCollisionParameter, kSendToScripts);
MessageRecord kCollisionStay("OnCollisionStay", kCollisionParameter, kSendToScripts);
MessageRecord kCollisionEnter2D("OnCollisionEnter2D", kCollision2DParameter, kSendToScripts);
MessageRecord kCollisionExit2D("OnCollisionExit2D", kCollision2DParameter, kSendToScripts);
MessageRecord kCollisionStay2D("OnCollisionStay2D", kCollision2DParameter, kSendToScripts);
MessageRecord kTriggerEnter2D("OnTriggerEnter2D", 53, kSendToScripts);
MessageRecord kTriggerExit2D("OnTriggerExit2D", 53, kSendToScripts);
MessageRecord kTriggerStay2D("OnTriggerStay2D", 53, kSendToScripts);
MessageRecord kJointBreak("OnJointBreak", kFloatParameter, kSendToScripts);
MessageRecord kTransformChanged("OnTransformChanged", kIntParameter, 0);
MessageRecord kParticleCollisionEvent("OnParticleCollision", 1, kSendToScripts);
MessageRecord kDidModifyMeshValidity("OnDidModifyMeshValidity", kNoParameter, 0);
MessageRecord kDidDeleteMesh("OnDidModifyMeshDelete", 43, 0);
MessageRecord kDidModifyBounds("OnDidModifyMeshBounds", kNoParameter, 0);
MessageRecord kDidModifyMesh("OnDidModifyMesh", kNoParameter, 0);
MessageRecord kLayersChanged("OnLayersChanged", kNoParameter, 0);
MessageRecord kDestroyedComponent("OnDestroyedComponent", kNoParameter, kDontSendToScripts);
MessageRecord kDidAddComponent("OnDidAddComponent", 2, 0);
MessageRecord kBecameVisible("OnBecameVisible", kNoParameter, kSendToScripts);
MessageRecord kBecameInvisible("OnBecameInvisible", kNoParameter, kSendToScripts);
// 5 is kSendToScripts (1) plus kSendToScriptsEvenIfDisabledFlagIsOff (4).
MessageRecord kWillRenderObject("OnWillRenderObject", kNoParameter, 5);
MessageRecord kPreCull("OnPreCull", kNoParameter, 5);
MessageRecord kPostRender("OnPostRender", kNoParameter, 5);
MessageRecord kPreRender("OnPreRender", kNoParameter, 5);
MessageRecord kControllerColliderHit("OnControllerColliderHit", kScriptObjectParameter, kSendToScripts);
MessageRecord kAnimatorMove("OnAnimatorMove", kNoParameter, 5);
MessageRecord kAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", kRootMotionParameter, 0);
MessageRecord kAnimatorIK("OnAnimatorIK", kIntParameter, 5);
MessageRecord kForceRecreateCollider("ForceRecreateCollider", kNoParameter, 0);
MessageRecord kRecreateRigidBodyDependencies2D("RecreateRigidBodyDependencies2D", 50, 0);
// The data is an int, while the fourth argument sets scriptParameterName; records that omit it
// leave that null.
MessageRecord kServerInitialized("OnServerInitialized", kIntParameter, kSendToScripts, "NetworkPlayer");
MessageRecord kPlayerConnected("OnPlayerConnected", kIntParameter, kSendToScripts, "NetworkPlayer");
MessageRecord kConnectedToServer("OnConnectedToServer", kNoParameter, kSendToScripts);
MessageRecord kPlayerDisconnected("OnPlayerDisconnected", kIntParameter, kSendToScripts, "NetworkPlayer");
MessageRecord kDisconnectedFromServer("OnDisconnectedFromServer", kIntParameter, kSendToScripts,
                                      "NetworkDisconnection");
MessageRecord kFailedToConnect("OnFailedToConnect", kIntParameter, kSendToScripts, "NetworkConnectionError");
MessageRecord kFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kIntParameter, kSendToScripts,
                                             "NetworkConnectionError");
MessageRecord kDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kIntParameter, kSendToScripts,
                                            "NetworkDisconnection");
MessageRecord kMasterServerEvent("OnMasterServerEvent", kIntParameter, kSendToScripts, "MasterServerEvent");
MessageRecord kLevelWasLoaded("OnLevelWasLoaded", kIntParameter, kSendToScripts);
MessageRecord kApplicationPause("OnApplicationPause", kBoolParameter, kSendToScripts);
MessageRecord kApplicationFocus("OnApplicationFocus", kBoolParameter, kSendToScripts);
MessageRecord kApplicationQuit("OnApplicationQuit", kNoParameter, kSendToScripts);
MessageRecord kTerrainChanged("OnTerrainChanged", kIntParameter, kSendToScripts, "TerrainChangedFlags");
MessageRecord kSetLightmapIndex("SetLightmapIndex", kIntParameter, kSendToScripts);
MessageRecord kShiftLightmapIndex("ShiftLightmapIndex", kIntParameter, kSendToScripts);
MessageRecord kDidModifyAnimatorController("OnDidModifyAnimatorController", kNoParameter, 0);
MessageRecord kDidModifyMotion("OnDidModifyMotion", kNoParameter, 0);
// Only the disabled-behaviour option (4) is set; kSendToScripts (1) is not.
MessageRecord kDidVelocityChange("OnDidVelocityChange", kVector3Parameter, 4);
MessageRecord kDidModifyAvatar("OnDidModifyAvatar", kNoParameter, 0);
