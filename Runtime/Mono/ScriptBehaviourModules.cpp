/*
 * Keeps one zero-initialised callback table per module and returns references, so modules and
 * callers share the same entries.
 */
#include "Runtime/Mono/ScriptBehaviourModules.h"

namespace
{
ScriptGUIServices s_GUI = {};
ScriptRenderServices s_Render = {};
ScriptAudioServices s_Audio = {};
} // namespace

ScriptGUIServices& GetScriptGUIServices()
{
    return s_GUI;
}

ScriptRenderServices& GetScriptRenderServices()
{
    return s_Render;
}

ScriptAudioServices& GetScriptAudioServices()
{
    return s_Audio;
}
