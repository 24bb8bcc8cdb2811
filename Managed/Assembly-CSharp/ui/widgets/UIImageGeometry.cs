using KorvaEngine;

// The quads of the four image types, as plain functions of the values the
// image widget gathers (its texture rectangles, fill settings, scale, origin
// and vertex colour), so they touch no engine object. Positions are in the
// widget's unit rectangle, x from 0 (left) to 1 (right) and y from 0 (top) to
// -1 (bottom), z always 0; every quad appends four positions, four texture
// coordinates and four colours, corners in the same order in all three lists.
public static class UIImageGeometry
{
    public const int Horizontal = 0;
    public const int Vertical = 1;
    public const int QuarterSweep = 2;
    public const int HalfSweep = 3;
    public const int FullSweep = 4;

    // The full sweep's quarters, one row (x0, x1, y0, y1) each in the
    // fraction space of a quad ((0, 0) its top-right corner, (1, 1) its
    // bottom-left one). Every row puts the pivot corner of its rotated
    // corners on the quad's centre, so the four cuts join into one sector:
    // it starts at the top edge's middle and turns clockwise on screen
    // (top right, bottom right, bottom left, top left), anticlockwise when
    // reversed.
    public static readonly float[] QuarterTable = {
        0.5f, 0f, 0f, 0.5f,
        0.5f, 0f, 0.5f, 1f,
        1f, 0.5f, 0.5f, 1f,
        1f, 0.5f, 0f, 0.5f,
    };

    // A tile narrower or lower than this fraction of the widget is widened to
    // it, so a widget never has more than 100 x 100 tiles.
    public const float SmallestTile = 0.01f;

    public static void FillPlain(Rect full, Color32 colour, GrowList<Vector3> verts, GrowList<Vector2> uvs,
                                 GrowList<Color32> cols)
    {
        verts.Add(new Vector3(1f, 0f, 0f));
        verts.Add(new Vector3(1f, -1f, 0f));
        verts.Add(new Vector3(0f, -1f, 0f));
        verts.Add(new Vector3(0f, 0f, 0f));
        uvs.Add(new Vector2(full.xMax, full.yMax));
        uvs.Add(new Vector2(full.xMax, full.y));
        uvs.Add(new Vector2(full.x, full.y));
        uvs.Add(new Vector2(full.x, full.yMax));
        AddColour(cols, colour, 4);
    }

    // Nine quads (eight without the centre): the corners keep their size in
    // texture pixels times the pixel scale, the edges and the centre stretch.
    // A widget smaller than its two borders grows beyond its rectangle away
    // from its origin's side. Without a texture every column and row sits on
    // the rectangle's edges and every texture coordinate is 0.
    public static void FillNineSlice(Rect full, Rect centre, bool hasTexture, int texWidth, int texHeight,
                                     float pixelScale, Vector3 scale, int origin, bool drawCentre, Color32 colour,
                                     GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> cols)
    {
        if (full.x == centre.x && full.y == centre.y && full.width == centre.width && full.height == centre.height)
        {
            FillPlain(full, colour, verts, uvs, cols);
            return;
        }
        float[] xs = { 0f, 0f, 1f, 1f };
        float[] ys = { 0f, 0f, -1f, -1f };
        float[] us = new float[4];
        float[] vs = new float[4];
        if (hasTexture)
        {
            float sx = Mathf.Max(0f, scale.x);
            float sy = Mathf.Max(0f, scale.y);
            // A widget of no width (or height) has no room for borders on
            // that axis: its borders count as 0 there instead of dividing by
            // zero, which would put infinities and NaNs into the batch.
            float bl = 0f, br = 0f, bt = 0f, bb = 0f;
            if (sx > 0f)
            {
                float perPixel = sx / texWidth;
                bl = (centre.x - full.x) * pixelScale / perPixel;
                br = (full.xMax - centre.xMax) * pixelScale / perPixel;
            }
            if (sy > 0f)
            {
                float perPixel = sy / texHeight;
                bt = (centre.yMax - full.yMax) * pixelScale / perPixel;
                bb = (full.y - centre.y) * pixelScale / perPixel;
            }
            if (origin == 2 || origin == 5 || origin == 8)
            {
                xs[0] = Mathf.Min(0f, 1f - (br + bl));
                xs[1] = xs[0] + bl;
                xs[2] = xs[0] + Mathf.Max(bl, 1f - br);
                xs[3] = xs[0] + Mathf.Max(bl + br, 1f);
            }
            else
            {
                xs[1] = bl;
                xs[2] = Mathf.Max(bl, 1f - br);
                xs[3] = Mathf.Max(bl + br, 1f);
            }
            if (origin == 6 || origin == 7 || origin == 8)
            {
                ys[0] = Mathf.Max(0f, -1f - (bb + bt));
                ys[1] = ys[0] + bt;
                ys[2] = ys[0] + Mathf.Min(bt, -1f - bb);
                ys[3] = ys[0] + Mathf.Min(bt + bb, -1f);
            }
            else
            {
                ys[1] = bt;
                ys[2] = Mathf.Min(bt, -1f - bb);
                ys[3] = Mathf.Min(bt + bb, -1f);
            }
            us[0] = full.x;
            us[1] = centre.x;
            us[2] = centre.xMax;
            us[3] = full.xMax;
            vs[0] = full.yMax;
            vs[1] = centre.yMax;
            vs[2] = centre.y;
            vs[3] = full.y;
        }
        int quads = 0;
        for (int c = 0; c < 3; ++c)
        {
            for (int r = 0; r < 3; ++r)
            {
                if (!drawCentre && c == 1 && r == 1)
                    continue;
                verts.Add(new Vector3(xs[c + 1], ys[r], 0f));
                verts.Add(new Vector3(xs[c + 1], ys[r + 1], 0f));
                verts.Add(new Vector3(xs[c], ys[r + 1], 0f));
                verts.Add(new Vector3(xs[c], ys[r], 0f));
                uvs.Add(new Vector2(us[c + 1], vs[r]));
                uvs.Add(new Vector2(us[c + 1], vs[r + 1]));
                uvs.Add(new Vector2(us[c], vs[r + 1]));
                uvs.Add(new Vector2(us[c], vs[r]));
                ++quads;
            }
        }
        AddColour(cols, colour, quads * 4);
    }

    // The tile rectangle (in texture pixels, y downward) repeated from the
    // widget's top-left corner; the last column and row are cut to the
    // rectangle with their texture coordinates cut in proportion. Returns
    // false when the tile was too small and was widened to the smallest tile
    // (the caller warns).
    public static bool FillTiled(Rect tile, int texWidth, int texHeight, Vector3 scale, float pixelScale,
                                 Color32 colour, GrowList<Vector3> verts, GrowList<Vector2> uvs,
                                 GrowList<Color32> cols)
    {
        float tw = Mathf.Abs(tile.width / scale.x) * pixelScale;
        float th = Mathf.Abs(tile.height / scale.y) * pixelScale;
        bool sizeKept = true;
        if (tw < SmallestTile || th < SmallestTile)
        {
            tw = SmallestTile;
            th = SmallestTile;
            sizeKept = false;
        }
        float uA = tile.x / texWidth;
        float vA = tile.y / texHeight;
        float uB = tile.xMax / texWidth;
        float vB = tile.yMax / texHeight;
        // Tile edges are worked out as index times tile size rather than by
        // adding the tile size up, whose rounding drift would leave slivers
        // of a 101st column and row of tiles a hundredth wide.
        int quads = 0;
        float y = 0f;
        for (int row = 1; y < 1f; ++row)
        {
            float x = 0f;
            float uEnd = uB;
            float vEnd = vB;
            float y2 = row * th;
            if (y2 > 1f)
            {
                vEnd = vA + (vB - vA) * (1f - y) / (y2 - y);
                y2 = 1f;
            }
            for (int column = 1; x < 1f; ++column)
            {
                float x2 = column * tw;
                if (x2 > 1f)
                {
                    uEnd = uA + (uB - uA) * (1f - x) / (x2 - x);
                    x2 = 1f;
                }
                verts.Add(new Vector3(x2, -y, 0f));
                verts.Add(new Vector3(x2, -y2, 0f));
                verts.Add(new Vector3(x, -y2, 0f));
                verts.Add(new Vector3(x, -y, 0f));
                uvs.Add(new Vector2(uEnd, 1f - vA));
                uvs.Add(new Vector2(uEnd, 1f - vEnd));
                uvs.Add(new Vector2(uA, 1f - vEnd));
                uvs.Add(new Vector2(uA, 1f - vA));
                ++quads;
                x = column * tw;
            }
            y = row * th;
        }
        AddColour(cols, colour, quads * 4);
        return sizeKept;
    }

    // A part of the region: cut by the ratio from one side (horizontal,
    // vertical) or swept round a pivot (a quarter turn about the bottom-left
    // corner, a half turn about the left edge's middle, a full turn about the
    // centre).
    public static void FillPartial(Rect full, int fillMode, float fillRatio, bool reversed, Color32 colour,
                                   GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> cols)
    {
        float xMin = 0f, xMax = 1f, yTop = 0f, yBottom = -1f;
        float uLo = full.x, vLo = full.y, uHi = full.xMax, vHi = full.yMax;
        if (fillMode == Horizontal || fillMode == Vertical)
        {
            float du = (uHi - uLo) * fillRatio;
            float dv = (vHi - vLo) * fillRatio;
            if (fillMode == Horizontal)
            {
                if (reversed)
                {
                    xMin = 1f - fillRatio;
                    uLo = uHi - du;
                }
                else
                {
                    xMax = fillRatio;
                    uHi = uLo + du;
                }
            }
            else if (reversed)
            {
                yBottom = -fillRatio;
                vLo = vHi - dv;
            }
            else
            {
                yTop = -(1f - fillRatio);
                vHi = vLo + dv;
            }
        }
        Vector2[] p = { new Vector2(xMax, yTop), new Vector2(xMax, yBottom), new Vector2(xMin, yBottom),
                        new Vector2(xMin, yTop) };
        Vector2[] q = { new Vector2(uHi, vHi), new Vector2(uHi, vLo), new Vector2(uLo, vLo), new Vector2(uLo, vHi) };
        if (fillMode == QuarterSweep)
        {
            if (!UIImageWidget.CutQuarter(p, q, fillRatio, reversed))
                return;
        }
        else if (fillMode == HalfSweep)
        {
            FillHalfSweep(p, q, fillRatio, reversed, colour, verts, uvs, cols);
            return;
        }
        else if (fillMode == FullSweep)
        {
            FillFullSweep(p, q, fillRatio, reversed, colour, verts, uvs, cols);
            return;
        }
        else if (fillMode != Horizontal && fillMode != Vertical)
            return;
        for (int j = 0; j < 4; ++j)
        {
            verts.Add(new Vector3(p[j].x, p[j].y, 0f));
            uvs.Add(q[j]);
        }
        AddColour(cols, colour, 4);
    }

    static void FillHalfSweep(Vector2[] p, Vector2[] q, float fillRatio, bool reversed, Color32 colour,
                              GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> cols)
    {
        for (int i = 0; i < 2; ++i)
        {
            Vector2[] a = UnitCorners();
            Vector2[] b = UnitCorners();
            if (reversed)
            {
                if (i > 0)
                {
                    UIImageWidget.RotateCorners(a, i);
                    UIImageWidget.RotateCorners(b, i);
                }
            }
            else if (i < 1)
            {
                UIImageWidget.RotateCorners(a, 1 - i);
                UIImageWidget.RotateCorners(b, 1 - i);
            }
            float from, to;
            if (i == 1)
            {
                from = reversed ? 0.5f : 1f;
                to = reversed ? 1f : 0.5f;
            }
            else
            {
                from = reversed ? 1f : 0.5f;
                to = reversed ? 0.5f : 1f;
            }
            a[1].y = Mathf.Lerp(from, to, a[1].y);
            a[2].y = Mathf.Lerp(from, to, a[2].y);
            b[1].y = Mathf.Lerp(from, to, b[1].y);
            b[2].y = Mathf.Lerp(from, to, b[2].y);
            bool odd = (i & 1) == 1;
            if (UIImageWidget.CutQuarter(a, b, fillRatio * 2f - i, !odd))
            {
                if (reversed)
                    odd = !odd;
                AddFractionQuad(p, q, a, b, odd, colour, verts, uvs, cols);
            }
        }
    }

    static void FillFullSweep(Vector2[] p, Vector2[] q, float fillRatio, bool reversed, Color32 colour,
                              GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> cols)
    {
        for (int k = 0; k < 4; ++k)
        {
            Vector2[] a = UnitCorners();
            Vector2[] b = UnitCorners();
            if (reversed)
            {
                if (k > 0)
                {
                    UIImageWidget.RotateCorners(a, k);
                    UIImageWidget.RotateCorners(b, k);
                }
            }
            else if (k < 3)
            {
                UIImageWidget.RotateCorners(a, 3 - k);
                UIImageWidget.RotateCorners(b, 3 - k);
            }
            int row = (reversed ? 3 - k : k) * 4;
            float x0 = QuarterTable[row], x1 = QuarterTable[row + 1];
            float y0 = QuarterTable[row + 2], y1 = QuarterTable[row + 3];
            for (int j = 0; j < 4; ++j)
            {
                a[j] = new Vector2(Mathf.Lerp(x0, x1, a[j].x), Mathf.Lerp(y0, y1, a[j].y));
                b[j] = new Vector2(Mathf.Lerp(x0, x1, b[j].x), Mathf.Lerp(y0, y1, b[j].y));
            }
            bool odd = (k & 1) == 1;
            if (UIImageWidget.CutQuarter(a, b, fillRatio * 4f - k, !odd))
            {
                if (reversed)
                    odd = !odd;
                AddFractionQuad(p, q, a, b, odd, colour, verts, uvs, cols);
            }
        }
    }

    // The corners of a whole quad in fraction space, in the order of the
    // widget's corner lists: top right, bottom right, bottom left, top left.
    static Vector2[] UnitCorners()
    {
        return new Vector2[] { new Vector2(0f, 0f), new Vector2(0f, 1f), new Vector2(1f, 1f), new Vector2(1f, 0f) };
    }

    // A quad given as fractions of the corner arrays P (positions) and Q
    // (texture coordinates): fraction (0, 0) is P[0] / Q[0], (1, 1) P[2] / Q[2].
    static void AddFractionQuad(Vector2[] p, Vector2[] q, Vector2[] a, Vector2[] b, bool ascending, Color32 colour,
                                GrowList<Vector3> verts, GrowList<Vector2> uvs, GrowList<Color32> cols)
    {
        for (int n = 0; n < 4; ++n)
        {
            int j = ascending ? n : 3 - n;
            verts.Add(new Vector3(Mathf.Lerp(p[0].x, p[2].x, a[j].x), Mathf.Lerp(p[0].y, p[2].y, a[j].y), 0f));
            uvs.Add(new Vector2(Mathf.Lerp(q[0].x, q[2].x, b[j].x), Mathf.Lerp(q[0].y, q[2].y, b[j].y)));
        }
        AddColour(cols, colour, 4);
    }



    // --- pixel snapping; nearest rounds halves to the even integer ---

    public static Vector3 Nearest(Vector3 v)
    {
        return new Vector3(Mathf.RoundToInt(v.x), Mathf.RoundToInt(v.y), Mathf.RoundToInt(v.z));
    }

    // The nearest even whole sizes (nine-slice images), depth 1.
    public static Vector3 EvenScale(Vector3 scale)
    {
        return new Vector3(2 * Mathf.RoundToInt(scale.x * 0.5f), 2 * Mathf.RoundToInt(scale.y * 0.5f), 1f);
    }

    // The nearest whole sizes (tiled images), depth 1.
    public static Vector3 WholeScale(Vector3 scale)
    {
        return new Vector3(Mathf.RoundToInt(scale.x), Mathf.RoundToInt(scale.y), 1f);
    }

    // A plain or partial image's position for a width and height in whole
    // pixels: x and y on the quarter-pixel grid, then on whole pixels (the
    // shift rounds towards minus infinity), plus half a pixel on a centred
    // axis of odd size so that the image's edges fall on pixel edges; z to
    // the nearest whole number.
    public static Vector3 SnapPosition(Vector3 position, int width, int height, int origin)
    {
        float x = Mathf.CeilToInt(4f * position.x) >> 2;
        float y = Mathf.CeilToInt(4f * position.y) >> 2;
        float z = Mathf.RoundToInt(position.z);
        if ((width & 1) == 1 && (origin == 1 || origin == 4 || origin == 7))
            x += 0.5f;
        if ((height & 1) == 1 && (origin == 3 || origin == 4 || origin == 5))
            y += 0.5f;
        return new Vector3(x, y, z);
    }

    static void AddColour(GrowList<Color32> cols, Color32 colour, int n)
    {
        for (int i = 0; i < n; ++i)
            cols.Add(colour);
    }
}
