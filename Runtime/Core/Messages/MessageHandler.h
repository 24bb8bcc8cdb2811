#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Messages/MessageIdentifiers.h"

typedef void (*MessageHandlerFunction)(Object* receiver, int messageID, MessageArgument& data);
typedef bool (*MessageQueryFunction)(Object* receiver, int messageID, MessageArgument& data);

// The handlers of one class, indexed by message id.
struct ClassMessageHandlers
{
    std::vector<MessageHandlerFunction> handlers;
    std::vector<int32_t> parameterTypes;
    MessageHandlerFunction generalHandler = nullptr;
    MessageQueryFunction generalQuery = nullptr;

    bool HasHandler(int messageID) const
    {
        return messageID >= 0 && size_t(messageID) < handlers.size() && handlers[size_t(messageID)];
    }
};

// Which class handles which message (one bit per pair) and the handlers.
class MessageHandlerTable
{
public:
    bool HasMessageCallback(int messageID, int classID) const
    {
        if (messageID < 0 || classID < 0 || messageID >= m_MessageCount || classID >= m_ClassCount)
            return false;
        return m_SupportedMessages[size_t(messageID) * size_t(m_ClassCount) + size_t(classID)];
    }
    void SetSupportedMessageBit(int messageID, int classID, bool supported);

    int GetClassCount() const { return m_ClassCount; }
    int GetMessageCount() const { return m_MessageCount; }
    const std::vector<bool>& GetSupportBits() const { return m_SupportedMessages; }
    const ClassMessageHandlers* GetClassHandlers(int classID) const
    {
        return classID >= 0 && classID < int(m_ClassHandlers.size()) ? &m_ClassHandlers[size_t(classID)] : nullptr;
    }
    // Null for an id that is not in the table.
    const MessageRecord* GetMessageRecord(int messageID) const
    {
        return messageID >= 0 && size_t(messageID) < m_Messages.size() ? &m_Messages[size_t(messageID)] : nullptr;
    }
    const char* MessageIDToName(int messageID) const
    {
        const MessageRecord* r = GetMessageRecord(messageID);
        return r ? r->messageName : "";
    }
    int MessageIDToParameter(int messageID) const
    {
        const MessageRecord* r = GetMessageRecord(messageID);
        return r ? r->parameterClassID : 0;
    }
    int MessageNameToID(const char* name) const
    {
        auto it = m_NameToID.find(name ? name : "");
        return it == m_NameToID.end() ? -1 : it->second;
    }

private:
    friend void CreateMessageTable();
    friend void BuildMessageHandlerTable();

    std::vector<bool> m_SupportedMessages;
    std::vector<ClassMessageHandlers> m_ClassHandlers;
    int m_ClassCount = 0;
    int m_MessageCount = 0;
    std::vector<MessageRecord> m_Messages;
    std::map<std::string, int> m_NameToID;
};

// Registration (class init callbacks), before the table is built.
void RegisterMessageHandler(int classID, const MessageRecord& message, MessageHandlerFunction handler,
                            int parameterType);
void RegisterGeneralMessageHandler(int classID, MessageHandlerFunction handler, MessageQueryFunction query);

// Engine start: message ids, then (after the class callbacks) the table.
void CreateMessageTable();
void BuildMessageHandlerTable();
// Frees the table and the staging records (the GameObject class cleanup).
void DestroyMessageHandlerTable();
MessageHandlerTable* GetMessageHandlerTable();

// Whether the object's class handles the message (bit test).
bool ObjectHasMessageSupport(const Object& object, const MessageRecord& message);
void SendMessageToObject(Object& object, const MessageRecord& message, MessageArgument& data);
void DispatchToHandler(const ClassMessageHandlers& handlers, Object& receiver, int messageID, MessageArgument& data);
bool ObjectAcceptsMessage(const ClassMessageHandlers& handlers, Object& receiver, const MessageRecord& message);
