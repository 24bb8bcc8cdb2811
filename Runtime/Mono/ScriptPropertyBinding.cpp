/*
 * Keeps a map from binding index to animation binding, and puts into it one binding that lets
 * float curves switch a MonoBehaviour on and off. InitializeScriptPropertyBinding creates and
 * registers that binding, and lookups by its index find it until CleanupScriptPropertyBinding
 * removes and deletes it. The map holds bare pointers and deletes none of them itself.
 */
#include "Runtime/Mono/ScriptPropertyBinding.h"

#include <map>

#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
std::map<int, IAnimationBinding*> s_Bindings;
MonoBehaviourPropertyBinding* s_ScriptBinding = nullptr;
} // namespace

void RegisterAnimationBinding(int classID, int bindingIndex, IAnimationBinding* binding)
{
    (void)classID;
    if (binding)
        s_Bindings[bindingIndex] = binding;
    else
        s_Bindings.erase(bindingIndex);
}

IAnimationBinding* GetAnimationBinding(int bindingIndex)
{
    auto found = s_Bindings.find(bindingIndex);
    return found == s_Bindings.end() ? nullptr : found->second;
}

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    return static_cast<MonoBehaviour*>(bound.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    // Negative values count too: -1 enables, while 0.0005 and NaN fail both comparisons and
    // disable.
    static_cast<MonoBehaviour*>(bound.targetObject)->SetEnabled(value > 0.001f || value < -0.001f);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const std::string& attribute, bool isReferenceCurve,
                                                   BoundCurve&) const
{
    // The BoundCurve stays unfilled, because reading and writing the enabled state need only its
    // targetObject.
    return attribute == "m_Enabled" && !isReferenceCurve;
}

int MonoBehaviourPropertyBinding::GetValueType(const BoundCurve&) const
{
    return kBoolParameter;
}

void InitializeScriptPropertyBinding()
{
    if (s_ScriptBinding)
        return;
    s_ScriptBinding = new MonoBehaviourPropertyBinding();
    RegisterAnimationBinding(MonoBehaviour::GetClassIDStatic(), kScriptComponentBindingIndex, s_ScriptBinding);
}

void CleanupScriptPropertyBinding()
{
    if (!s_ScriptBinding)
        return;
    // The entry goes before the delete, so that a lookup cannot return a freed binding.
    RegisterAnimationBinding(MonoBehaviour::GetClassIDStatic(), kScriptComponentBindingIndex, nullptr);
    delete s_ScriptBinding;
    s_ScriptBinding = nullptr;
}
