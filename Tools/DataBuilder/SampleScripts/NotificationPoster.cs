using System;
using KorvaEngine;

// A script that schedules a local notification due at once, prints it when
// the platform has delivered it to the application, opens a URL and quits.
public class NotificationPoster : MonoBehaviour
{
    bool scheduled;

    void Update()
    {
        if (!scheduled)
        {
            NotificationServices.ClearLocalNotifications();
            LocalNotification n = new LocalNotification();
            n.alertBody = "Your turn";
            n.fireDate = DateTime.Now.AddSeconds(-1);
            NotificationServices.ScheduleLocalNotification(n);
            scheduled = true;
            Console.WriteLine("NotificationPoster: scheduled at frame " + Time.frameCount);
            return;
        }
        if (NotificationServices.localNotificationCount == 0)
            return;
        Console.WriteLine("NotificationPoster: received \"" + NotificationServices.GetLocalNotification(0).alertBody +
                          "\" at frame " + Time.frameCount + ", " + NotificationServices.scheduledLocalNotifications.Length +
                          " left");
        Application.OpenURL("https://example.org/match?id=7");
        Application.Quit();
    }
}
