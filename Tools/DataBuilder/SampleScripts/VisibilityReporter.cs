using System;
using KorvaEngine;

// Says when its object's renderer comes into a camera's view and when it
// leaves every view, one console line each: a level shows with it which of
// its objects the culling lets through.
public class VisibilityReporter : MonoBehaviour
{
    void OnBecameVisible()
    {
        Console.WriteLine("VisibilityReporter " + gameObject.name + " became visible");
    }

    void OnBecameInvisible()
    {
        Console.WriteLine("VisibilityReporter " + gameObject.name + " became invisible");
    }
}
