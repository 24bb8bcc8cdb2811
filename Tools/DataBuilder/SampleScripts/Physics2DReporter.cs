using KorvaEngine;

// Prints the 2D collision and trigger messages its object receives, with
// what the collision record tells the receiver: the other collider, the
// other side's rigidbody, the contact count and which way the normal points.
// At the level's start it also casts a 2D ray straight down and prints what
// it met first.
public class Physics2DReporter : MonoBehaviour
{
    void Start()
    {
        Vector2 origin = new Vector2(transform.position.x, transform.position.y);
        RaycastHit2D hit = Physics2D.Raycast(origin, -Vector2.up);
        // The ray starts inside the object's own collider, which comes first.
        RaycastHit2D[] hits = Physics2D.RaycastAll(origin, -Vector2.up);
        string below = hits.Length > 1 ? hits[1].collider.gameObject.name : "nothing";
        Debug.Log("Physics2DReporter " + gameObject.name + " starts over " + below + " (first hit " +
                  (hit ? hit.collider.gameObject.name : "none") + ")");
    }

    void OnCollisionEnter2D(Collision2D collision)
    {
        string body = collision.rigidbody != null ? collision.rigidbody.gameObject.name : "null";
        ContactPoint2D[] contacts = collision.contacts;
        string normal = contacts.Length > 0 && contacts[0].normal.y > 0.5f ? "up" : "other";
        string own = contacts.Length > 0 ? contacts[0].otherCollider.gameObject.name : "-";
        Debug.Log("Physics2DReporter " + gameObject.name + " OnCollisionEnter2D " + collision.collider.gameObject.name +
                  " rigidbody " + body + " contacts " + contacts.Length + " normal " + normal + " own " + own +
                  (collision.relativeVelocity.y < 0f ? " falling" : " rising"));
    }

    void OnTriggerEnter2D(Collider2D other)
    {
        Debug.Log("Physics2DReporter " + gameObject.name + " OnTriggerEnter2D " + other.gameObject.name);
    }

    void OnTriggerExit2D(Collider2D other)
    {
        Debug.Log("Physics2DReporter " + gameObject.name + " OnTriggerExit2D " + other.gameObject.name);
    }
}
