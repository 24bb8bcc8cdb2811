using System;
using System.Collections;
using KorvaEngine;

// Marks a small square of the frame, after the cameras have rendered, with
// an immediate-mode quad in a material of its own: a level that uses it shows
// that scripts make materials, set their colours and draw with GL.
public class CornerMarker : MonoBehaviour
{
    private Material m_Material;

    void Start()
    {
        m_Material = new Material(Shader.Find("Korva/Unlit Color"));
        m_Material.color = new Color(0, 1, 0, 1);
        Console.WriteLine("CornerMarker material " + m_Material.shader.name + " colour " + m_Material.color.g);
        StartCoroutine(MarkEveryFrame());
    }

    IEnumerator MarkEveryFrame()
    {
        while (true)
        {
            yield return new WaitForEndOfFrame();
            // 40 x 40 pixels at (100, 300) from the bottom left.
            GL.PushMatrix();
            GL.Viewport(new Rect(100, 300, 40, 40));
            GL.LoadOrtho();
            if (m_Material.SetPass(0))
            {
                // Wound clockwise, the front faces' winding: the material's
                // pass culls back faces.
                GL.Begin(GL.QUADS);
                GL.Vertex3(0, 0, 0);
                GL.Vertex3(0, 1, 0);
                GL.Vertex3(1, 1, 0);
                GL.Vertex3(1, 0, 0);
                GL.End();
            }
            GL.PopMatrix();
        }
    }
}
