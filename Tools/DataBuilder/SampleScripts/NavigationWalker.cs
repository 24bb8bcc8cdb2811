using KorvaEngine;

// Walks its agent to the far end of the navigation area and prints what the
// navigation classes tell it on the way: the planned path, the surface
// under the goal, a refused null path and, once, its arrival.
public class NavigationWalker : MonoBehaviour
{
    public Vector3 goal = new Vector3(-200f, 0f, 4.5f);
    // Above 0: the game clock advances by exactly 1 / clockFramerate a frame.
    public int clockFramerate = 0;
    private NavMeshAgent agent;
    private bool arrived;
    private int frames;

    void Awake()
    {
        if (clockFramerate > 0)
            Time.captureFramerate = clockFramerate;
    }

    void Start()
    {
        agent = (NavMeshAgent)GetComponent(typeof(NavMeshAgent));
        NavMeshHit hit;
        bool onMesh = NavMesh.SamplePosition(goal, out hit, 1f, -1);
        Debug.Log("NavigationWalker goal on mesh " + onMesh + " at " + Round(hit.position));
        try
        {
            agent.SetPath(null);
        }
        catch (System.NullReferenceException e)
        {
            Debug.Log("NavigationWalker null path refused: " + e.Message);
        }
        Debug.Log("NavigationWalker heads for " + Round(goal) + ": " + agent.SetDestination(goal));
    }

    void Update()
    {
        ++frames;
        if (frames == 3)
        {
            // By now the wall is carved out of the mesh: the path turns.
            NavMeshPath fresh = new NavMeshPath();
            Debug.Log("NavigationWalker a new path has " + fresh.corners.Length + " corners, status " + fresh.status);
            NavMeshPath path = agent.path;
            Debug.Log("NavigationWalker path " + path.status + " with " + path.corners.Length + " corners");
        }
        Vector3 p = transform.position;
        float dx = p.x - goal.x, dz = p.z - goal.z;
        if (!arrived && dx * dx + dz * dz < 0.0025f)
        {
            arrived = true;
            Debug.Log("NavigationWalker arrived at " + Round(p));
        }
    }

    static string Round(Vector3 v)
    {
        return "(" + v.x.ToString("0.0") + ", " + v.z.ToString("0.0") + ")";
    }
}
