// The audio kit's DSP graph: units, their connections, and reverbs.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Audio/AudioKitInternal.h"

namespace AudioKit
{

// ---------------------------------------------------------------------------
// DSP units

DSP::~DSP()
{
    delete m;
}

// The description is copied by value, so the caller's struct may go away afterwards. A unit made
// here has no built-in effect and no parameters: getNumParameters gives 0, setParameter fails and
// getType gives kDSPTypeUnknown.
Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    AUDIOKIT_ENTER();
    if (!description || !dsp)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    auto* d = new DSP();
    d->m = new DSP::Impl();
    d->m->system = this;
    d->m->description = *description;
    d->m->userData = description->userdata;
    d->m->state.instance = d;
    d->m->state.plugindata = description->userdata;
    m->dsps.push_back(d);
    *dsp = d;
    return kOK;
}

Result System::createDSPByType(int type, DSP** dsp)
{
    AUDIOKIT_ENTER();
    if (!dsp)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    // Made before the DSP, so an unsupported type returns with nothing to free or unregister.
    std::unique_ptr<BuiltinEffect> effect = CreateBuiltinEffect(type);
    if (!effect)
        return kErrUnsupported;
    auto* d = new DSP();
    d->m = new DSP::Impl();
    d->m->system = this;
    d->m->type = type;
    d->m->parameters.resize((size_t)effect->parameterCount());
    // Mirrors the effect's defaults, so getParameter has an answer before the first setParameter.
    for (int i = 0; i < effect->parameterCount(); ++i)
        d->m->parameters[(size_t)i] = effect->defaultParameter(i);
    d->m->effect = std::move(effect);
    d->m->state.instance = d;
    m->dsps.push_back(d);
    *dsp = d;
    return kOK;
}

// Unlinks the unit from its group's chain, from the voice that plays it and from the system's
// list, then frees it. A group's head is refused, since the group still points to it.
Result DSP::release()
{
    AUDIOKIT_ENTER();
    // Kept in a local because delete this frees m, while the guard still has to unlock sys->lock
    // on return.
    System::Impl* sys = m->system->m;
    std::lock_guard<std::recursive_mutex> g(sys->lock);
    if (m->headOf)
        return kErrInvalidParam;
    if (m->owner)
    {
        auto& chain = m->owner->m->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
    }
    // The handle may be stale, and then voice() gives null. stopVoice clears the voice's pointer
    // to this unit, which would otherwise dangle after the delete.
    if (m->playingChannel)
        if (Voice* v = sys->voice(m->playingChannel))
            sys->stopVoice(*v);
    sys->dsps.erase(std::remove(sys->dsps.begin(), sys->dsps.end(), this), sys->dsps.end());
    delete this;
    return kOK;
}

// Takes the unit out of its chain but leaves it alive and on the system's list until release(). A
// unit in no chain is left as it is, with kOK.
Result DSP::remove()
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (m->headOf)
        return kErrInvalidParam;
    if (m->owner)
    {
        auto& chain = m->owner->m->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
        m->owner = nullptr;
    }
    return kOK;
}

// A head stands for its whole group, so dropping its outputs takes the group out of its parent.
// For other units either flag removes the unit, because a chain is a plain list with no separate
// input and output links.
Result DSP::disconnectAll(bool inputs, bool outputs)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (m->headOf)
    {
        ChannelGroup* group = m->headOf;
        // A group without a parent has nothing to leave, and the call still succeeds.
        if (outputs && group->m->parent)
            Detach(group, *group->m, group->m->parent->m->children);
        return kOK;
    }
    if (outputs || inputs)
        return remove();
    return kOK;
}

Result DSP::setBypass(bool bypass)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    m->bypass = bypass;
    return kOK;
}

Result DSP::getBypass(bool* bypass)
{
    AUDIOKIT_ENTER();
    return PutRequired(bypass, m->bypass);
}

// The value is stored as given, while the effect clamps its own copy. A low-pass cutoff set to
// 30000 reads back as 30000, but the filter runs with 22000.
Result DSP::setParameter(int index, float value)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (!m->effect || index < 0 || index >= (int)m->parameters.size() || std::isnan(value))
        return kErrInvalidParam;
    m->parameters[(size_t)index] = value;
    m->effect->setParameter(index, value);
    return kOK;
}

Result DSP::getParameter(int index, float* value)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    if (!value || index < 0 || index >= (int)m->parameters.size())
        return kErrInvalidParam;
    *value = m->parameters[(size_t)index];
    return kOK;
}

Result DSP::getNumParameters(int* count)
{
    AUDIOKIT_ENTER();
    return PutRequired(count, (int)m->parameters.size());
}

Result DSP::getType(int* type)
{
    AUDIOKIT_ENTER();
    return PutRequired(type, m->type);
}

// The pointer is held twice, for getUserData and in the state's plugindata, and both must change
// together.
Result DSP::setUserData(void* userData)
{
    AUDIOKIT_ENTER();
    m->userData = userData;
    m->state.plugindata = userData;
    return kOK;
}

Result DSP::getUserData(void** userData)
{
    AUDIOKIT_ENTER();
    return PutRequired(userData, m->userData);
}

// ---------------------------------------------------------------------------
// Reverbs

Reverb::~Reverb()
{
    delete m;
}

Result System::createReverb(Reverb** reverb)
{
    AUDIOKIT_ENTER();
    if (!reverb)
        return kErrInvalidParam;
    LOCKED();
    if (!m->initialized)
        return kErrInitialization;
    auto* r = new Reverb();
    r->m = new Reverb::Impl();
    r->m->system = this;
    m->reverbs.push_back(r);
    *reverb = r;
    return kOK;
}

Result Reverb::release()
{
    AUDIOKIT_ENTER();
    System::Impl* sys = m->system->m;
    // The lock belongs to the system, not to this reverb, so it can still be unlocked after the
    // delete below.
    std::lock_guard<std::recursive_mutex> g(sys->lock);
    sys->reverbs.erase(std::remove(sys->reverbs.begin(), sys->reverbs.end(), this), sys->reverbs.end());
    delete this;
    return kOK;
}

Result Reverb::setActive(bool active)
{
    AUDIOKIT_ENTER();
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    m->active = active;
    return kOK;
}

Result Reverb::getActive(bool* active)
{
    AUDIOKIT_ENTER();
    return PutRequired(active, m->active);
}

Result Reverb::set3DAttributes(const Vector* position, float minDistance, float maxDistance)
{
    AUDIOKIT_ENTER();
    // Written as negated comparisons so that a NaN distance fails too. Equal distances pass.
    if (!(minDistance >= 0.0f) || !(maxDistance >= minDistance))
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    // A null position keeps the old one; the distances are stored in either case.
    if (position)
        m->position = *position;
    m->minDistance = minDistance;
    m->maxDistance = maxDistance;
    return kOK;
}

Result Reverb::get3DAttributes(Vector* position, float* minDistance, float* maxDistance)
{
    AUDIOKIT_ENTER();
    PutIfAsked(position, m->position);
    PutIfAsked(minDistance, m->minDistance);
    PutIfAsked(maxDistance, m->maxDistance);
    return kOK;
}

Result Reverb::setProperties(const ReverbProperties* properties)
{
    AUDIOKIT_ENTER();
    if (!properties)
        return kErrInvalidParam;
    std::lock_guard<std::recursive_mutex> g(m->system->m->lock);
    m->properties = *properties;
    // The engine keeps its own copy and works out its gains at its next process call, so setting
    // properties often costs little.
    m->engine.setProperties(*properties, 0.0f);
    return kOK;
}

Result Reverb::getProperties(ReverbProperties* properties)
{
    AUDIOKIT_ENTER();
    return PutRequired(properties, m->properties);
}

} // namespace AudioKit
