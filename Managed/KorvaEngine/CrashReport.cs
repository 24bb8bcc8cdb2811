using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // The crash reports left on the device by earlier runs, oldest first.
    // The list is read once per process; every access holds the lock.
    public sealed class CrashReport
    {
        private static List<CrashReport> reportList;
        private static object reportListLock;

        private readonly string id;
        public readonly DateTime time;
        public readonly string text;

        static CrashReport()
        {
            reportListLock = new object();
        }

        private CrashReport(string id, DateTime time, string text)
        {
            this.id = id;
            this.time = time;
            this.text = text;
        }

        private static int Compare(CrashReport c1, CrashReport c2)
        {
            long t1 = c1.time.Ticks;
            long t2 = c2.time.Ticks;
            if (t1 > t2)
                return 1;
            if (t1 < t2)
                return -1;
            return 0;
        }

        private static void BuildReportList()
        {
            lock (reportListLock)
            {
                if (reportList != null)
                    return;
                string[] ids = GetReports();
                reportList = new List<CrashReport>(ids.Length);
                foreach (string reportId in ids)
                {
                    double seconds = 0;
                    string reportText = null;
                    GetReportData(reportId, out seconds, out reportText);
                    DateTime when = new DateTime(1970, 1, 1).AddSeconds(seconds);
                    reportList.Add(new CrashReport(reportId, when, reportText));
                }
                reportList.Sort(Compare);
            }
        }

        public static CrashReport[] reports
        {
            get
            {
                BuildReportList();
                lock (reportListLock)
                    return reportList.ToArray();
            }
        }

        public static CrashReport lastReport
        {
            get
            {
                BuildReportList();
                lock (reportListLock)
                    return reportList.Count > 0 ? reportList[reportList.Count - 1] : null;
            }
        }

        public static void RemoveEveryReport()
        {
            foreach (CrashReport report in reports)
                report.Remove();
        }

        public void Remove()
        {
            if (RemoveReport(id))
            {
                lock (reportListLock)
                    reportList.Remove(this);
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern string[] GetReports();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void GetReportData(string id, out double secondsSinceUnixEpoch, out string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool RemoveReport(string id);
    }
}
