using KorvaEngine;

namespace KorvaBench
{
    // A script component of which a level holds a few among many others:
    // what the scripts' search for the objects of a type looks for.
    public class SoughtScript : MonoBehaviour
    {
    }
}
