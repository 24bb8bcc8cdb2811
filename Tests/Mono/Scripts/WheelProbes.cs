using System;
using KorvaEngine;

namespace KorvaTests
{
    public static class WheelProbes
    {
        private static GameObject s_Floor, s_Car;
        private static WheelCollider s_Wheel;

        // A body on one wheel centred under it, standing on a floor.
        public static string MakeCar()
        {
            s_Floor = new GameObject("Floor");
            s_Floor.transform.position = new Vector3(0, -0.5f, 400);
            s_Floor.AddComponent<BoxCollider>().size = new Vector3(20, 1, 20);
            s_Car = new GameObject("Car");
            s_Car.transform.position = new Vector3(0, 1, 400);
            Rigidbody body = s_Car.AddComponent<Rigidbody>();
            body.mass = 10;
            body.constraints = RigidbodyConstraints.FreezeRotation;
            s_Wheel = s_Car.AddComponent<WheelCollider>();
            s_Wheel.radius = 0.5f;
            s_Wheel.suspensionDistance = 0.5f;
            JointSpring spring = new JointSpring();
            spring.spring = 1000;
            spring.damper = 50;
            s_Wheel.suspensionSpring = spring;
            s_Wheel.mass = 0;
            s_Wheel.steerAngle = 30;
            WheelFrictionCurve curve = s_Wheel.forwardFriction;
            return s_Wheel.radius + "," + s_Wheel.suspensionSpring.spring + "," + s_Wheel.mass.ToString("0.00000") + ","
                + s_Wheel.steerAngle.ToString("0.0") + "," + curve.extremumValue + "," + curve.stiffnessFactor;
        }

        public static string Report()
        {
            WheelHit hit;
            bool grounded = s_Wheel.GetGroundHit(out hit);
            string result = grounded + "," + s_Wheel.isGrounded + "," + (hit.collider != null ? hit.collider.gameObject.name : "-")
                + "," + hit.normal.y.ToString("0") + "," + (hit.force > 0) + "," + s_Wheel.rpm.ToString("0");
            KorvaEngine.Object.DestroyImmediate(s_Car);
            KorvaEngine.Object.DestroyImmediate(s_Floor);
            return result;
        }
    }
}
