using System;
using KorvaEngine;

// A script that reads the player's input each frame and prints what it
// sees: keys going down and up, the jump button, the horizontal axis while
// it moves, touches and acceleration samples. It quits on escape.
public class InputReader : MonoBehaviour
{
    void Update()
    {
        int frame = Time.frameCount;
        if (Input.GetKeyDown(KeyCode.Space))
            Console.WriteLine("InputReader: space down in frame " + frame + ", jump " + Input.GetButtonDown("Jump"));
        if (Input.GetKeyUp("space"))
            Console.WriteLine("InputReader: space up in frame " + frame);
        float horizontal = Input.GetAxis("Horizontal");
        if (horizontal != 0f)
            Console.WriteLine("InputReader: horizontal " + horizontal.ToString("0.00") + " in frame " + frame);
        foreach (Touch touch in Input.touches)
            Console.WriteLine("InputReader: touch " + touch.fingerIndex + " " + touch.phase + " at (" + touch.position.x +
                              ", " + touch.position.y + ") in frame " + frame);
        foreach (iPhoneTouch touch in iPhoneInput.touches)
            Console.WriteLine("InputReader: older touch " + touch.fingerId + " " + touch.phase + " in frame " + frame);
        foreach (AccelerationEvent sample in Input.accelerationEvents)
            Console.WriteLine("InputReader: acceleration " + sample.acceleration.z + " in frame " + frame);
        if (Input.GetKeyDown("escape"))
        {
            Console.WriteLine("InputReader: escape, quitting in frame " + frame);
            Application.Quit();
        }
    }
}
