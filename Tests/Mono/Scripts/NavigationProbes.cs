using System;
using KorvaEngine;

namespace KorvaTests
{
    // Script-side navigation: the level mesh's queries, paths and their
    // corner cache, agents and their refusals.
    public static class NavigationProbes
    {
        private static GameObject s_Walker;

        private static string Caught(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (NullReferenceException e)
            {
                return "NRE(" + e.Message + ")";
            }
        }

        // Without a level mesh.
        public static string NoMesh()
        {
            NavMeshHit hit = new NavMeshHit();
            string s = hit.hit + " " + hit.distance + " " + hit.position.x + ";";
            hit.hit = true;
            s += hit.hit + " ";
            hit.hit = false;
            bool found = NavMesh.SamplePosition(Vector3.zero, out hit, 5f, -1);
            s += found + " " + hit.hit + " " + float.IsPositiveInfinity(hit.distance) + " " +
                 float.IsPositiveInfinity(hit.position.x) + " " + hit.mask + ";";
            NavMeshTriangles t = NavMesh.GetTriangulation();
            s += t.vertices.Length + " " + t.indices.Length + " " + t.layers.Length + ";";
            Vector3[] v = null;
            int[] i = null;
            NavMesh.Triangulate(ref v, ref i);
            s += (v == null) + " " + (i == null) + ";";
            NavMeshPath path = new NavMeshPath();
            Vector3[] c1 = path.corners;
            s += c1.Length + " " + object.ReferenceEquals(c1, path.corners) + " " + path.status + ";";
            s += NavMesh.CalculatePath(Vector3.zero, Vector3.one, -1, path) + " " + path.status + ";";
            s += Caught(() => NavMesh.CalculatePath(Vector3.zero, Vector3.one, -1, null)) + ";";
            OffMeshLinkData data = new OffMeshLinkData();
            s += data.valid + " " + (data.offMeshLink == null) + ";";
            s += NavMesh.GetNavMeshLayerFromName("Jump") + " " + NavMesh.GetNavMeshLayerFromName("jump");
            return s;
        }

        // Paths nobody holds any more, collected and finalised.
        public static string DropPaths()
        {
            MakeUnheldPaths(50);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            return "done";
        }

        private static void MakeUnheldPaths(int count)
        {
            for (int i = 0; i < count; ++i)
                new NavMeshPath().ClearCorners();
        }

        // Link and obstacle members read back what was set.
        public static string LinkAndObstacleMembers()
        {
            GameObject holder = new GameObject("Link Holder");
            GameObject end = new GameObject("End");
            OffMeshLink link = (OffMeshLink)holder.AddComponent(typeof(OffMeshLink));
            string s = (link.startTransform == null) + " " + link.activated + " " + link.biDirectional + " " +
                       link.costOverride + " " + link.navMeshLayer + " " + link.autoUpdatePositions + " " + link.occupied + ";";
            link.startTransform = end.transform;
            link.endTransform = end.transform;
            s += (link.startTransform == end.transform) + " ";
            link.startTransform = null;
            s += (link.startTransform == null) + " " + (link.endTransform == end.transform) + " ";
            link.costOverride = 3f;
            link.biDirectional = false;
            link.autoUpdatePositions = true;
            link.navMeshLayer = 2;
            link.activated = false;
            s += link.costOverride + " " + link.biDirectional + " " + link.autoUpdatePositions + " " + link.navMeshLayer +
                 " " + link.activated + ";";
            NavMeshObstacle obstacle = (NavMeshObstacle)holder.AddComponent(typeof(NavMeshObstacle));
            s += obstacle.radius + " " + obstacle.height + " " + obstacle.carving + " ";
            obstacle.radius = -1f;
            obstacle.velocity = new Vector3(1, 2, 3);
            obstacle.carving = true;
            obstacle.carvingMoveThreshold = 0.25f;
            s += obstacle.radius + " " + obstacle.velocity.y + " " + obstacle.carving + " " + obstacle.carvingMoveThreshold;
            KorvaEngine.Object.DestroyImmediate(holder);
            KorvaEngine.Object.DestroyImmediate(end);
            s += ";" + Caught(() => { bool b = link.activated; }) + " " + Caught(() => { float r = obstacle.radius; });
            return s;
        }

        public static string MakeWalker(float x, float z)
        {
            s_Walker = new GameObject("Walker");
            s_Walker.transform.position = new Vector3(x, 0, z);
            NavMeshAgent agent = (NavMeshAgent)s_Walker.AddComponent(typeof(NavMeshAgent));
            agent.speed = 5f;
            agent.acceleration = 20f;
            return agent.radius + " " + agent.height + " " + agent.obstacleAvoidanceType;
        }

        public static string Walk(float x, float z)
        {
            NavMeshAgent agent = (NavMeshAgent)s_Walker.GetComponent(typeof(NavMeshAgent));
            return agent.SetDestination(new Vector3(x, 0, z)) + " " + agent.destination.x.ToString("0.0");
        }

        public static string NextLink()
        {
            NavMeshAgent agent = (NavMeshAgent)s_Walker.GetComponent(typeof(NavMeshAgent));
            OffMeshLinkData d = agent.nextOffMeshLinkData;
            return "next " + d.valid + " " + d.activated + " " + d.startPos.x.ToString("0.0") + " " +
                   d.startPos.z.ToString("0.0") + " " + d.endPos.x.ToString("0.0") + " " + d.endPos.z.ToString("0.0") +
                   " " + (d.offMeshLink == null ? "Null" : d.offMeshLink.name);
        }

        public static string CurrentLink()
        {
            NavMeshAgent agent = (NavMeshAgent)s_Walker.GetComponent(typeof(NavMeshAgent));
            if (!agent.isOnOffMeshLink)
                return "off";
            OffMeshLinkData d = agent.currentOffMeshLinkData;
            return "current " + d.valid + " " + d.endPos.z.ToString("0.0") + " " + d.linkType;
        }

        public static string WalkerReport()
        {
            NavMeshAgent agent = (NavMeshAgent)s_Walker.GetComponent(typeof(NavMeshAgent));
            Vector3 p = s_Walker.transform.position;
            NavMeshPath a = agent.path, b = agent.path;
            string s = p.x.ToString("0.0") + " " + p.z.ToString("0.0") + " " + agent.remainingDistance.ToString("0.0") +
                       " " + agent.pathStatus + " " + object.ReferenceEquals(a, b) + " " + a.status + ";";
            s += Caught(() => agent.SetPath(null)) + " " + Caught(() => agent.CopyPathTo(null)) + " " +
                 Caught(() => agent.path = null) + ";";
            NavMeshPath path = new NavMeshPath();
            bool found = NavMesh.CalculatePath(p, new Vector3(1, 0, 1), -1, path);
            Vector3[] corners = path.corners;
            s += found + " " + path.status + " " + corners.Length + " " + object.ReferenceEquals(corners, path.corners);
            NavMesh.CalculatePath(p, new Vector3(9, 0, 1), -1, path);
            s += " " + object.ReferenceEquals(corners, path.corners) + ";";
            NavMeshHit hit;
            s += NavMesh.Raycast(p, new Vector3(p.x, 0, 1), out hit, -1) + " " + hit.position.z.ToString("0.0") + " " +
                 NavMesh.Raycast(p, new Vector3(p.x, 0, 1), out hit, 0) + ";";
            s += agent.currentOffMeshLinkData.valid + " " + (agent.currentOffMeshLinkData.offMeshLink == null);
            return s;
        }

        public static string DestroyWalker()
        {
            NavMeshAgent agent = (NavMeshAgent)s_Walker.GetComponent(typeof(NavMeshAgent));
            KorvaEngine.Object.DestroyImmediate(s_Walker);
            s_Walker = null;
            return Caught(() => { float f = agent.speed; }) + " " + Caught(() => agent.SetDestination(Vector3.zero));
        }
    }
}
