/*
 * Keeps a pointer to the process arguments and answers questions about switches and option values
 * by scanning them on each call. RecordCommandLine must run first: until then the count is zero
 * and every lookup finds nothing. The two session switches are evaluated once, at recording.
 */
#include "Runtime/Core/Utilities/CommandLine.h"

#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
int s_ArgumentCount = 0;
const char* const* s_ArgumentVector = nullptr;
bool s_BatchMode = false;
bool s_Automated = false;

bool IsOption(const char* argument, const char* name)
{
    return argument != nullptr && argument[0] == '-' && CompareCaseInsensitive(argument + 1, name) == 0;
}
} // namespace

void RecordCommandLine(int count, const char* const* vector)
{
    // A null vector or negative count becomes zero arguments, so the loops never touch the vector.
    // Both fields must be set before HasArgument runs below.
    s_ArgumentCount = vector != nullptr && count > 0 ? count : 0;
    s_ArgumentVector = vector;
    s_BatchMode = HasArgument("batchmode");
    s_Automated = HasArgument("automated");
}

bool HasArgument(const char* name)
{
    for (int i = 0; i < s_ArgumentCount; ++i)
        if (IsOption(s_ArgumentVector[i], name))
            return true;
    return false;
}

std::vector<std::string> GetValuesForArgument(const char* name)
{
    std::vector<std::string> values;
    int i = 0;
    while (i < s_ArgumentCount && !IsOption(s_ArgumentVector[i], name))
        ++i;
    // The increment steps past the option itself; if it was not found, i is already at the count
    // and the loop does not run. For "-scenes a b -automated" the values are "a" and "b", but a
    // value such as "-5" would end the list.
    for (++i; i < s_ArgumentCount; ++i)
    {
        const char* argument = s_ArgumentVector[i];
        if (argument == nullptr || argument[0] == '-')
            break;
        values.push_back(argument);
    }
    return values;
}

std::string GetFirstValueForArgument(const char* name)
{
    std::vector<std::string> values = GetValuesForArgument(name);
    return values.empty() ? std::string() : values.front();
}

bool IsInteractiveSession()
{
    return !s_BatchMode && !s_Automated;
}
