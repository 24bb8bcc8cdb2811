using System;
using System.Collections;
using System.Collections.Generic;
using KorvaEngine;

namespace KorvaTests
{
    public static class NotificationProbes
    {
        // User info through the property-list conversion and back.
        public static string UserInfoRoundTrip()
        {
            LocalNotification n = new LocalNotification();
            Hashtable info = new Hashtable();
            info["text"] = "hej";
            info["count"] = 7;
            info["big"] = 4294967298L;
            info["ratio"] = 0.5;
            info["flag"] = true;
            info["when"] = new DateTime(2001, 1, 2, 0, 0, 0, DateTimeKind.Utc);
            info["bytes"] = new List<byte> { 1, 2, 255 };
            info["list"] = new ArrayList { "a", null, 3 };
            n.userInfo = info;
            IDictionary back = n.userInfo;
            ArrayList bytes = (ArrayList)back["bytes"];
            ArrayList list = (ArrayList)back["list"];
            DateTime when = (DateTime)back["when"];
            return back["text"] + "|" + back["count"].GetType().Name + back["count"] + "|" + back["big"] + "|" +
                   back["ratio"] + "|" + back["flag"] + "|" + when.Ticks + "|" + bytes.Count + bytes[2].GetType().Name +
                   bytes[2] + "|" + list.Count + list[0] + list[1];
        }

        public static string MixedByteListIsRefused()
        {
            LocalNotification n = new LocalNotification();
            Hashtable info = new Hashtable();
            info["bytes"] = new ArrayList { (byte)1, "two" };
            try
            {
                n.userInfo = info;
                return "accepted";
            }
            catch (KorvaException e)
            {
                return e.Message;
            }
        }

        // User info that holds itself, through a dictionary or a list: the
        // exception's message, then the user info the notification kept.
        public static string SelfHoldingUserInfoIsRefused()
        {
            LocalNotification n = new LocalNotification();
            Hashtable kept = new Hashtable();
            kept["level"] = 3;
            n.userInfo = kept;
            Hashtable loop = new Hashtable();
            loop["self"] = loop;
            Hashtable viaList = new Hashtable();
            ArrayList list = new ArrayList();
            list.Add(viaList);
            viaList["list"] = list;
            string text = "";
            foreach (Hashtable info in new Hashtable[] { loop, viaList })
            {
                try
                {
                    n.userInfo = info;
                    text += "accepted|";
                }
                catch (KorvaException e)
                {
                    text += e.Message + "|";
                }
            }
            return text + n.userInfo.Count + ":" + n.userInfo["level"];
        }

        public static string PropertiesAndCalendar()
        {
            LocalNotification n = new LocalNotification();
            string fresh = (n.alertBody == null) + "|" + n.hasAction + "|" + n.repeatCalendar;
            n.alertBody = "Dinner";
            n.repeatCalendar = CalendarIdentifier.HebrewCalendar;
            n.repeatCalendar = (CalendarIdentifier)11;
            n.repeatInterval = CalendarUnit.Day;
            n.fireDate = new DateTime(2030, 5, 1, 12, 0, 0, DateTimeKind.Utc);
            string set = n.alertBody + "|" + n.repeatCalendar + "|" + n.repeatInterval + "|" +
                         n.fireDate.ToUniversalTime().ToString("yyyy-MM-dd HH:mm");
            n.alertBody = null;
            return fresh + "|" + set + "|" + (n.alertBody == null) + "|" + (LocalNotification.defaultSoundName == null);
        }

        public static string ScheduleAndCancel()
        {
            NotificationServices.CancelAllLocalNotifications();
            LocalNotification n = new LocalNotification();
            n.alertBody = "later";
            n.fireDate = DateTime.Now.AddHours(1);
            NotificationServices.ScheduleLocalNotification(n);
            LocalNotification[] scheduled = NotificationServices.scheduledLocalNotifications;
            string before = scheduled.Length + scheduled[0].alertBody;
            NotificationServices.CancelLocalNotification(scheduled[0]);
            string nullError = "";
            try
            {
                NotificationServices.ScheduleLocalNotification(null);
            }
            catch (NullReferenceException e)
            {
                nullError = e.Message;
            }
            string bounds = "";
            try
            {
                NotificationServices.GetLocalNotification(NotificationServices.localNotificationCount);
            }
            catch (KorvaException e)
            {
                bounds = e.Message;
            }
            return before + "|" + NotificationServices.scheduledLocalNotifications.Length + "|" + nullError + "|" + bounds;
        }

        public static string Received()
        {
            string local = NotificationServices.localNotificationCount + ":" + NotificationServices.GetLocalNotification(0).alertBody;
            RemoteNotification r = NotificationServices.GetRemoteNotification(0);
            string remote = r.alertBody + ":" + r.hasAction + ":" + r.applicationIconBadgeNumber + ":" + r.soundName + ":" +
                            r.userInfo.Count + ":" + r.userInfo["game"];
            NotificationServices.ClearLocalNotifications();
            NotificationServices.ClearRemoteNotifications();
            return local + "|" + remote + "|" + NotificationServices.localNotificationCount +
                   NotificationServices.remoteNotificationCount;
        }

        // A notification whose handle field was overwritten with an address
        // the engine never made, and one already destroyed, answer like an
        // empty holder.
        public static string ForgedAndDestroyedHandles()
        {
            const System.Reflection.BindingFlags inside = System.Reflection.BindingFlags.NonPublic |
                                                          System.Reflection.BindingFlags.Instance;
            LocalNotification forged = new LocalNotification();
            forged.alertBody = "real";
            System.Reflection.FieldInfo field = typeof(LocalNotification).GetField("notificationWrapper", inside);
            IntPtr own = (IntPtr)field.GetValue(forged);
            field.SetValue(forged, new IntPtr(own.ToInt64() + 16));
            string text = (forged.alertBody == null) + "|";
            forged.alertBody = "ignored";
            field.SetValue(forged, own);
            text += forged.alertBody + "|";
            typeof(LocalNotification).GetMethod("Destroy", inside).Invoke(forged, null);
            field.SetValue(forged, own);
            text += (forged.alertBody == null);
            return text;
        }

        // Sizes of the first remote notification's user info and body.
        public static string FirstRemoteUserInfo()
        {
            RemoteNotification r = NotificationServices.GetRemoteNotification(0);
            string text = r.userInfo.Count + ":" + r.alertBody;
            NotificationServices.ClearRemoteNotifications();
            return text;
        }

        public static string Registration()
        {
            NotificationServices.RegisterForRemoteNotificationTypes(RemoteNotificationType.Alert);
            return (NotificationServices.deviceToken == null) + "|" + (NotificationServices.registrationError == null);
        }

        public static string RegistrationAnswer()
        {
            byte[] token = NotificationServices.deviceToken;
            return (token == null ? "none" : BitConverter.ToString(token)) + "|" + NotificationServices.registrationError +
                   "|" + (int)NotificationServices.enabledRemoteNotificationTypes;
        }
    }
}
