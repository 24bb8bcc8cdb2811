#pragma once

#include <cstdint>
#include <set>
#include <string>

// One problem found while reading or building a shader. line is -1 when no
// line applies and 0 for problems found after parsing.
struct ShaderError
{
    std::string message;
    int32_t line;
    bool warning;
};

// The ordered set of a shader's parse and build messages: by line, then by
// message bytes. A second record with the same line and message is not added;
// the first keeps its warning flag.
class ShaderErrors
{
public:
    struct Order
    {
        bool operator()(const ShaderError& a, const ShaderError& b) const
        {
            if (a.line != b.line)
                return a.line < b.line;
            return a.message < b.message;
        }
    };
    typedef std::set<ShaderError, Order> ErrorSet;

    void AddError(const std::string& message, int32_t line, bool warning);
    void Clear() { m_Errors.clear(); }
    bool HasErrors() const;
    const ErrorSet& GetErrors() const { return m_Errors; }

private:
    ErrorSet m_Errors;
};
