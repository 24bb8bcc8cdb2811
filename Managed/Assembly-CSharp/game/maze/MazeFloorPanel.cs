using KorvaEngine;

// The maze floor screen's panel (the maze's own branch builds it whole);
// here only the call the stage popup makes.
public class MazeFloorPanel : MonoBehaviour
{
    public void RequestFloor(string key, int floor)
    {
        Debug.Log("MazeFloorPanel: floor " + floor + " of " + key + " requested");
    }
}
