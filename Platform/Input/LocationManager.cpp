/*
 * Passes deliveries straight to the delegate on the calling thread; nothing is queued, so whatever
 * arrives while its updates are stopped is dropped.
 */
#include "Platform/Input/LocationManager.h"

bool LocationManager::LocationServicesEnabled()
{
    return true;
}

bool LocationManager::HeadingAvailable()
{
    return true;
}

void LocationManager::DeliverLocation(const LocationFix& fix)
{
    // Calling an unset std::function would throw, so the callback is tested as well.
    if (m_UpdatingLocation && delegate.didUpdateLocation)
        delegate.didUpdateLocation(fix);
}

void LocationManager::DeliverHeading(const HeadingReading& heading)
{
    if (m_UpdatingHeading && delegate.didUpdateHeading)
        delegate.didUpdateHeading(heading);
}

void LocationManager::DeliverError()
{
    if ((m_UpdatingLocation || m_UpdatingHeading) && delegate.didFail)
        delegate.didFail();
}
