#include "iPhonePlayer-armv7Generated/EngineBindings.h"

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"

// The native half of the managed WindZone: plain reads and writes of the
// zone's fields.
namespace
{
WindZone& WindSelf(ScriptingObjectPtr self)
{
    return *static_cast<WindZone*>(ScriptingObjectToObjectOrThrow(self, WindZone::GetClassIDStatic()));
}

int WindZone_get_mode(ScriptingObjectPtr self)
{
    return WindSelf(self).GetMode();
}
void WindZone_set_mode(ScriptingObjectPtr self, int value)
{
    WindSelf(self).SetMode(value);
}

#define WIND_FLOAT_FIELD(Name, Accessor)                                                                               \
    float WindZone_get_##Name(ScriptingObjectPtr self) { return WindSelf(self).Get##Accessor(); }                         \
    void WindZone_set_##Name(ScriptingObjectPtr self, float value) { WindSelf(self).Set##Accessor(value); }

WIND_FLOAT_FIELD(radius, Radius)
WIND_FLOAT_FIELD(windMain, WindMain)
WIND_FLOAT_FIELD(windTurbulence, WindTurbulence)
WIND_FLOAT_FIELD(windPulseMagnitude, WindPulseMagnitude)
WIND_FLOAT_FIELD(windPulseFrequency, WindPulseFrequency)

#undef WIND_FLOAT_FIELD
} // namespace

#define WINDZONE_CALL(method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.WindZone::" #method, WindZone_##method)

void RegisterWindZoneInternalCalls()
{
    WINDZONE_CALL(get_mode);
    WINDZONE_CALL(set_mode);
    WINDZONE_CALL(get_radius);
    WINDZONE_CALL(set_radius);
    WINDZONE_CALL(get_windMain);
    WINDZONE_CALL(set_windMain);
    WINDZONE_CALL(get_windTurbulence);
    WINDZONE_CALL(set_windTurbulence);
    WINDZONE_CALL(get_windPulseMagnitude);
    WINDZONE_CALL(set_windPulseMagnitude);
    WINDZONE_CALL(get_windPulseFrequency);
    WINDZONE_CALL(set_windPulseFrequency);
}

#undef WINDZONE_CALL
