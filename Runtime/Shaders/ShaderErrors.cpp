/*
 * Collects shader messages in an ordered set and tells real errors from warnings, which alone
 * never count as failure.
 */
#include "Runtime/Shaders/ShaderErrors.h"

void ShaderErrors::AddError(const std::string& message, int32_t line, bool warning)
{
    m_Errors.insert(ShaderError{message, line, warning});
}

bool ShaderErrors::HasErrors() const
{
    for (const ShaderError& e : m_Errors)
        if (!e.warning)
            return true;
    return false;
}
