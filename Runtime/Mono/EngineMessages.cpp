#include "Runtime/Mono/EngineMessages.h"

#include "Runtime/Core/Messages/MessageHandler.h"

namespace
{
std::vector<EngineMessage>& Table()
{
    static std::vector<EngineMessage> table;
    return table;
}
} // namespace

const std::vector<EngineMessage>& GetEngineMessageTable()
{
    // A view of the engine's message table, refreshed when that table has
    // been rebuilt with another number of messages.
    std::vector<EngineMessage>& table = Table();
    const MessageHandlerTable* engine = GetMessageHandlerTable();
    int count = engine ? engine->GetMessageCount() : 0;
    if (int(table.size()) != count)
    {
        table.clear();
        for (int id = 0; id < count; ++id)
        {
            const MessageRecord* record = engine->GetMessageRecord(id);
            table.push_back(EngineMessage{record->messageName, record->scriptParameterName, record->messageID,
                                          record->parameterClassID, record->options});
        }
    }
    return table;
}
