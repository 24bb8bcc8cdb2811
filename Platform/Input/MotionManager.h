#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The device's motion service: accelerometer samples are handed to the
// handler on the manager's own operation queue (a thread of its own), as the
// device delivers them. The gyroscope and device motion are not present on
// this machine: their answers are "not available" and their readings empty.
struct AccelerometerData
{
    double x = 0, y = 0, z = 0;
    double timestamp = 0; // seconds
};

class MotionManager
{
public:
    typedef std::function<void(const AccelerometerData&)> AccelerometerHandler;

    MotionManager();
    ~MotionManager();

    bool IsAccelerometerAvailable() const { return true; }
    bool IsGyroAvailable() const { return false; }
    bool IsDeviceMotionAvailable() const { return false; }
    bool IsGyroActive() const { return false; }

    void StartAccelerometerUpdates(double interval, AccelerometerHandler handler);
    void StopAccelerometerUpdates();
    bool IsAccelerometerActive() const;
    double AccelerometerUpdateInterval() const { return m_Interval; }

    // A sample from the sensor (any thread): queued for the handler while
    // accelerometer updates run, dropped otherwise.
    void DeliverAccelerometerSample(const AccelerometerData& data);
    // Returns once every sample delivered so far has been handled.
    void WaitUntilIdle();

private:
    void QueueMain();

    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<AccelerometerData> m_Pending;
    AccelerometerHandler m_Handler;
    double m_Interval = 0;
    bool m_Busy = false;
    bool m_Quit = false;
    std::thread m_Queue;
};

// The motion manager that samples go to (null while none exists): the
// scripted input of a headless run and tests deliver through it.
MotionManager* CurrentMotionManager();
void SetCurrentMotionManager(MotionManager* manager);
