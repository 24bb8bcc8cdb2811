#include "Runtime/Core/Messages/MessageHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
MessageHandlerTable* g_MessageTable = nullptr;
std::vector<ClassMessageHandlers>* g_StagingHandlers = nullptr;
int g_LargestComponentClassID = -1;

struct NameLess
{
    bool operator()(const MessageRecord* a, const MessageRecord* b) const
    {
        return std::strcmp(a->messageName, b->messageName) < 0;
    }
};

void GrowStaging(int classID)
{
    if (!g_StagingHandlers)
        return;
    if (g_LargestComponentClassID < 0)
    {
        std::vector<int> components;
        FindDerivedClassIDs(2, components, false);
        g_LargestComponentClassID = components.empty() ? 0 : components.back();
    }
    size_t needed = size_t(std::max(g_LargestComponentClassID, classID)) + 1;
    if (g_StagingHandlers->size() < needed)
        g_StagingHandlers->resize(needed);
}

void LogTableError(const std::string& text, int line)
{
    EmitLogMessage(text.c_str(), 0, "", line, kLogModeError, 0, 0);
}
} // namespace

void MessageHandlerTable::SetSupportedMessageBit(int messageID, int classID, bool supported)
{
    if (messageID < 0 || classID < 0 || messageID >= m_MessageCount || classID >= m_ClassCount)
        return;
    m_SupportedMessages[size_t(messageID) * size_t(m_ClassCount) + size_t(classID)] = supported;
}

MessageHandlerTable* GetMessageHandlerTable()
{
    return g_MessageTable;
}

void CreateMessageTable()
{
    if (!g_MessageTable)
        g_MessageTable = new MessageHandlerTable();
    if (!g_StagingHandlers)
        g_StagingHandlers = new std::vector<ClassMessageHandlers>();
    g_LargestComponentClassID = -1;

    // Every listed record not kept out of the table, in ascending byte order
    // of the name; the first definition of a name stays.
    std::set<MessageRecord*, NameLess> names;
    ForEachMessageRecord(
        [](MessageRecord& record, void* user)
        {
            auto& set = *static_cast<std::set<MessageRecord*, NameLess>*>(user);
            if (record.options & kDontSendToScripts)
                return;
            auto inserted = set.insert(&record);
            if (inserted.second)
                return;
            const MessageRecord& first = **inserted.first;
            bool sameParameterClass = (first.scriptParameterName == nullptr && record.scriptParameterName == nullptr) ||
                                      (first.scriptParameterName && record.scriptParameterName &&
                                       std::strcmp(first.scriptParameterName, record.scriptParameterName) == 0);
            std::string conflict = std::string("There are conflicting definitions of the message: ") +
                                   record.messageName +
                                   ". The parameter of one message has to be the same across all definitions of "
                                   "that message.";
            if (first.parameterClassID != record.parameterClassID)
                LogTableError(conflict, 55);
            else if (!sameParameterClass)
                LogTableError(conflict, 63);
            if (first.options != record.options)
                LogTableError(std::string("There are conflicting options of the message: ") + record.messageName, 70);
        },
        &names);

    MessageHandlerTable& table = *g_MessageTable;
    table.m_Messages.clear();
    table.m_NameToID.clear();
    table.m_Messages.reserve(names.size());
    int id = 0;
    for (MessageRecord* record : names)
    {
        table.m_Messages.push_back(*record);
        table.m_Messages.back().messageID = id;
        table.m_NameToID[record->messageName] = id;
        ++id;
    }
    table.m_MessageCount = int(table.m_NameToID.size());

    ForEachMessageRecord(
        [](MessageRecord& record, void* user)
        {
            auto& map = *static_cast<std::map<std::string, int>*>(user);
            auto it = map.find(record.messageName);
            record.messageID = it == map.end() ? -1 : it->second;
        },
        &table.m_NameToID);
}

void RegisterMessageHandler(int classID, const MessageRecord& message, MessageHandlerFunction handler,
                            int parameterType)
{
    if (!g_StagingHandlers || !message.HasValidMessageID() || classID < 0)
        return;
    GrowStaging(classID);
    ClassMessageHandlers& handlers = (*g_StagingHandlers)[size_t(classID)];
    size_t id = size_t(message.messageID);
    if (handlers.handlers.size() <= id)
    {
        handlers.handlers.resize(id + 1, nullptr);
        handlers.parameterTypes.resize(id + 1, 0);
    }
    handlers.handlers[id] = handler;
    handlers.parameterTypes[id] = parameterType;
}

void RegisterGeneralMessageHandler(int classID, MessageHandlerFunction handler, MessageQueryFunction query)
{
    if (!g_StagingHandlers || classID < 0)
        return;
    GrowStaging(classID);
    ClassMessageHandlers& handlers = (*g_StagingHandlers)[size_t(classID)];
    handlers.generalHandler = handler;
    handlers.generalQuery = query;
}

void BuildMessageHandlerTable()
{
    if (!g_MessageTable || !g_StagingHandlers)
        return;
    std::vector<int> classes;
    FindDerivedClassIDs(0, classes, false);
    int classCount = classes.empty() ? 1 : classes.back() + 1;
    std::vector<ClassMessageHandlers>& staging = *g_StagingHandlers;
    if (int(staging.size()) < classCount)
        staging.resize(size_t(classCount));

    // Inherit the handlers of the base chain, nearer bases first.
    for (int classID : classes)
    {
        ClassMessageHandlers& own = staging[size_t(classID)];
        for (int base = BaseClassIDOf(classID); base != 0; base = BaseClassIDOf(base))
        {
            if (base >= int(staging.size()))
                continue;
            const ClassMessageHandlers& inherited = staging[size_t(base)];
            if (own.handlers.size() < inherited.handlers.size())
            {
                own.handlers.resize(inherited.handlers.size(), nullptr);
                own.parameterTypes.resize(inherited.handlers.size(), 0);
            }
            for (size_t m = 0; m < inherited.handlers.size(); ++m)
            {
                if (!own.handlers[m] && inherited.handlers[m])
                {
                    own.handlers[m] = inherited.handlers[m];
                    own.parameterTypes[m] = inherited.parameterTypes[m];
                }
            }
            if (!own.generalHandler && inherited.generalHandler)
            {
                own.generalHandler = inherited.generalHandler;
                own.generalQuery = inherited.generalQuery;
            }
        }
    }

    MessageHandlerTable& table = *g_MessageTable;
    table.m_ClassHandlers = staging;
    table.m_MessageCount = int(table.m_NameToID.size());
    table.m_ClassCount = int(staging.size());
    table.m_SupportedMessages.assign(size_t(table.m_MessageCount) * size_t(table.m_ClassCount), false);

    for (int classID = 0; classID < table.m_ClassCount; ++classID)
    {
        const ClassMessageHandlers& handlers = table.m_ClassHandlers[size_t(classID)];
        for (int messageID = 0; messageID < table.m_MessageCount; ++messageID)
        {
            const MessageRecord& message = table.m_Messages[size_t(messageID)];
            bool handles = false;
            if (handlers.HasHandler(messageID))
            {
                handles = true;
                int registered = handlers.parameterTypes[size_t(messageID)];
                if (registered != 0 && registered != message.parameterClassID)
                {
                    char buffer[512];
                    std::snprintf(buffer, sizeof(buffer),
                                  "The message: %s in the class with classID: %d uses a parameter type that is "
                                  "different from the message's parameter type: %d != %d.",
                                  message.messageName, classID, registered, message.parameterClassID);
                    LogTableError(buffer, 153);
                    handles = false;
                }
            }
            else if (handlers.generalHandler && (message.options & kSendToScripts))
                handles = true;
            table.SetSupportedMessageBit(messageID, classID, handles);
        }
    }
    staging.clear();
}

void DestroyMessageHandlerTable()
{
    delete g_MessageTable;
    g_MessageTable = nullptr;
    delete g_StagingHandlers;
    g_StagingHandlers = nullptr;
    g_LargestComponentClassID = -1;
}

bool ObjectHasMessageSupport(const Object& object, const MessageRecord& message)
{
    return g_MessageTable && g_MessageTable->HasMessageCallback(message.messageID, object.GetCachedClassID());
}

void DispatchToHandler(const ClassMessageHandlers& handlers, Object& receiver, int messageID, MessageArgument& data)
{
    if (handlers.HasHandler(messageID))
        handlers.handlers[size_t(messageID)](&receiver, messageID, data);
    else if (handlers.generalHandler)
        handlers.generalHandler(&receiver, messageID, data);
}

bool ObjectAcceptsMessage(const ClassMessageHandlers& handlers, Object& receiver, const MessageRecord& message)
{
    if (handlers.HasHandler(message.messageID))
        return true;
    if (handlers.generalHandler && (message.options & kSendToScripts))
    {
        if (!handlers.generalQuery)
            return false;
        MessageArgument empty;
        return handlers.generalQuery(&receiver, message.messageID, empty);
    }
    return false;
}

void SendMessageToObject(Object& object, const MessageRecord& message, MessageArgument& data)
{
    if (!ObjectHasMessageSupport(object, message))
        return;
    const ClassMessageHandlers* handlers = g_MessageTable->GetClassHandlers(object.GetCachedClassID());
    if (handlers)
        DispatchToHandler(*handlers, object, message.messageID, data);
}
