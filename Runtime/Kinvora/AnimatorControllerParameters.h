#pragma once

#include <cstdint>
#include <string>

#include "Runtime/Kinvora/ControllerRecords.h"

// A controller's parameters read and written by name hash, with the result
// codes the animator reports to scripts and the texts of those reports.
enum AnimatorParameterResult
{
    kParameterDone = 0,
    kParameterTypeMismatch = 1,
    kParameterDoesNotExist = 2,
    kParameterAnimatorNotInitialized = 3,
    kParameterControlledByCurve = 4,
    kParameterInPlayback = 5
};

// The warning for a result code, naming the parameter as given ("Speed", or
// ParameterHashName for a hash); empty for the codes that report nothing.
std::string ParameterResultMessage(int result, const std::string& parameter);
// "Hash 123": how a parameter passed by hash is named in a report.
std::string ParameterHashName(int32_t hash);

// The parameters of one bound controller: their constant, the animator's
// values and, when the controller's clips drive parameters, the clip set
// that says which (a parameter with a driving curve refuses writes).
struct ControllerParameterAccess
{
    const kinvora::ValueArrayConstant* constant = nullptr;
    kinvora::ValueArray* values = nullptr;
    const kinvora::ControllerClipSet* clipSet = nullptr;
};

int GetFloatParameter(const ControllerParameterAccess& access, uint32_t id, float& value);
int SetFloatParameter(const ControllerParameterAccess& access, uint32_t id, float value);
int GetIntegerParameter(const ControllerParameterAccess& access, uint32_t id, int32_t& value);
int SetIntegerParameter(const ControllerParameterAccess& access, uint32_t id, int32_t value);
// Bool and trigger parameters alike.
int GetBoolParameter(const ControllerParameterAccess& access, uint32_t id, bool& value);
int SetBoolParameter(const ControllerParameterAccess& access, uint32_t id, bool value);
// kParameterControlledByCurve when a clip curve drives the parameter,
// kParameterDone when none does, another code when it cannot be told.
int ParameterCurveControl(const ControllerParameterAccess& access, uint32_t id);
