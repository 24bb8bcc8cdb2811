#pragma once

#include <functional>

// The platform's location and heading service. This machine has no receiver:
// nothing arrives unless a fix, a heading or an error is delivered (tests,
// a future source); the delegate's callbacks then run on the main thread.
struct LocationFix
{
    double timestamp = 0; // seconds since 1970
    double latitude = 0, longitude = 0, altitude = 0;
    double horizontalAccuracy = 0, verticalAccuracy = 0;
};

struct HeadingReading
{
    double magneticHeading = 0, trueHeading = 0; // degrees
    double x = 0, y = 0, z = 0;
    double timestamp = 0;
};

class LocationManager
{
public:
    struct Delegate
    {
        std::function<void(const LocationFix&)> didUpdateLocation;
        std::function<void(const HeadingReading&)> didUpdateHeading;
        std::function<void()> didFail;
    };

    static bool LocationServicesEnabled();
    static bool HeadingAvailable();

    Delegate delegate;
    double desiredAccuracy = 0;
    double distanceFilter = 0;

    void StartUpdatingLocation() { m_UpdatingLocation = true; }
    void StopUpdatingLocation() { m_UpdatingLocation = false; }
    void StartUpdatingHeading() { m_UpdatingHeading = true; }
    void StopUpdatingHeading() { m_UpdatingHeading = false; }
    bool IsUpdatingLocation() const { return m_UpdatingLocation; }
    bool IsUpdatingHeading() const { return m_UpdatingHeading; }

    // Deliveries reach the delegate only while the matching updates run
    // (an error while either runs).
    void DeliverLocation(const LocationFix& fix);
    void DeliverHeading(const HeadingReading& heading);
    void DeliverError();

private:
    bool m_UpdatingLocation = false;
    bool m_UpdatingHeading = false;
};
