#include "Runtime/Audio/AudioScriptFilter.h"

#include <cstring>
#include <mono/metadata/threads.h>
#include <set>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptSampleBuffers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"

using namespace AudioKit;

namespace
{
std::set<AudioScriptFilter*> s_Filters;

void* CreatePinnedFloatArray(int count, unsigned* handle)
{
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().floatSingle, (size_t)count);
    if (!array)
        return nullptr;
    *handle = ScriptingGCHandleNew((ScriptingObjectPtr)array);
    return array;
}

void FreeHandle(unsigned handle)
{
    ScriptingGCHandleRelease(handle);
}
} // namespace

AudioScriptFilter::AudioScriptFilter(MonoBehaviour& owner) : m_Owner(owner)
{
    s_Filters.insert(this);
    GetOrCreateDSP();
}

AudioScriptFilter::~AudioScriptFilter()
{
    s_Filters.erase(this);
    if (m_Player)
        m_Player->Stop(true);
    ReleaseDSP();
}

DSP* AudioScriptFilter::GetOrCreateDSP()
{
    if (m_DSP)
        return m_DSP;
    AudioManager* manager = GetAudioManagerIfExists();
    if (!manager || !manager->HasSystem())
        return nullptr;
    DSPDescription description{};
    description.read = &AudioScriptFilter::Read;
    description.userdata = this;
    Result r = manager->GetSystem()->createDSP(&description, &m_DSP);
    if (r != kOK)
    {
        ErrorString(AudioKit::ResultText(r));
        m_DSP = nullptr;
        return nullptr;
    }
    // Skipped until its behaviour is enabled.
    m_DSP->setBypass(true);
    return m_DSP;
}

void AudioScriptFilter::ReleaseDSP()
{
    if (!m_DSP)
        return;
    Result r = m_DSP->release();
    if (r != kOK)
        ErrorString(AudioKit::ResultText(r));
    m_DSP = nullptr;
}

AudioScriptFilter* AudioScriptFilter::FromDSP(DSP* dsp)
{
    void* user = nullptr;
    if (!dsp || dsp->getUserData(&user) != kOK)
        return nullptr;
    auto* filter = static_cast<AudioScriptFilter*>(user);
    return s_Filters.count(filter) && filter->m_DSP == dsp ? filter : nullptr;
}

void AudioScriptFilter::ReleaseAllDSPs()
{
    for (AudioScriptFilter* f : s_Filters)
        f->m_DSP = nullptr; // the kit frees every unit as it closes
}

Result AudioScriptFilter::Read(DSPState* state, float* in, float* out, unsigned frames, int inChannels, int)
{
    auto* self = static_cast<AudioScriptFilter*>(state->plugindata);
    // The kit has put the input in the output already: a disabled
    // behaviour, a missing instance or a failing script passes sound on.
    if (!self || !self->m_Owner.GetEnabled())
        return kOK;
    ScriptingMethodHandle* method = self->m_Owner.GetMethod(kScriptOnAudioFilterRead);
    ScriptingObjectPtr instance = self->m_Owner.GetInstance();
    AudioManager* manager = GetAudioManagerIfExists();
    if (!method || !instance || !manager)
        return kOK;
    self->m_InCallback = true;
    // A mixer thread of its own is attached to the runtime for the call.
    MonoThread* attached = nullptr;
    if (!CurrentThreadIsMainThread())
        attached = mono_thread_attach(mono_get_root_domain());
    const int count = (int)frames * inChannels;
    auto array = (ScriptingArrayPtr)manager->GetScriptBufferPool().GetFilterArray(count);
    if (array)
    {
        float* data = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
        memcpy(data, in, (size_t)count * sizeof(float));
        ScriptingArgumentList arguments;
        arguments.AddArray(array);
        arguments.AddInt(inChannels);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(method, instance, arguments, &exception);
        if (exception)
            LogScriptingException(exception, self->m_Owner.GetInstanceID(), "");
        else
            memcpy(out, data, (size_t)count * sizeof(float));
    }
    else
        ErrorString(FormatString("An audio filter block of %d samples is larger than the filter buffer", count));
    if (attached)
        mono_thread_detach(attached);
    self->m_InCallback = false;
    return kOK;
}

void AudioScriptFilter::Install()
{
    ScriptSampleBuffers::SetHooks({&CreatePinnedFloatArray, &FreeHandle});
    ScriptAudioServices& services = GetScriptAudioServices();
    services.createScriptFilter = [](MonoBehaviour& behaviour) -> AudioCustomFilter*
    { return new AudioScriptFilter(behaviour); };
    services.getFilterDSP = [](AudioCustomFilter& filter) -> void*
    { return static_cast<AudioScriptFilter&>(filter).GetOrCreateDSP(); };
    services.setDSPBypass = [](void* dsp, bool bypass)
    {
        if (dsp)
            static_cast<DSP*>(dsp)->setBypass(bypass);
    };
}
