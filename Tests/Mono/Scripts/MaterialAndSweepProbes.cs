using System;
using KorvaEngine;

namespace KorvaTests
{
    // Physic materials, hit records' derived values and body sweeps as
    // scripts see them.
    public static class MaterialAndSweepProbes
    {
        private static string F(float v)
        {
            return v.ToString("0.00");
        }

        private static void DestroyNow(GameObject go)
        {
            KorvaEngine.Object.DestroyImmediate(go);
        }

        // A script material keeps its name and values; combine modes read
        // back as set; a collider's own material is made once.
        public static string Materials()
        {
            PhysicMaterial ice = new PhysicMaterial("Ice");
            ice.bounciness = 0.3f;
            ice.frictionCombine = PhysicMaterialCombine.Multiply;
            ice.bounceCombine = PhysicMaterialCombine.Minimum;
            ice.frictionDirection2 = new Vector3(0, 2, 0);
            PhysicMaterial plain = new PhysicMaterial();
            string s = ice.name + "," + F(ice.bounciness) + "," + ice.frictionCombine + "," + ice.bounceCombine + ","
                + F(ice.frictionDirection2.y) + "," + F(plain.dynamicFriction);
            GameObject go = new GameObject("Slab");
            BoxCollider box = go.AddComponent<BoxCollider>();
            box.sharedMaterial = ice;
            PhysicMaterial own = box.material;
            s += ";" + own.name + "," + (own == box.material) + "," + (box.sharedMaterial == own) + "," + (own != ice)
                + "," + F(own.bounciness);
            GameObject bare = new GameObject("Bare");
            s += ";" + bare.AddComponent<SphereCollider>().material.name;
            DestroyNow(go);
            DestroyNow(bare);
            return s;
        }

        // Barycentric coordinate, texture coordinate on a mesh with UVs and on
        // a box, and the transform of a hit on a static collider.
        public static string HitRecords()
        {
            GameObject quad = new GameObject("Quad");
            quad.transform.position = new Vector3(0, 0, 50);
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] { new Vector3(-1, -1, 0), new Vector3(1, -1, 0), new Vector3(1, 1, 0),
                                            new Vector3(-1, 1, 0) };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0, 1) };
            mesh.triangles = new int[] { 0, 1, 2, 0, 2, 3 };
            quad.AddComponent<MeshCollider>().sharedMesh = mesh;
            RaycastHit hit;
            bool onMesh = Physics.Raycast(new Vector3(0.5f, -0.5f, 40), Vector3.forward, out hit, 20);
            string s = onMesh + "," + F(hit.textureCoord.x) + "," + F(hit.textureCoord.y) + ","
                + F(hit.barycentricCoordinate.x + hit.barycentricCoordinate.y + hit.barycentricCoordinate.z) + ","
                + (hit.transform == quad.transform) + "," + (hit.rigidbody == null);
            hit.barycentricCoordinate = new Vector3(0.1f, 0.6f, 0.3f);
            s += ";" + F(hit.barycentricCoordinate.x) + "," + F(hit.barycentricCoordinate.y);
            DestroyNow(quad);

            GameObject block = new GameObject("Block");
            block.transform.position = new Vector3(0, 0, 50);
            block.AddComponent<BoxCollider>();
            Physics.Raycast(new Vector3(0, 0, 40), Vector3.forward, out hit, 20);
            s += ";" + hit.collider.name + "," + F(hit.textureCoord.x) + "," + F(hit.textureCoord.y);
            DestroyNow(block);
            return s;
        }

        // A body sweeps onto a wall; a zero direction finds nothing; the mass
        // frame, the detection mode and the spin limit go through.
        public static string Bodies()
        {
            GameObject wall = new GameObject("Wall");
            wall.transform.position = new Vector3(5, 0, 80);
            wall.AddComponent<BoxCollider>();
            GameObject mover = new GameObject("Mover");
            mover.transform.position = new Vector3(0, 0, 80);
            mover.AddComponent<BoxCollider>();
            Rigidbody body = mover.AddComponent<Rigidbody>();
            body.useGravity = false;
            RaycastHit hit;
            bool swept = body.SweepTest(Vector3.right, out hit);
            string s = swept + "," + hit.collider.name + "," + hit.distance.ToString("0.0") + ","
                + body.SweepTestAll(Vector3.right, 10).Length + "," + body.SweepTest(Vector3.zero, out hit) + ","
                + (hit.collider == null) + "," + body.SweepTestAll(Vector3.zero).Length;
            // A new detection mode rebuilds the shapes, which resets the mass
            // frame to follow them: the mode goes first.
            body.collisionDetectionMode = CollisionDetectionMode.Continuous;
            body.centerOfMass = new Vector3(0, 0.25f, 0);
            body.inertiaTensor = new Vector3(2, 3, 4);
            body.SetMaxAngularVelocity(20);
            s += ";" + F(body.centerOfMass.y) + "," + F(body.worldCenterOfMass.y) + "," + F(body.inertiaTensor.y) + ","
                + body.collisionDetectionMode + "," + F(body.maxAngularVelocity) + "," + body.detectCollisions;
            body.AddExplosionForce(10, new Vector3(-5, 0, 80), 0, 0, ForceMode.VelocityChange);
            s += ";" + F(body.velocity.x);
            DestroyNow(mover);
            DestroyNow(wall);
            return s;
        }
    }
}
