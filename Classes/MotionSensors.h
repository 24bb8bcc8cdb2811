#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Accelerometer, gyroscope and device-motion readings, the per-frame list of
// acceleration samples, the device orientation and the game controllers.

struct Vector3Value
{
    float x, y, z;
};

struct QuaternionValue
{
    float x, y, z, w;
};

// One acceleration sample: x, y, z in g and the seconds since the previous
// sample.
struct AccelerationEvent
{
    float x, y, z;
    float deltaTime;
};

// Motion.
void StartMotionSensors();
void StopGyroUpdates();
void StopMotionSensors();
void SetGyroUpdateInterval(float seconds);
float GetGyroUpdateInterval();
bool IsGyroAvailable();
bool IsGyroActive();
void UpdateMotionSensors();
// The start-up registration turns gyroscope use off.
void SetGyroscopeUseFlag(bool use);
bool GetCompensateSensors();
void SetCompensateSensors(bool compensate);
// The accelerometer handler (motion queue): compensates and appends.
void OnAccelerometerData(double x, double y, double z, double timestamp);

void SetGyroRotationRate(const Vector3Value& v);
Vector3Value GetGyroRotationRate();
void SetUnbiasedRotationRate(const Vector3Value& v);
Vector3Value GetUnbiasedRotationRate();
void SetGravity(const Vector3Value& v);
Vector3Value GetGravity();
void SetUserAcceleration(const Vector3Value& v);
Vector3Value GetUserAcceleration();
void SetAttitude(const QuaternionValue& q);
QuaternionValue GetAttitude();

// Orientation compensation for the current content orientation (1 to 4),
// when the compensate-sensors flag is set.
Vector3Value CompensateVector(const Vector3Value& v);
float CompensateHeading(float degrees);
QuaternionValue CompensateAttitude(const QuaternionValue& q);

// The acceleration buffer, under its own mutex.
void AppendAccelerationSample(float x, float y, float z, double timestamp);
void ClearAccelerationBuffer();
unsigned GetAccelerationEventCount();
void GetAccelerationEvent(unsigned index, AccelerationEvent* out);
Vector3Value GetLastAcceleration();

// Device orientation (0 unknown, 1 portrait, 2 upside down, 3 landscape
// left, 4 landscape right, 5 face up, 6 face down).
int GetDeviceOrientation();
void StopDeviceOrientationNotifications();

// Game controllers.
void LoadGameControllerClass();
unsigned GetGameControllerCount();
void GetGameControllerName(unsigned index, char* buffer, size_t size);
void CollectJoystickNames(std::vector<std::string>& list);
void UpdateGameControllers();
// Sets the keys "joystick <n> button <b>" and "joystick button <b>".
void ReportJoystickButton(int joystick, int button, bool pressed);

// Location and heading. Statuses: 0 stopped, 1 initializing, 2 running,
// 3 failed.
struct LocationInfo
{
    double timestamp;
    float latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
};
struct HeadingInfo
{
    float magneticHeading, trueHeading;
    float raw[3];
    double timestamp;
};
class LocationManager;

bool IsLocationServiceEnabledByUser();
void SetLocationDesiredAccuracy(float metres);
void SetLocationDistanceFilter(float metres);
void StartLocationService();
void StopLocationService();
void SetHeadingEnabled(bool enabled);
bool IsHeadingRunning();
int GetLocationServiceStatus();
int GetHeadingStatus();
LocationInfo GetLastLocation();
HeadingInfo GetLastHeading();
// The platform manager (null before the first start).
LocationManager* GetLocationManager();
