/*
 * Collects acceleration, location, heading and game controller input and keeps the latest values
 * for the engine to read. Accelerometer samples arrive by callback, are turned to match the
 * content orientation and go into a mutex-guarded buffer that holds the samples of one input
 * frame. Location and heading callbacks store the last reading together with a status. Controllers
 * are polled instead: UpdateGameControllers copies their state into the input manager, and sees
 * none until LoadGameControllerClass has run.
 */
#include "Classes/MotionSensors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>

#include "Classes/KorvaAppController.h"
#include "Classes/PlayerStartup.h"
#include "Classes/TouchInput.h"
#include "Platform/Application/Application.h"
#include "Platform/Input/GameController.h"
#include "Platform/Input/LocationManager.h"
#include "Platform/Input/MotionManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Input/InputManager.h"

namespace
{
std::unique_ptr<MotionManager> s_MotionManager;
float s_GyroUpdateInterval = 0;
bool s_UseGyroscope = false;
// Read on the motion queue too (compensation of each sample).
std::atomic<bool> s_CompensateSensors{true};
Vector3Value s_RotationRate = {0, 0, 0};
Vector3Value s_UnbiasedRotationRate = {0, 0, 0};
Vector3Value s_Gravity = {0, 0, 0};
Vector3Value s_UserAcceleration = {0, 0, 0};
QuaternionValue s_Attitude = {0, 0, 0, 1};

// The acceleration buffer: touched only under its mutex.
struct AccelerationBuffer
{
    Mutex lock;
    std::vector<AccelerationEvent> samples;
    Vector3Value last = {0, 0, 0};
    // The input frame that the stored samples belong to.
    uint32_t frame = 0;
    // Zero or less means there is no earlier sample to measure a delta from.
    double lastTimestamp = -1.0;
};
AccelerationBuffer& Buffer()
{
    static AccelerationBuffer s_Buffer;
    return s_Buffer;
}

bool s_ControllerClassLoaded = false;
bool s_ControllerClassLookedUp = false;
// One flag for each of the first four controllers, indexed by position in the connected list. Set
// by the pause handler, read and cleared by UpdateGameControllers.
unsigned char s_PausePressed[4] = {0, 0, 0, 0};

// Quaternion product a * b. The order matters: swapping the arguments gives a different rotation.
QuaternionValue Multiply(const QuaternionValue& a, const QuaternionValue& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// With compensation off this yields 0, which falls to the default case of each switch below and
// leaves the reading unchanged.
int CompensationOrientation()
{
    return s_CompensateSensors ? GetContentOrientation() : 0;
}

void OnControllerPaused(GameController* controller)
{
    const std::vector<GameController*>& list = ConnectedGameControllers();
    const auto it = std::find(list.begin(), list.end(), controller);
    const size_t index = size_t(it - list.begin());
    if (it != list.end() && index < 4)
        s_PausePressed[index] ^= 1;
}

// The empty list is static because a reference is returned and must outlive the call.
const std::vector<GameController*>& Controllers()
{
    static const std::vector<GameController*> s_None;
    return s_ControllerClassLoaded ? ConnectedGameControllers() : s_None;
}
} // namespace

// Turns x and y in quarter-turn steps and leaves z alone, as the turn is about the z axis. For
// example (1, 0, 0) becomes (0, 1, 0) for orientation 3 and (0, -1, 0) for orientation 4.
Vector3Value CompensateVector(const Vector3Value& v)
{
    switch (CompensationOrientation())
    {
    case 2:
        return {-v.x, -v.y, v.z};
    case 3:
        return {-v.y, v.x, v.z};
    case 4:
        return {v.y, -v.x, v.z};
    default:
        return v;
    }
}

float CompensateHeading(float degrees)
{
    float offset;
    switch (CompensationOrientation())
    {
    case 2:
        offset = -180;
        break;
    case 3:
        offset = -270;
        break;
    case 4:
        offset = -90;
        break;
    default:
        return degrees;
    }
    // Adding 360 first keeps the sum from going negative, since fmod keeps the sign of its first
    // argument. A heading of 30 in orientation 4 gives 30 + 360 - 90 = 300; in orientation 3 it
    // gives 120.
    return std::fmod(degrees + 360.0f + offset, 360.0f);
}

// Multiplies on the right by a turn about z: a half turn for orientation 2, and quarter turns in
// opposite directions for 3 and 4. 0.70710677 is the sine and cosine of 45 degrees, half the
// quarter turn's angle.
QuaternionValue CompensateAttitude(const QuaternionValue& q)
{
    switch (CompensationOrientation())
    {
    case 2:
        return Multiply(q, {0, 0, 1, 0});
    case 3:
        return Multiply(q, {0, 0, 0.70710677f, -0.70710677f});
    case 4:
        return Multiply(q, {0, 0, -0.70710677f, -0.70710677f});
    default:
        return q;
    }
}

void StartMotionSensors()
{
    // Updates start only on the call that creates the manager, so calling again while it exists
    // does not start them twice.
    const bool created = !s_MotionManager;
    if (created)
    {
        s_MotionManager.reset(new MotionManager);
        SetCurrentMotionManager(s_MotionManager.get());
    }
    // With the use flag set the gyroscope and device motion would start here
    // with the stored interval; this machine has neither (the manager says
    // so), so only the accelerometer runs.
    if (created && s_MotionManager->IsAccelerometerAvailable())
    {
        const int frequency = GetAccelerometerFrequency();
        // The check also guards the division: a frequency of 60 gives an interval of 1/60 second,
        // while 0 or less leaves the accelerometer off.
        if (frequency > 0)
            s_MotionManager->StartAccelerometerUpdates(
                1.0 / frequency,
                [](const AccelerometerData& data) { OnAccelerometerData(data.x, data.y, data.z, data.timestamp); });
    }
}

void StopGyroUpdates()
{
    // Nothing runs: this machine has no gyroscope or device motion.
}

void StopMotionSensors()
{
    if (!s_MotionManager)
        return;
    // Updates are stopped before the manager is destroyed. Once it is gone, the next
    // StartMotionSensors creates a new one and reads the frequency again.
    s_MotionManager->StopAccelerometerUpdates();
    s_MotionManager.reset();
}

void SetGyroUpdateInterval(float seconds)
{
    // Keeps the interval between 1/60 second and one second, so 0 becomes about 0.0167 and 5
    // becomes 1.
    seconds = std::min(std::max(seconds, 0.016666668f), 1.0f);
    if (s_MotionManager)
        s_GyroUpdateInterval = seconds;
}

float GetGyroUpdateInterval()
{
    return s_GyroUpdateInterval;
}

bool IsGyroAvailable()
{
    return s_MotionManager && s_MotionManager->IsGyroAvailable();
}

bool IsGyroActive()
{
    return IsGyroAvailable() && s_MotionManager->IsGyroActive();
}

void SetGyroscopeUseFlag(bool use)
{
    s_UseGyroscope = use;
}

bool GetCompensateSensors()
{
    return s_CompensateSensors;
}

// Takes effect from the next reading on; samples already buffered keep the orientation they were
// stored with.
void SetCompensateSensors(bool compensate)
{
    s_CompensateSensors = compensate;
}

void OnAccelerometerData(double x, double y, double z, double timestamp)
{
    const Vector3Value v = CompensateVector({float(x), float(y), float(z)});
    AppendAccelerationSample(v.x, v.y, v.z, timestamp);
}

void UpdateMotionSensors()
{
    // No gyroscope or device motion here: every reading is zero and the
    // attitude the identity, compensated as the device's would be.
    const Vector3Value zero = {0, 0, 0};
    SetGyroRotationRate(CompensateVector(zero));
    SetUnbiasedRotationRate(CompensateVector(zero));
    SetUserAcceleration(CompensateVector(zero));
    SetGravity(CompensateVector(zero));
    // With a manager the identity is still turned, so orientation 2 gives (0, 0, 1, 0); without
    // one the plain identity is stored.
    SetAttitude(s_MotionManager ? CompensateAttitude({0, 0, 0, 1}) : QuaternionValue{0, 0, 0, 1});
}

void SetGyroRotationRate(const Vector3Value& v)
{
    s_RotationRate = v;
}
Vector3Value GetGyroRotationRate()
{
    return s_RotationRate;
}
void SetUnbiasedRotationRate(const Vector3Value& v)
{
    s_UnbiasedRotationRate = v;
}
Vector3Value GetUnbiasedRotationRate()
{
    return s_UnbiasedRotationRate;
}
void SetGravity(const Vector3Value& v)
{
    s_Gravity = v;
}
Vector3Value GetGravity()
{
    return s_Gravity;
}
void SetUserAcceleration(const Vector3Value& v)
{
    s_UserAcceleration = v;
}
Vector3Value GetUserAcceleration()
{
    return s_UserAcceleration;
}
void SetAttitude(const QuaternionValue& q)
{
    s_Attitude = q;
}
QuaternionValue GetAttitude()
{
    return s_Attitude;
}

void AppendAccelerationSample(float x, float y, float z, double timestamp)
{
    AccelerationBuffer& b = Buffer();
    Mutex::AutoLock lock(b.lock);
    const uint32_t frame = GetInputFrameNumber();
    // The first sample of a new input frame drops those of the previous one. Until such a sample
    // arrives, readers still see the old list.
    if (frame != b.frame)
        b.samples.clear();
    // The timestamp outlives the per-frame clearing, so the delta also spans frames: samples at
    // 10.00 and 10.02 give 0.02 even when a frame lies between them. The first sample gets 0.
    const float dt = b.lastTimestamp > 0 ? float(timestamp - b.lastTimestamp) : 0.0f;
    b.samples.push_back({x, y, z, dt});
    b.last = {x, y, z};
    b.lastTimestamp = timestamp;
    b.frame = frame;
}

void ClearAccelerationBuffer()
{
    AccelerationBuffer& b = Buffer();
    Mutex::AutoLock lock(b.lock);
    b.samples.clear();
    b.last = {0, 0, 0};
    // A cleared buffer has no last sample: the next one measures no delta
    // and starts the list of its own frame.
    b.lastTimestamp = -1.0;
    b.frame = 0;
}

unsigned GetAccelerationEventCount()
{
    AccelerationBuffer& b = Buffer();
    Mutex::AutoLock lock(b.lock);
    return unsigned(b.samples.size());
}

// The count and each event are read under separate locks, so the list may change between the
// calls. An index past the end therefore yields a zeroed event.
void GetAccelerationEvent(unsigned index, AccelerationEvent* out)
{
    AccelerationBuffer& b = Buffer();
    Mutex::AutoLock lock(b.lock);
    *out = AccelerationEvent{0, 0, 0, 0};
    if (index < b.samples.size())
        *out = b.samples[index];
}

// Keeps its value when a new frame clears the list; only ClearAccelerationBuffer resets it to
// zero.
Vector3Value GetLastAcceleration()
{
    AccelerationBuffer& b = Buffer();
    Mutex::AutoLock lock(b.lock);
    return b.last;
}

// Reading has a side effect: it switches orientation notifications on, and they stay on until
// StopDeviceOrientationNotifications.
int GetDeviceOrientation()
{
    ApplicationState& app = SharedApplicationState();
    app.generatingDeviceOrientationNotifications = true;
    return app.deviceOrientation;
}

void StopDeviceOrientationNotifications()
{
    SharedApplicationState().generatingDeviceOrientationNotifications = false;
}

void LoadGameControllerClass()
{
    // The lookup happens once, and a negative answer is kept as well.
    if (s_ControllerClassLookedUp)
        return;
    s_ControllerClassLookedUp = true;
    s_ControllerClassLoaded = GameControllerFrameworkAvailable();
}

unsigned GetGameControllerCount()
{
    return unsigned(Controllers().size());
}

// Writes nothing for a null or empty buffer, and "unknown" for an index out of range. Text that
// does not fit is cut but still terminated.
void GetGameControllerName(unsigned index, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    const std::vector<GameController*>& list = Controllers();
    if (index >= list.size())
    {
        std::snprintf(buffer, size, "unknown");
        return;
    }
    const GameController& c = *list[index];
    // Indices count from 0 but joystick numbers from 1, so index 0 with an extended, wired
    // controller starts "[extended,wired] joystick 1 by".
    std::snprintf(buffer, size, "[%s,%s] joystick %d by %s", c.extendedProfile ? "extended" : "basic",
                  c.attachedToDevice ? "wired" : "wireless", int(index) + 1, c.vendorName.c_str());
}

void CollectJoystickNames(std::vector<std::string>& list)
{
    list.clear();
    char name[128];
    for (unsigned i = 0; i < GetGameControllerCount(); ++i)
    {
        GetGameControllerName(i, name, sizeof(name));
        list.push_back(name);
    }
}

// Sets two keys for one button: one that names the joystick and one that does not. A name that
// gives key code 0 is skipped.
void ReportJoystickButton(int joystick, int button, bool pressed)
{
    InputManager* input = GetInputManagerPtr();
    if (!input)
        return;
    char name[64];
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    if (const int code = InputManager::GetKeyCodeByName(name))
        input->SetKeyState(code, pressed);
    std::snprintf(name, sizeof(name), "joystick button %d", button);
    if (const int code = InputManager::GetKeyCodeByName(name))
        input->SetKeyState(code, pressed);
}

void UpdateGameControllers()
{
    InputManager* input = GetInputManagerPtr();
    const std::vector<GameController*>& list = Controllers();
    for (size_t i = 0; i < list.size(); ++i)
    {
        GameController& c = *list[i];
        const int n = int(i) + 1;
        // Installed here because controllers can appear at any time; a handler that is already set
        // is left in place.
        if (!c.pauseHandler)
            c.pauseHandler = OnControllerPaused;
        if (input)
        {
            if (c.extendedProfile)
            {
                input->SetJoystickPosition(n, 0, c.leftThumbstick[0]);
                // Vertical axes are negated, so a stick value of 1 is reported as -1. The joystick
                // number counts from 1, the axis from 0.
                input->SetJoystickPosition(n, 1, -c.leftThumbstick[1]);
                input->SetJoystickPosition(n, 2, c.rightThumbstick[0]);
                input->SetJoystickPosition(n, 3, -c.rightThumbstick[1]);
            }
            else
            {
                input->SetJoystickPosition(n, 0, c.dpad[0]);
                input->SetJoystickPosition(n, 1, -c.dpad[1]);
            }
        }
        // Needs no check of the input manager, as ReportJoystickButton returns by itself when
        // there is none.
        ReportJoystickButton(n, 4, c.dpadUp);
        ReportJoystickButton(n, 5, c.dpadRight);
        ReportJoystickButton(n, 6, c.dpadDown);
        ReportJoystickButton(n, 7, c.dpadLeft);
        ReportJoystickButton(n, 14, c.buttonA);
        ReportJoystickButton(n, 13, c.buttonB);
        ReportJoystickButton(n, 12, c.buttonY);
        ReportJoystickButton(n, 15, c.buttonX);
        ReportJoystickButton(n, 8, c.leftShoulder);
        ReportJoystickButton(n, 9, c.rightShoulder);
        if (c.extendedProfile)
        {
            ReportJoystickButton(n, 10, c.leftTrigger);
            ReportJoystickButton(n, 11, c.rightTrigger);
        }
        bool paused = false;
        if (i < 4)
        {
            // Reading clears the flag, so a pause press shows as button 0 held for one update and
            // released on the next. Controllers past the fourth always report it as released.
            paused = s_PausePressed[i] != 0;
            s_PausePressed[i] = 0;
        }
        ReportJoystickButton(n, 0, paused);
    }
}

namespace
{
// The platform's one-kilometre accuracy constant, in metres.
const float kAccuracyKilometer = 1000.0f;

std::unique_ptr<LocationManager> s_LocationManager;
// Both statuses use the same values: 0 stopped, 1 started but no reading yet, 2 readings arriving,
// 3 failed.
int s_LocationStatus = 0;
int s_HeadingStatus = 0;
float s_DesiredAccuracy = kAccuracyKilometer;
float s_DistanceFilter = 500.0f;
LocationInfo s_LastLocation = {0, 0, 0, 0, 0, 0};
HeadingInfo s_LastHeading = {0, 0, {0, 0, 0}, 0};

// Creates the manager on first use and hooks up its callbacks before any update can be started.
// Location and heading share this one manager.
LocationManager& Location()
{
    if (!s_LocationManager)
    {
        s_LocationManager.reset(new LocationManager);
        LocationManager::Delegate& d = s_LocationManager->delegate;
        d.didUpdateLocation = [](const LocationFix& fix)
        {
            s_LocationStatus = 2;
            s_LastLocation = {fix.timestamp,       float(fix.latitude),           float(fix.longitude),
                              float(fix.altitude), float(fix.horizontalAccuracy), float(fix.verticalAccuracy)};
        };
        d.didUpdateHeading = [](const HeadingReading& h)
        {
            s_HeadingStatus = 2;
            const Vector3Value raw = CompensateVector({float(h.x), float(h.y), float(h.z)});
            s_LastHeading = {CompensateHeading(float(h.magneticHeading)),
                             CompensateHeading(float(h.trueHeading)),
                             {raw.x, raw.y, float(h.z)},
                             h.timestamp};
        };
        // The failure callback does not tell the services apart, so both are marked failed. As 3
        // is not 2, either can be started again.
        d.didFail = []()
        {
            s_LocationStatus = 3;
            s_HeadingStatus = 3;
        };
    }
    return *s_LocationManager;
}
} // namespace

bool IsLocationServiceEnabledByUser()
{
    return LocationManager::LocationServicesEnabled();
}

// Only stored here; like the distance filter, it reaches the manager when StartLocationService
// next starts updates.
void SetLocationDesiredAccuracy(float metres)
{
    s_DesiredAccuracy = metres;
}

void SetLocationDistanceFilter(float metres)
{
    s_DistanceFilter = metres;
}

void StartLocationService()
{
    // Returns only when readings already arrive, so a service that failed or is still waiting can
    // be started again with the current settings.
    if (s_LocationStatus == 2)
        return;
    LocationManager& manager = Location();
    manager.desiredAccuracy = s_DesiredAccuracy;
    manager.distanceFilter = s_DistanceFilter;
    manager.StartUpdatingLocation();
    s_LocationStatus = 1;
}

void StopLocationService()
{
    if (s_LocationStatus != 2)
        return;
    Location().StopUpdatingLocation();
    s_LocationStatus = 0;
}

void SetHeadingEnabled(bool enabled)
{
    if (enabled)
    {
        // Without heading hardware the request is ignored and the status stays as it was.
        if (s_HeadingStatus != 2 && LocationManager::HeadingAvailable())
        {
            Location().StartUpdatingHeading();
            s_HeadingStatus = 1;
        }
    }
    else if (s_HeadingStatus == 2)
    {
        Location().StopUpdatingHeading();
        s_HeadingStatus = 0;
    }
}

bool IsHeadingRunning()
{
    return s_HeadingStatus == 2;
}

int GetLocationServiceStatus()
{
    return s_LocationStatus;
}

int GetHeadingStatus()
{
    return s_HeadingStatus;
}

// The last fix remains readable after the service stops; before the first fix all fields are zero.
LocationInfo GetLastLocation()
{
    return s_LastLocation;
}

HeadingInfo GetLastHeading()
{
    return s_LastHeading;
}

// Null until something has needed the manager; this call does not create it, and ownership stays
// here.
LocationManager* GetLocationManager()
{
    return s_LocationManager.get();
}
