#include "Runtime/Mono/EngineMessages.h"

namespace
{
std::vector<EngineMessage>& Table()
{
    static std::vector<EngineMessage> table;
    return table;
}
} // namespace

void SetEngineMessageTable(const std::vector<EngineMessage>& messages)
{
    Table() = messages;
}

const std::vector<EngineMessage>& GetEngineMessageTable()
{
    return Table();
}
