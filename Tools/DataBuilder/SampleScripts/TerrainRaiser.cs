using KorvaEngine;

// Raises the active terrain's ground under this marker at the level's
// start: a 5 x 5 block of samples round the marker goes to 0.75 of the
// terrain's height. It prints the ground height there before and after, and
// where a ray cast down onto the terrain collider lands afterwards.
public class TerrainRaiser : MonoBehaviour
{
    void Start()
    {
        Terrain terrain = Terrain.activeTerrain;
        if (terrain == null || terrain.terrainData == null)
        {
            Debug.Log("TerrainRaiser found no terrain");
            return;
        }
        TerrainData data = terrain.terrainData;
        Vector3 local = transform.position - terrain.GetPosition();
        Vector3 size = data.size;
        int x = (int)(local.x / size.x * (data.heightmapWidth - 1) + 0.5f);
        int y = (int)(local.z / size.z * (data.heightmapHeight - 1) + 0.5f);
        float before = terrain.SampleHeight(transform.position);
        float[,] block = new float[5, 5];
        for (int r = 0; r < 5; r++)
            for (int c = 0; c < 5; c++)
                block[r, c] = 0.75f;
        data.SetHeights(x - 2, y - 2, block);
        float after = terrain.SampleHeight(transform.position);
        RaycastHit hit;
        string ray = "missed";
        if (Physics.Raycast(transform.position + new Vector3(0, 100, 0), Vector3.down, out hit, 200f))
            ray = hit.point.y.ToString("0.00") + " on " + hit.collider.gameObject.name;
        Debug.Log("TerrainRaiser ground " + before.ToString("0.00") + " -> " + after.ToString("0.00") + ", ray " + ray);
        bool threw = false;
        try
        {
            data.SetHeights(data.heightmapWidth - 2, 0, block);
        }
        catch (System.Exception e)
        {
            threw = true;
            Debug.Log("TerrainRaiser refused: " + e.Message);
        }
        if (!threw)
            Debug.Log("TerrainRaiser wrote outside the map");
        // The deferred writer checks nothing on the managed side; the engine
        // refuses a block outside the map.
        try
        {
            data.SetHeightsDelayLOD(-1, 0, block);
            Debug.Log("TerrainRaiser deferred write outside the map went through");
        }
        catch (System.Exception e)
        {
            Debug.Log("TerrainRaiser deferred write refused: " + e.Message);
        }
        try
        {
            data.SetAlphamaps(0, 0, new float[1, 1, data.alphamapLayers + 1]);
            Debug.Log("TerrainRaiser wrong layer count went through");
        }
        catch (System.Exception e)
        {
            Debug.Log("TerrainRaiser alphamaps refused: " + e.Message);
        }
    }
}
