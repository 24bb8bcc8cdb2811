using KorvaEngine;

// Casts one ray along +z at the level's start, from ten units in front of
// the seen box, and prints what it met; a box collider on that box makes
// it the hit.
public class PhysicsRayReporter : MonoBehaviour
{
    void Start()
    {
        Vector3 origin = new Vector3(1.75f, -5.1f, -8f);
        RaycastHit hit;
        if (Physics.Raycast(origin, Vector3.forward, out hit))
            Debug.Log("PhysicsRayReporter hit " + hit.collider.gameObject.name + " at " + hit.distance.ToString("0.00"));
        else
            Debug.Log("PhysicsRayReporter missed");
    }
}
