using System;
using KorvaEngine;

namespace KorvaTests
{
    // Prints the joint-break messages its game object receives.
    public class JointBreakReporter : MonoBehaviour
    {
        public static string s_Log = "";

        void OnJointBreak(float force)
        {
            s_Log += "break " + (force >= 5 ? "strong" : "weak") + ";";
        }
    }

    public static class JointProbes
    {
        private static GameObject s_Anchor, s_Weight;

        // Record values through the bindings: limits, motor with its free
        // spin, spring, the connected body, and a spring joint's defaults.
        public static string Records()
        {
            GameObject door = new GameObject("Door");
            door.transform.position = new Vector3(0, 0, 300);
            door.AddComponent<BoxCollider>();
            door.AddComponent<Rigidbody>();
            HingeJoint hinge = door.AddComponent<HingeJoint>();
            JointLimits limits = hinge.limits;
            limits.min = -400;
            limits.max = 30;
            limits.maxBounce = 0.5f;
            hinge.limits = limits;
            JointMotor motor = new JointMotor();
            motor.freeSpin = true;
            motor.targetVelocity = 90;
            hinge.motor = motor;
            JointSpring spring = new JointSpring();
            spring.spring = 3;
            hinge.spring = spring;
            hinge.useLimits = true;
            hinge.axis = new Vector3(0, 0, 1);
            string result = hinge.limits.min + "," + hinge.limits.max + "," + hinge.limits.maxBounce + ";"
                + hinge.motor.freeSpin + "," + hinge.motor.targetVelocity + ";" + hinge.spring.spring + ";"
                + hinge.useLimits + "," + hinge.useMotor + ";" + (hinge.connectedBody == null) + ";"
                + hinge.axis.z + ";" + hinge.angle.ToString("0") + ";" + float.IsPositiveInfinity(hinge.breakForce);
            GameObject other = new GameObject("Frame");
            other.transform.position = new Vector3(0, 2, 300);
            Rigidbody frame = other.AddComponent<Rigidbody>();
            hinge.connectedBody = frame;
            result += ";" + (hinge.connectedBody == frame);
            hinge.connectedBody = null;
            result += "," + (hinge.connectedBody == null);
            SpringJoint springJoint = other.AddComponent<SpringJoint>();
            result += ";" + springJoint.maxDistance + "," + springJoint.spring + "," + springJoint.damper;
            springJoint.minDistance = 2;
            result += "," + springJoint.minDistance;
            KorvaEngine.Object.DestroyImmediate(door);
            KorvaEngine.Object.DestroyImmediate(other);
            return result;
        }

        // A character joint's limits, drive and target through the bindings.
        public static string CharacterRecords()
        {
            GameObject arm = new GameObject("Arm");
            arm.transform.position = new Vector3(5, 0, 300);
            arm.AddComponent<BoxCollider>();
            arm.AddComponent<Rigidbody>();
            CharacterJoint joint = arm.AddComponent<CharacterJoint>();
            SoftJointLimit low = joint.lowTwistLimit;
            low.limit = -30;
            low.bouncinessAlias = 0.25f;
            joint.lowTwistLimit = low;
            JointDrive drive = joint.rotationDrive;
            drive.mode = JointDriveMode.Position;
            joint.rotationDrive = drive;
            joint.swingAxis = new Vector3(0, 0, 1);
            joint.targetRotation = new Quaternion(0, 0, 0, 0);
            string result = joint.lowTwistLimit.limit + "," + joint.lowTwistLimit.bounciness + ","
                + joint.highTwistLimit.limit + "," + joint.swing1Limit.limit + ";" + joint.rotationDrive.mode + ","
                + joint.rotationDrive.positionSpring + "," + joint.rotationDrive.maximumForce + ";" + joint.swingAxis.z
                + ";" + joint.targetRotation.w;
            KorvaEngine.Object.DestroyImmediate(arm);
            return result;
        }

        // A configurable joint's reset values, motions, records and flags
        // through the bindings; a joint whose native side is gone throws.
        public static string ConfigurableRecords()
        {
            GameObject block = new GameObject("Block");
            block.transform.position = new Vector3(10, 0, 300);
            block.AddComponent<BoxCollider>();
            block.AddComponent<Rigidbody>().useGravity = false;
            ConfigurableJoint joint = block.AddComponent<ConfigurableJoint>();
            string result = joint.xMotion + "," + joint.angularZMotion + "," + joint.projectionDistance + ","
                + joint.projectionAngle + "," + (joint.slerpDrive.maximumForce == float.MaxValue) + ","
                + joint.secondaryAxis.y + "," + joint.rotationDriveMode + "," + joint.targetRotation.w;
            joint.xMotion = ConfigurableJointMotion.Locked;
            joint.angularXMotion = ConfigurableJointMotion.Limited;
            SoftJointLimit low = joint.lowAngularXLimit;
            low.limit = 45;
            low.spring = 2;
            joint.lowAngularXLimit = low;
            JointDrive drive = joint.yDrive;
            drive.mode = JointDriveMode.PositionAndVelocity;
            drive.positionDamper = 4;
            joint.yDrive = drive;
            joint.targetPosition = new Vector3(0, 1, 0);
            joint.targetRotation = new Quaternion(0, 0, 0, 0);
            joint.rotationDriveMode = RotationDriveMode.Slerp;
            joint.projectionMode = JointProjectionMode.Distance;
            joint.swapBodies = true;
            joint.configuredInWorldSpace = true;
            result += ";" + joint.xMotion + "," + joint.angularXMotion + "," + joint.lowAngularXLimit.limit + ","
                + joint.lowAngularXLimit.spring + "," + joint.yDrive.mode + "," + joint.yDrive.positionDamper + ","
                + joint.targetPosition.y + "," + joint.targetRotation.w + "," + joint.rotationDriveMode + ","
                + joint.projectionMode + "," + joint.swapBodies + "," + joint.configuredInWorldSpace;
            KorvaEngine.Object.DestroyImmediate(joint);
            try
            {
                joint.xMotion = ConfigurableJointMotion.Free;
                result += ";no exception";
            }
            catch (NullReferenceException)
            {
                result += ";NullReferenceException";
            }
            KorvaEngine.Object.DestroyImmediate(block);
            return result;
        }

        // A weight on a fixed joint to a kinematic anchor; its break force
        // is set low once the test has stepped a while.
        public static void MakeWeight()
        {
            JointBreakReporter.s_Log = "";
            s_Anchor = new GameObject("Anchor");
            s_Anchor.transform.position = new Vector3(0, 5, 300);
            s_Anchor.AddComponent<BoxCollider>();
            Rigidbody anchorBody = s_Anchor.AddComponent<Rigidbody>();
            anchorBody.isKinematic = true;
            s_Weight = new GameObject("Weight");
            s_Weight.transform.position = new Vector3(0, 3.5f, 300);
            s_Weight.AddComponent<BoxCollider>();
            s_Weight.AddComponent<Rigidbody>().mass = 10;
            s_Weight.AddComponent<JointBreakReporter>();
            FixedJoint joint = s_Weight.AddComponent<FixedJoint>();
            joint.connectedBody = anchorBody;
        }

        public static string Weaken()
        {
            FixedJoint joint = s_Weight.GetComponent<FixedJoint>();
            joint.breakForce = 5;
            return joint.breakForce.ToString();
        }

        public static string Report()
        {
            string result = JointBreakReporter.s_Log + (s_Weight.GetComponent<FixedJoint>() == null);
            KorvaEngine.Object.DestroyImmediate(s_Anchor);
            KorvaEngine.Object.DestroyImmediate(s_Weight);
            return result;
        }
    }
}
