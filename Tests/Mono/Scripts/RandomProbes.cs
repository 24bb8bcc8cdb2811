using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;

namespace KorvaTests
{
    // Runs a list of Random calls after seeding and answers their results,
    // space-separated, vector components comma-separated, floats round-trip.
    public static class RandomProbes
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        public static string Draws(int seed, string operations)
        {
            KorvaEngine.Random.seed = seed;
            List<string> results = new List<string>();
            foreach (string operation in operations.Split(' '))
            {
                string[] parts = operation.Split(':');
                switch (parts[0])
                {
                    case "seed":
                        results.Add(KorvaEngine.Random.seed.ToString(CultureInfo.InvariantCulture));
                        break;
                    case "value":
                        results.Add(F(KorvaEngine.Random.value));
                        break;
                    case "range":
                        results.Add(F(KorvaEngine.Random.Range(float.Parse(parts[1], CultureInfo.InvariantCulture),
                            float.Parse(parts[2], CultureInfo.InvariantCulture))));
                        break;
                    case "oldrange":
                        results.Add(F(KorvaEngine.Random.RandomRange(float.Parse(parts[1], CultureInfo.InvariantCulture),
                            float.Parse(parts[2], CultureInfo.InvariantCulture))));
                        break;
                    case "int":
                        results.Add(KorvaEngine.Random.Range(int.Parse(parts[1], CultureInfo.InvariantCulture),
                            int.Parse(parts[2], CultureInfo.InvariantCulture)).ToString(CultureInfo.InvariantCulture));
                        break;
                    case "oldint":
                        results.Add(KorvaEngine.Random.RandomRange(int.Parse(parts[1], CultureInfo.InvariantCulture),
                            int.Parse(parts[2], CultureInfo.InvariantCulture)).ToString(CultureInfo.InvariantCulture));
                        break;
                    case "sphere":
                    {
                        Vector3 v = KorvaEngine.Random.onUnitSphere;
                        results.Add(F(v.x) + "," + F(v.y) + "," + F(v.z));
                        break;
                    }
                    case "ball":
                    {
                        Vector3 v = KorvaEngine.Random.insideUnitSphere;
                        results.Add(F(v.x) + "," + F(v.y) + "," + F(v.z));
                        break;
                    }
                    case "circle":
                    {
                        Vector2 v = KorvaEngine.Random.insideUnitCircle;
                        results.Add(F(v.x) + "," + F(v.y));
                        break;
                    }
                    case "rotation":
                    {
                        Quaternion q = KorvaEngine.Random.rotation;
                        results.Add(F(q.x) + "," + F(q.y) + "," + F(q.z) + "," + F(q.w));
                        break;
                    }
                    case "uniform":
                    {
                        Quaternion q = KorvaEngine.Random.rotationUniform;
                        results.Add(F(q.x) + "," + F(q.y) + "," + F(q.z) + "," + F(q.w));
                        break;
                    }
                    default:
                        results.Add("unknown:" + operation);
                        break;
                }
            }
            return string.Join(" ", results.ToArray());
        }
    }
}
