using System;
using KorvaEngine;

namespace KorvaTests
{
    // A script filter that writes one level into every sample it is given.
    public class ConstantLevel : MonoBehaviour
    {
        public float level = 0.25f;
        // The managed id of the thread that ran the last block (0 before
        // any).
        public static int lastThread;

        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] = level;
            lastThread = System.Threading.Thread.CurrentThread.ManagedThreadId;
        }
    }

    // The audio API as scripts use it: web clips, sources and the listener.
    public static class AudioProbes
    {
        static WWW s_Request;
        static AudioSource s_Source;
        static GameObject s_Object;

        public static string Start(string url)
        {
            s_Request = new WWW(url);
            return "started";
        }

        public static string IsDone()
        {
            return s_Request.isDone ? "yes" : "no";
        }

        static string Describe(AudioClip clip)
        {
            if (clip == null)
                return "null";
            if (!clip.isReadyToPlay)
                return "not ready";
            float[] data = new float[clip.channels * 2];
            clip.GetData(data, 0);
            return clip.samples + "x" + clip.channels + "@" + clip.frequency + ":" + data[0] + "," + data[1];
        }

        // The download's clip by the URL's type, and by a given type.
        public static string Clip(string type)
        {
            if (type == "url")
                return Describe(s_Request.GetAudioClip(false));
            return Describe(s_Request.GetAudioClip(false, false, (AudioType)Enum.Parse(typeof(AudioType), type)));
        }

        public static string Ogg(string unused)
        {
            AudioClip clip = s_Request.oggVorbis;
            if (clip == null)
                return "null";
            return clip.samples + "x" + clip.channels + "@" + clip.frequency + ":" + clip.length.ToString("0.00");
        }

        public static string AudioClipProperty(string unused)
        {
            return s_Request.audioClip == null ? "null" : "clip";
        }

        // A source on a new object with a clip of `seconds` of a constant
        // 0.5 (2D, so its level is the output's).
        public static string MakeSource(string seconds)
        {
            s_Object = new GameObject("Voice");
            s_Source = (AudioSource)s_Object.AddComponent(typeof(AudioSource));
            int frequency = 44100;
            int length = (int)(float.Parse(seconds) * frequency);
            AudioClip clip = AudioClip.Create("constant", length, 1, frequency, false, false);
            float[] data = new float[length];
            for (int i = 0; i < length; ++i)
                data[i] = 0.5f;
            clip.SetData(data, 0);
            s_Source.clip = clip;
            return s_Source.clip == clip ? "made" : "other clip";
        }

        public static string Play(string how)
        {
            if (how == "now")
                s_Source.Play();
            else if (how == "samples")
                s_Source.Play(44100UL);
            else if (how == "delayed-1")
                s_Source.PlayDelayed(-1.0f);
            else if (how == "scheduled-5")
                s_Source.PlayScheduled(-5.0);
            return s_Source.isPlaying ? "playing" : "not playing";
        }

        public static string Stop(string unused)
        {
            s_Source.Stop();
            return s_Source.isPlaying ? "playing" : "stopped";
        }

        public static string Pitch(string value)
        {
            float pitch = value == "+inf" ? float.PositiveInfinity : value == "-inf" ? float.NegativeInfinity
                        : value == "nan" ? float.NaN : float.Parse(value);
            s_Source.pitch = pitch;
            return s_Source.pitch.ToString("0.00");
        }

        public static string Unsupported(string unused)
        {
            s_Source.minVolume = 1.0f;
            s_Source.maxVolume = 1.0f;
            s_Source.rolloffFactor = 1.0f;
            return s_Source.minVolume + "," + s_Source.maxVolume + "," + s_Source.rolloffFactor;
        }

        // The source's and the listener's output: lengths, then the last
        // sample of each.
        public static string Outputs(string unused)
        {
            float[] source = s_Source.GetOutputData(256, 0);
            float[] mix = AudioListener.GetOutputData(256, 0);
            float[] given = new float[128];
            AudioListener.GetOutputData(given, 1);
            float[] spectrum = AudioListener.GetSpectrumData(256, 0, FFTWindow.Rectangular);
            return source.Length + ":" + source[255] + "|" + mix.Length + ":" + mix[255] + "|" + given[127] + "|" +
                   spectrum.Length + ":" + spectrum[0].ToString("0.00");
        }

        public static string PlayAtPoint(string seconds)
        {
            MakeSource(seconds);
            AudioClip clip = s_Source.clip;
            DropSource();
            AudioSource.PlayClipAtPoint(clip, new Vector3(1, 2, 3), 0.5f);
            return FindOneShot();
        }

        static void DropSource()
        {
            KorvaEngine.Object.DestroyImmediate(s_Object);
            s_Object = null;
            s_Source = null;
        }

        public static string FindOneShot()
        {
            GameObject go = GameObject.Find("One shot audio");
            if (go == null)
                return "gone";
            AudioSource source = (AudioSource)go.GetComponent(typeof(AudioSource));
            Vector3 p = go.transform.position;
            return p.x + "," + p.y + "," + p.z + ":" + source.volume + ":" + (source.isPlaying ? "playing" : "silent");
        }

        // A source without a clip whose object has a script filter.
        public static string MakeFilterVoice(string unused)
        {
            s_Object = new GameObject("Filter Voice");
            s_Object.AddComponent(typeof(ConstantLevel));
            s_Source = (AudioSource)s_Object.AddComponent(typeof(AudioSource));
            s_Source.Play();
            return s_Source.isPlaying ? "playing" : "not playing";
        }

        // Which thread ran the filter's last block: the caller's ("main"),
        // another ("mixer"), or none yet.
        public static string FilterThread(string unused)
        {
            int last = ConstantLevel.lastThread;
            if (last == 0)
                return "none";
            return last == System.Threading.Thread.CurrentThread.ManagedThreadId ? "main" : "mixer";
        }

        public static string DestroyFilter(string unused)
        {
            KorvaEngine.Object.DestroyImmediate(s_Object.GetComponent(typeof(ConstantLevel)));
            return s_Source.isPlaying ? "playing" : "stopped";
        }

        static AudioClip s_Recording;

        public static string Microphones(string unused)
        {
            return string.Join(",", Microphone.devices);
        }

        // "device|seconds|frequency": the recording's clip, and whether the
        // device records.
        public static string Record(string request)
        {
            string[] parts = request.Split('|');
            s_Recording = Microphone.Start(parts[0], true, int.Parse(parts[1]), int.Parse(parts[2]));
            if (s_Recording == null)
                return "null";
            return s_Recording.name + ":" + s_Recording.samples + "@" + s_Recording.frequency +
                   (Microphone.IsRecording(parts[0]) ? " recording" : " idle");
        }

        // The device's position, the rising zero crossings of the first 2048
        // recorded samples, and its frequency range.
        public static string RecordState(string device)
        {
            float[] data = new float[2048];
            s_Recording.GetData(data, 0);
            int crossings = 0;
            for (int i = 1; i < data.Length; ++i)
                if (data[i - 1] < 0.0f && data[i] >= 0.0f)
                    ++crossings;
            int min, max;
            Microphone.GetDeviceCaps(device, out min, out max);
            return Microphone.GetPosition(device) + ":" + crossings + ":" + min + "-" + max;
        }

        public static string EndRecord(string device)
        {
            Microphone.End(device);
            return Microphone.IsRecording(device) ? "recording" : "stopped";
        }

        public static string Cleanup(string unused)
        {
            if (s_Object != null)
                KorvaEngine.Object.DestroyImmediate(s_Object);
            s_Object = null;
            s_Source = null;
            s_Request = null;
            ConstantLevel.lastThread = 0;
            s_Recording = null;
            return "done";
        }
    }
}
