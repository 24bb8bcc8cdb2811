using KorvaEngine;
using M = ProtocolNames.Maze;

// One drawn cell of the maze board, or the player's marker: its picture by
// cell kind (a revealed cell's negative kind looks like its kind), an
// optional overlay drawn with it, its depth by row (row n draws at 5n + 1,
// its overlay at 5n + 2, the marker at 5n + 3 above both) and a timed move.
public class MazeCellView : MonoBehaviour
{
    public UIImageWidget cellImage;
    public UIWidget overlay;
    public UIPositionTween moveTween;
    // A gate view's mark for the guide hint that leads to the next floor:
    // up only while the view shows the next-floor gate.
    public GameObject guideSpot;
    public SimpleCallback onMoved;
    public int kind;
    public int hostValue;

    // A view stands where the board puts it until it is moved: the move
    // tween starts disabled.
    void Awake()
    {
        if (moveTween != null)
            moveTween.enabled = false;
    }

    void RemoveOverlay()
    {
        if (overlay == null)
            return;
        KorvaEngine.Object.Destroy(overlay.gameObject);
        overlay = null;
    }

    public void SetKind(int newKind, bool specialUnlocked, bool firstColumn)
    {
        if (cellImage == null)
            return;
        cellImage.gameObject.SetActive(true);
        kind = newKind;
        if (guideSpot != null)
            guideSpot.SetActive(Mathf.Abs(newKind) == 5);
        switch (Mathf.Abs(newKind))
        {
        case 0:
            cellImage.SetImageName(M.MarkerPicture);
            RemoveOverlay();
            break;
        case 1:
            break;
        case 2:
            cellImage.SetImageName(M.BattlePicture);
            break;
        case 3:
            cellImage.SetImageName(M.ChestPicture);
            break;
        case 4:
            cellImage.SetImageName(M.UpGatePicture);
            if (hostValue == 1)
                cellImage.gameObject.SetActive(false);
            RemoveOverlay();
            if (!firstColumn)
                cellImage.transform.localRotation = Quaternion.Euler(0f, 180f, 0f);
            break;
        case 5:
            cellImage.SetImageName(M.NextGatePicture);
            if (specialUnlocked)
                RemoveOverlay();
            if (firstColumn)
                cellImage.transform.localRotation = Quaternion.Euler(0f, 180f, 0f);
            break;
        case MazeSearch.CornerKind:
            cellImage.SetImageName(M.CornerPicture);
            RemoveOverlay();
            break;
        }
        cellImage.SnapToPixels();
    }

    public void SetRow(int n)
    {
        if (cellImage != null)
            cellImage.SetDepth(5 * n + 1);
        if (overlay != null)
            overlay.SetDepth(5 * n + 2);
        if (kind == 0 && cellImage != null)
            cellImage.SetDepth(5 * n + 3);
    }

    public void MoveTo(float x, float y, float z, SimpleCallback moved)
    {
        onMoved = moved;
        if (moveTween == null)
        {
            // No tween to run: the move is done at once.
            transform.localPosition = new Vector3(x, y, z);
            MoveFinished(null);
            return;
        }
        moveTween.enabled = true;
        moveTween.playStyle = UITweener.PlayStyle.Single;
        moveTween.fromValue = transform.localPosition;
        moveTween.toValue = new Vector3(x, y, z);
        moveTween.finishReceiver = gameObject;
        moveTween.finishMessage = M.MoveFinished;
        moveTween.Rewind();
    }

    // The tween's finish message (the tween is its argument).
    public void MoveFinished(KorvaEngine.Object tween) { OnMoveFinished(tween); }
    public void OnMoveFinished(KorvaEngine.Object tween)
    {
        if (moveTween != null)
            moveTween.enabled = false;
        SimpleCallback moved = onMoved;
        if (moved != null)
            GameConfig.Instance.Delay(moved);
    }
}

// Sits on each cell anchor of the board and hands a tap to the maze.
public class MazeCellButton : MonoBehaviour
{
    public Maze.Position cell;
    public Maze screen;

    public void Init(Maze maze, Maze.Position position)
    {
        screen = maze;
        cell = position;
    }

    public void OnClick()
    {
        if (screen != null && cell != null)
            screen.OnCellTapped(cell);
    }
}

// Shows or hides one object (the maze's walls hear it when the marker
// reaches them).
public class ObjectToggle : MonoBehaviour
{
    public Component target;

    public void SetVisible(bool visible)
    {
        if (target != null)
            target.gameObject.SetActive(visible);
    }
}
