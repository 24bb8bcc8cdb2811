namespace KorvaEngine
{
    // The managed faces of the engine classes that the game objects' and
    // components' typed getters return. Their members belong to the areas
    // that bind those classes; each class is partial so that an area adds
    // its members in a file of its own.
    public partial class Rigidbody : Component
    {
    }

    public partial class Rigidbody2D : Component
    {
    }

    public partial class Camera : Behaviour
    {
    }

    public partial class Light : Behaviour
    {
    }

    public partial class Animation : Behaviour
    {
    }

    public partial class ConstantForce : Behaviour
    {
    }

    public partial class Renderer : Component
    {
    }

    public partial class AudioSource : Behaviour
    {
    }

    public partial class GUIElement : Behaviour
    {
    }

    public partial class GUIText : GUIElement
    {
    }

    public partial class GUITexture : GUIElement
    {
    }

    public partial class NetworkView : Behaviour
    {
    }

    public partial class Collider : Component
    {
    }

    public partial class Collider2D : Behaviour
    {
    }

    public partial class Joint : Component
    {
    }

    public partial class HingeJoint : Joint
    {
    }

    public partial class ParticleEmitter : Component
    {
    }

    public partial class ParticleSystem : Component
    {
    }

    public partial class AnimationClip : Object
    {
    }
}
