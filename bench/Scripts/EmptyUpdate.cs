using KorvaEngine;

namespace KorvaBench
{
    // A script component whose Update does nothing: what remains of a call
    // is the cost of reaching it.
    public class EmptyUpdate : MonoBehaviour
    {
        void Update()
        {
        }
    }
}
