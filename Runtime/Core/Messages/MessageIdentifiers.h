#pragma once

#include <cstdint>

#include "Runtime/Core/BaseClasses/BaseObject.h"

// What the data of a message carries: 0 nothing, an engine class id (the
// data is an object of that class) or one of these value codes.
enum MessageParameterType
{
    kNoParameter = 0,
    kIntParameter = 100000,
    kBoolParameter = 100001,
    kFloatParameter = 100002,
    kScriptObjectParameter = 100003,
    kCollisionParameter = 100004,
    kVector3Parameter = 100005,
    kRootMotionParameter = 100006,
    kCollision2DParameter = 100007
};

enum MessageOptions
{
    // Forwarded to the general (script) handler.
    kSendToScripts = 0x1,
    // Kept out of the message table: gets no id and is never delivered.
    kDontSendToScripts = 0x2,
    // Not delivered to script behaviours that are disabled.
    kSendToScriptsEvenIfDisabledFlagIsOff = 0x4
};

// One engine message. Every record adds itself to the global list of
// message records when constructed; CreateMessageTable gives ids.
struct MessageRecord
{
    MessageRecord(const char* name, int parameterType, int options, const char* scriptParameterClass = nullptr);
    // Copies (the table's own) are not entered in the global list.
    MessageRecord(const MessageRecord& other);
    MessageRecord& operator=(const MessageRecord&) = default;
    // A record that goes away leaves the global list.
    ~MessageRecord();

    const char* messageName;
    const char* scriptParameterName;
    int32_t messageID;
    int32_t parameterClassID;
    int32_t options;

    bool HasValidMessageID() const { return messageID >= 0; }

private:
    bool m_Listed;
};

// The data passed (by address) with every message.
struct MessageArgument
{
    int32_t type = 0;
    intptr_t value = 0;
    void* scriptObject = nullptr;

    MessageArgument() = default;
    MessageArgument(int32_t parameterType, intptr_t v) : type(parameterType), value(v) {}
    static MessageArgument FromObject(Object* object, int classID)
    {
        return MessageArgument(classID, reinterpret_cast<intptr_t>(object));
    }
    static MessageArgument FromInt(int v) { return MessageArgument(kIntParameter, v); }
    static MessageArgument FromBool(bool v) { return MessageArgument(kBoolParameter, v ? 1 : 0); }
    template <class T> T* GetObject() const { return reinterpret_cast<T*>(value); }
};

// Walks the global list of message records in registration order.
void ForEachMessageRecord(void (*fn)(MessageRecord& record, void* user), void* user);
// Frees the global list at engine shutdown (the records themselves are static).
void FreeMessageRecordList();

// The engine's messages.
extern MessageRecord kTriggerEnter;
extern MessageRecord kTriggerExit;
extern MessageRecord kTriggerStay;
extern MessageRecord kCollisionEnter;
extern MessageRecord kCollisionExit;
extern MessageRecord kCollisionStay;
extern MessageRecord kCollisionEnter2D;
extern MessageRecord kCollisionExit2D;
extern MessageRecord kCollisionStay2D;
extern MessageRecord kTriggerEnter2D;
extern MessageRecord kTriggerExit2D;
extern MessageRecord kTriggerStay2D;
extern MessageRecord kJointBreak;
extern MessageRecord kTransformChanged;
extern MessageRecord kParticleCollisionEvent;
extern MessageRecord kDidModifyMeshValidity;
extern MessageRecord kDidDeleteMesh;
extern MessageRecord kDidModifyBounds;
extern MessageRecord kDidModifyMesh;
extern MessageRecord kLayersChanged;
extern MessageRecord kDestroyedComponent;
extern MessageRecord kDidAddComponent;
extern MessageRecord kBecameVisible;
extern MessageRecord kBecameInvisible;
extern MessageRecord kWillRenderObject;
extern MessageRecord kPreCull;
extern MessageRecord kPostRender;
extern MessageRecord kPreRender;
extern MessageRecord kControllerColliderHit;
extern MessageRecord kAnimatorMove;
extern MessageRecord kAnimatorMoveBuiltin;
extern MessageRecord kAnimatorIK;
extern MessageRecord kForceRecreateCollider;
extern MessageRecord kRecreateRigidBodyDependencies2D;
extern MessageRecord kServerInitialized;
extern MessageRecord kPlayerConnected;
extern MessageRecord kConnectedToServer;
extern MessageRecord kPlayerDisconnected;
extern MessageRecord kDisconnectedFromServer;
extern MessageRecord kFailedToConnect;
extern MessageRecord kFailedToConnectToMasterServer;
extern MessageRecord kDisconnectedFromMasterServer;
extern MessageRecord kMasterServerEvent;
extern MessageRecord kLevelWasLoaded;
extern MessageRecord kApplicationPause;
extern MessageRecord kApplicationFocus;
extern MessageRecord kApplicationQuit;
extern MessageRecord kTerrainChanged;
extern MessageRecord kSetLightmapIndex;
extern MessageRecord kShiftLightmapIndex;
extern MessageRecord kDidModifyAnimatorController;
extern MessageRecord kDidModifyMotion;
extern MessageRecord kDidVelocityChange;
extern MessageRecord kDidModifyAvatar;
