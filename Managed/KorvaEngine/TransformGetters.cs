using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // The ways from a game object and from a component to its transform: the
    // one component of the game object whose class is exactly Transform.
    public sealed partial class GameObject
    {
        public extern Transform transform { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    public partial class Component
    {
        // Throws KorvaException when the component is on no game object.
        public Transform transform
        {
            get { return InternalGetTransform(); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern Transform InternalGetTransform();
    }
}
