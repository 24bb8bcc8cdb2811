using System;
using Object = KorvaEngine.Object;
using System.Text;
using KorvaEngine;

namespace KorvaTests
{
    public static class ResourceProbes
    {
        static string Name(Object o)
        {
            return o == null ? "null" : o.name;
        }

        static string Names(Object[] objects)
        {
            if (objects == null)
                return "null";
            StringBuilder text = new StringBuilder();
            foreach (Object o in objects)
                text.Append(text.Length > 0 ? "," : "").Append(Name(o));
            return text.ToString();
        }

        public static string Loads()
        {
            Object component = Resources.Load("Prefabs/Holder", typeof(HoldingBehaviour));
            return Name(Resources.Load("Textures/Logo")) + "|" + Name(Resources.Load<TextAsset>("TEXTURES/logo")) + "|"
                + Name(Resources.Load("textures/logo", typeof(GameObject))) + "|"
                + (component is HoldingBehaviour) + "|" + Name(Resources.Load("no/such")) + "|"
                + Name(Resources.LoadAssetAtPath("Assets/ui.txt", typeof(Object))) + "|"
                + Name(Resources.LoadAssetAtPath<TextAsset>("Assets/ui.txt"));
        }

        public static string LoadAlls()
        {
            HoldingBehaviour[] none = Resources.LoadAll<HoldingBehaviour>("ui");
            return Names(Resources.LoadAll("UI")) + "|" + Names(Resources.LoadAll("", typeof(TextAsset))) + "|"
                + Names(Resources.LoadAll<TextAsset>("ui/")) + "|" + (none != null ? none.Length.ToString() : "null");
        }

        public static string Refusals()
        {
            return Outcome.Of(() => Resources.Load("ui", null)) + "|" + Outcome.Of(() => Resources.LoadAll("ui", null)) + "|"
                + Outcome.Of(() => Resources.GetBuiltinResource(null, "x")) + "|"
                + Outcome.Of(() => Resources.GetBuiltinResource(typeof(TextAsset), "")) + "|"
                + Name(Resources.GetBuiltinResource<TextAsset>("No Such Resource"));
        }

        public static string Unloads(TextAsset made)
        {
            Resources.UnloadAsset(null);
            Resources.UnloadAsset(made);
            AsyncOperation operation = Resources.UnloadUnusedAssets();
            return (made != null) + "|" + (operation != null);
        }

        public static string Text(TextAsset asset)
        {
            return asset.text + "|" + asset.bytes.Length + "|" + asset.bytes[3];
        }

        public static string DirtyOfDestroyed(ScriptableObject gone)
        {
            return Outcome.Of(() => gone.SetDirty());
        }
    }

    public static class DiagnosticsProbes
    {
        public static string Graphics()
        {
            return SystemInfo.graphicsMemorySize + "|" + SystemInfo.graphicsPixelFillrate + "|" + (int)SystemInfo.deviceType
                + "|" + SystemInfo.supportsRenderTextures + "|" + SystemInfo.supportsShadows + "|"
                + SystemInfo.supportsRenderToCubemap + "|" + SystemInfo.supportsImageEffects + "|"
                + SystemInfo.SupportsRenderTextureFormat(0) + "|" + SystemInfo.SupportsRenderTextureFormat(99) + "|"
                + SystemInfo.supportedRenderTargetCount + "|" + SystemInfo.graphicsShaderLevel + "|"
                + SystemInfo.maxTextureSize + "|" + SystemInfo.graphicsDeviceName + "|" + (int)SystemInfo.npotSupport;
        }

        public static string Device()
        {
            return SystemInfo.deviceModel + "|" + SystemInfo.deviceName + "|" + SystemInfo.deviceUniqueIdentifier;
        }

        public static string ProfilerAnswers()
        {
            Profiler.enabled = true;
            Profiler.enabled = true;
            Profiler.logFile = "x";
            Profiler.BeginSample("a");
            Profiler.EndSample();
            return Profiler.enabled + "|" + Profiler.supported + "|" + (Profiler.logFile == null) + "|"
                + Profiler.GetMonoHeapSize() + "|" + (Profiler.GetTotalReservedMemory() >= Profiler.GetTotalAllocatedMemory())
                + "|" + (Profiler.GetTotalUnusedReservedMemory() == Profiler.GetTotalReservedMemory() - Profiler.GetTotalAllocatedMemory());
        }

        public static string Reproduce()
        {
            return Outcome.Of(() => KorvaEngineInternal.Reproduction.CaptureScreenshot());
        }

        public static string Reports()
        {
            StringBuilder text = new StringBuilder();
            foreach (CrashReport report in CrashReport.reports)
                text.Append((long)(report.time - new DateTime(1970, 1, 1)).TotalSeconds).Append(":")
                    .Append(report.text == null ? "null" : report.text.Trim().Replace("\n", "/")).Append(";");
            CrashReport last = CrashReport.lastReport;
            text.Append("last=").Append(last == null ? "null" : last.text.Trim());
            return text.ToString();
        }

        public static string RemoveAll()
        {
            CrashReport.RemoveEveryReport();
            return CrashReport.reports.Length + "|" + (CrashReport.lastReport == null);
        }
    }
}
