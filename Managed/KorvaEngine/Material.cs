using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // A material: a shader with property values. Renderers hand scripts
    // their materials as these objects; the material's own members are
    // bound with the shader and material calls.
    public class Material : Object
    {
    }
}
