using System;
using System.Globalization;
using KorvaEngine;

// The cube's script: it takes the cube's own copy of its mesh and of its
// material, then slides the mesh's texture coordinates a little every
// frame, one console line per frame with the first coordinate read back.
public class MeshAnimator : MonoBehaviour
{
    private Mesh m_Mesh;
    private int m_Frames;

    void Start()
    {
        m_Mesh = GetComponent<MeshFilter>().mesh;
        Console.WriteLine("MeshAnimator took mesh '" + m_Mesh.name + "' with " + m_Mesh.vertexCount + " vertices, " +
                          m_Mesh.subMeshCount + " sub-mesh and material '" + renderer.material.name + "'");
    }

    void Update()
    {
        ++m_Frames;
        Vector2[] uv = m_Mesh.uv;
        for (int i = 0; i < uv.Length; i++)
            uv[i].x += 0.125f;
        m_Mesh.uv = uv;
        Console.WriteLine("MeshAnimator frame " + m_Frames + ": uv[0].x " +
                          m_Mesh.uv[0].x.ToString("0.###", CultureInfo.InvariantCulture));
    }
}
