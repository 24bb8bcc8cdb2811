#include "Runtime/Audio/AudioScriptFilter.h"

#include <cstring>
#include <mono/metadata/appdomain.h>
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
    // The unit goes first: once the kit has released it no block can be in
    // the callback, so the instance it used may be let go.
    ReleaseDSP();
    ReleaseScriptState();
}

void AudioScriptFilter::SetActive(bool active)
{
    unsigned oldHandle = 0;
    {
        std::lock_guard<std::mutex> guard(m_ScriptStateMutex);
        m_Active = active;
        if (active)
        {
            oldHandle = m_InstanceHandle;
            ScriptingObjectPtr instance = m_Owner.GetInstance();
            m_InstanceHandle = instance ? ScriptingGCHandleNew(instance) : 0;
            m_Method = m_Owner.GetMethod(kScriptOnAudioFilterRead);
            m_OwnerInstanceID = m_Owner.GetInstanceID();
        }
    }
    if (oldHandle)
        ScriptingGCHandleRelease(oldHandle);
    if (m_DSP)
        m_DSP->setBypass(!active);
}

void AudioScriptFilter::ReleaseScriptState()
{
    unsigned handle = 0;
    {
        std::lock_guard<std::mutex> guard(m_ScriptStateMutex);
        m_Active = false;
        m_Method = nullptr;
        handle = m_InstanceHandle;
        m_InstanceHandle = 0;
    }
    if (handle)
        ScriptingGCHandleRelease(handle);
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
    m_DSP->setBypass(!m_Active);
    m_Domain = mono_domain_get();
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
    AudioManager* manager = GetAudioManagerIfExists();
    // The kit has put the input in the output already: a disabled
    // behaviour, a missing instance or a failing script passes sound on.
    if (!self || !manager)
        return kOK;
    ScriptingMethodHandle* method = nullptr;
    unsigned handle = 0;
    int ownerID = 0;
    {
        std::lock_guard<std::mutex> guard(self->m_ScriptStateMutex);
        if (!self->m_Active)
            return kOK;
        method = static_cast<ScriptingMethodHandle*>(self->m_Method);
        handle = self->m_InstanceHandle;
        ownerID = self->m_OwnerInstanceID;
    }
    if (!method || !handle)
        return kOK;
    self->m_InCallback = true;
    // A mixer thread of its own takes a slot of the scripting thread table
    // for the call; with every slot taken the script is skipped.
    const bool offMainThread = !CurrentThreadIsMainThread();
    if (offMainThread && !AttachCurrentThreadToScripting(static_cast<MonoDomain*>(self->m_Domain)))
    {
        if (!self->m_AttachFailureLogged.exchange(true))
            ErrorString(FormatString("The audio mixer thread cannot run the audio filter script of object %d: every "
                                     "scripting thread slot is taken",
                                     ownerID));
        self->m_InCallback = false;
        return kOK;
    }
    self->m_AttachFailureLogged = false;
    const int count = (int)frames * inChannels;
    auto array = (ScriptingArrayPtr)manager->GetScriptBufferPool().GetFilterArray(count);
    ScriptingObjectPtr instance = ScriptingGCHandleGetTarget(handle);
    if (array && instance)
    {
        float* data = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
        memcpy(data, in, (size_t)count * sizeof(float));
        ScriptingArgumentList arguments;
        arguments.AddArray(array);
        arguments.AddInt(inChannels);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingMethodInvoke(method, instance, arguments, &exception);
        if (exception)
            LogScriptingException(exception, ownerID, "");
        else
            memcpy(out, data, (size_t)count * sizeof(float));
    }
    else if (!array)
        ErrorString(FormatString("An audio filter block of %d samples is larger than the filter buffer", count));
    if (offMainThread)
        DetachCurrentThreadFromScripting();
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
        if (AudioScriptFilter* filter = FromDSP(static_cast<DSP*>(dsp)))
            filter->SetActive(!bypass);
        else if (dsp)
            static_cast<DSP*>(dsp)->setBypass(bypass);
    };
}
