using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    [Flags]
    public enum TerrainChangedFlags
    {
        HeightsChanged = 1,
        TreesChanged = 2,
        HeightsChangedLodDeferred = 4,
        ReloadAll = 8,
        DetailPatchesDirty = 16,
        DataDestroyed = 256
    }

    [Flags]
    public enum TerrainRenderFlags
    {
        DrawHeightmap = 1,
        DrawTrees = 2,
        DrawDetails = 4
    }

    public enum DetailRenderMode
    {
        WavingBillboard = 0,
        VertexLit = 1,
        WavingGrass = 2
    }

    // One tree kind: the prefab that draws it and how much wind bends it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class TreePrototype
    {
        internal GameObject m_Prefab;
        internal float m_BendFactor;

        public GameObject prefab { get { return m_Prefab; } set { m_Prefab = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
    }

    // One detail layer: grass quads from a texture, or a prototype's mesh.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class DetailPrototype
    {
        internal GameObject m_Prototype;
        internal Texture2D m_PrototypeTexture;
        internal Color m_HealthyColor = new Color(67f / 255f, 249f / 255f, 42f / 255f, 1f);
        internal Color m_DryColor = new Color(205f / 255f, 188f / 255f, 26f / 255f, 1f);
        internal float m_MinWidth = 1f;
        internal float m_MaxWidth = 2f;
        internal float m_MinHeight = 1f;
        internal float m_MaxHeight = 2f;
        internal float m_NoiseSpread = 0.1f;
        internal float m_BendFactor = 0.1f;
        internal int m_RenderMode = 2;
        internal bool m_UsePrototypeMesh;

        public GameObject prototype { get { return m_Prototype; } set { m_Prototype = value; } }
        public Texture2D prototypeTexture { get { return m_PrototypeTexture; } set { m_PrototypeTexture = value; } }
        public float minWidth { get { return m_MinWidth; } set { m_MinWidth = value; } }
        public float maxWidth { get { return m_MaxWidth; } set { m_MaxWidth = value; } }
        public float minHeight { get { return m_MinHeight; } set { m_MinHeight = value; } }
        public float maxHeight { get { return m_MaxHeight; } set { m_MaxHeight = value; } }
        public float noiseSpread { get { return m_NoiseSpread; } set { m_NoiseSpread = value; } }
        public float bendFactor { get { return m_BendFactor; } set { m_BendFactor = value; } }
        public Color healthyColor { get { return m_HealthyColor; } set { m_HealthyColor = value; } }
        public Color dryColor { get { return m_DryColor; } set { m_DryColor = value; } }
        public DetailRenderMode renderMode { get { return (DetailRenderMode)m_RenderMode; } set { m_RenderMode = (int)value; } }
        public bool usePrototypeMesh { get { return m_UsePrototypeMesh; } set { m_UsePrototypeMesh = value; } }
    }

    // One texture layer and its tiling in world units.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class SplatPrototype
    {
        internal Texture2D m_Texture;
        internal Texture2D m_NormalMap;
        internal Vector2 m_TileSize = new Vector2(15, 15);
        internal Vector2 m_TileOffset = new Vector2(0, 0);

        public Texture2D texture { get { return m_Texture; } set { m_Texture = value; } }
        public Texture2D normalMap { get { return m_NormalMap; } set { m_NormalMap = value; } }
        public Vector2 tileSize { get { return m_TileSize; } set { m_TileSize = value; } }
        public Vector2 tileOffset { get { return m_TileOffset; } set { m_TileOffset = value; } }
    }

    // A tree on a terrain, 36 bytes laid out as the engine's own record.
    [StructLayout(LayoutKind.Sequential)]
    public struct TreeInstance
    {
        private Vector3 m_Position;
        private float m_WidthScale;
        private float m_HeightScale;
        private Color32 m_Color;
        private Color32 m_LightmapColor;
        private int m_Index;
        private float m_TemporaryDistance;

        public Vector3 position { get { return m_Position; } set { m_Position = value; } }
        public float widthScale { get { return m_WidthScale; } set { m_WidthScale = value; } }
        public float heightScale { get { return m_HeightScale; } set { m_HeightScale = value; } }
        public Color color { get { return m_Color; } set { m_Color = value; } }
        public Color lightmapColor { get { return m_LightmapColor; } set { m_LightmapColor = value; } }
        public int prototypeIndex { get { return m_Index; } set { m_Index = value; } }
        internal float cameraDistance { get { return m_TemporaryDistance; } set { m_TemporaryDistance = value; } }
    }

    // The terrain asset: heights, texture layers, detail layers and trees.
    public sealed class TerrainData : Object
    {
        public TerrainData()
        {
            Internal_Create(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void Internal_Create(TerrainData terrainData);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasUser(GameObject user);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void AddUser(GameObject user);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RemoveUser(GameObject user);

        public extern PhysicMaterial physicMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern int heightmapWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int heightmapHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int heightmapResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern Vector3 heightmapScale { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Vector3 size
        {
            get { Vector3 v; INTERNAL_get_size(out v); return v; }
            set { INTERNAL_set_size(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_size(ref Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetHeight(int x, int y);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetInterpolatedHeight(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float[,] GetHeights(int xBase, int yBase, int width, int height);

        public void SetHeights(int xBase, int yBase, float[,] heights)
        {
            if (heights == null)
                throw new NullReferenceException();
            int columns = heights.GetLength(1), rows = heights.GetLength(0);
            if (xBase + columns > heightmapWidth || xBase < 0 || yBase < 0 || yBase + rows > heightmapHeight)
                throw new Exception(TextFormat.Format(
                    "X or Y base out of bounds. Setting up to {0}x{1} while map size is {2}x{3}",
                    xBase + columns, yBase + rows, heightmapWidth, heightmapHeight));
            Internal_SetHeights(xBase, yBase, columns, rows, heights);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetHeights(int xBase, int yBase, int width, int height, float[,] heights);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetHeightsDelayLOD(int xBase, int yBase, int width, int height, float[,] heights);

        public void SetHeightsDelayLOD(int xBase, int yBase, float[,] heights)
        {
            int columns = heights.GetLength(1), rows = heights.GetLength(0);
            Internal_SetHeightsDelayLOD(xBase, yBase, columns, rows, heights);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetSteepness(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Vector3 GetInterpolatedNormal(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern int GetAdjustedSize(int size);

        public extern float wavingGrassStrength
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float wavingGrassAmount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern float wavingGrassSpeed
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public Color wavingGrassTint
        {
            get { Color c; INTERNAL_get_wavingGrassTint(out c); return c; }
            set { INTERNAL_set_wavingGrassTint(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_wavingGrassTint(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_wavingGrassTint(ref Color value);

        public extern int detailWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int detailHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetDetailResolution(int detailResolution, int resolutionPerPatch);
        public extern int detailResolution { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        internal extern int detailResolutionPerPatch { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void ResetDirtyDetails();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RefreshPrototypes();

        public extern DetailPrototype[] detailPrototypes
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[] GetSupportedLayers(int xBase, int yBase, int totalWidth, int totalHeight);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int[,] GetDetailLayer(int xBase, int yBase, int width, int height, int layer);

        public void SetDetailLayer(int xBase, int yBase, int layer, int[,] details)
        {
            Internal_SetDetailLayer(xBase, yBase, details.GetLength(1), details.GetLength(0), layer, details);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetDetailLayer(int xBase, int yBase, int width, int height, int layer, int[,] details);

        public extern TreeInstance[] treeInstances
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern TreePrototype[] treePrototypes
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RemoveTreePrototype(int index);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RecalculateTreePositions();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RemoveDetailPrototype(int index);

        public extern int alphamapLayers { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float[,,] GetAlphamaps(int x, int y, int width, int height);
        public extern int alphamapResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int alphamapWidth { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int alphamapHeight { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int baseMapResolution
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public void SetAlphamaps(int x, int y, float[,,] map)
        {
            if (map.GetLength(2) != alphamapLayers)
                throw new Exception(TextFormat.Format("Float array size wrong (layers should be {0})", alphamapLayers));
            Internal_SetAlphamaps(x, y, map.GetLength(1), map.GetLength(0), map);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetAlphamaps(int x, int y, int width, int height, float[,,] map);
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void RecalculateBasemapIfDirty();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void SetBasemapDirty(bool dirty);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Texture2D GetAlphamapTexture(int index);
        private extern int alphamapTextureCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Texture2D[] alphamapTextures
        {
            get
            {
                Texture2D[] textures = new Texture2D[alphamapTextureCount];
                for (int i = 0; i < textures.Length; i++)
                    textures[i] = GetAlphamapTexture(i);
                return textures;
            }
        }

        public extern SplatPrototype[] splatPrototypes
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern bool HasTreeInstances();
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void AddTree(ref TreeInstance tree);

        internal int RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            return INTERNAL_CALL_RemoveTrees(this, ref position, radius, prototypeIndex);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_RemoveTrees(TerrainData self, ref Vector2 position, float radius, int prototypeIndex);
    }

    // The terrain in a scene: it drives a native terrain instance, which it
    // primes with every setting it caches.
    public sealed class Terrain : MonoBehaviour
    {
        [SerializeField] private TerrainData m_TerrainData;
        [SerializeField] private Material m_MaterialTemplate;
        [SerializeField] private float m_TreeDistance = 5000f;
        [SerializeField] private float m_TreeBillboardDistance = 50f;
        [SerializeField] private float m_TreeCrossFadeLength = 5f;
        [SerializeField] private int m_TreeMaximumFullLODCount = 50;
        [SerializeField] private float m_DetailObjectDistance = 80f;
        [SerializeField] private float m_DetailObjectDensity = 1f;
        [SerializeField] private float m_HeightmapPixelError = 5f;
        [SerializeField] private float m_BasemapDistance = 1000f;
        [SerializeField] private int m_HeightmapMaximumLOD = 0;
        [SerializeField] private bool m_CastShadows = true;
        [SerializeField] private int m_LightmapIndex = -1;
        private int m_LightmapSize = 1024;
        [SerializeField] private bool m_DrawTreesAndFoliage = true;
        private IntPtr m_TerrainInstance;

        private IntPtr terrainInstance
        {
            get
            {
                if (m_TerrainInstance == IntPtr.Zero)
                {
                    m_TerrainInstance = Construct();
                    Internal_SetTerrainData(m_TerrainInstance, m_TerrainData);
                    Internal_SetTreeDistance(m_TerrainInstance, m_TreeDistance);
                    Internal_SetTreeBillboardDistance(m_TerrainInstance, m_TreeBillboardDistance);
                    Internal_SetTreeCrossFadeLength(m_TerrainInstance, m_TreeCrossFadeLength);
                    Internal_SetTreeMaximumFullLODCount(m_TerrainInstance, m_TreeMaximumFullLODCount);
                    Internal_SetDetailObjectDistance(m_TerrainInstance, m_DetailObjectDistance);
                    Internal_SetDetailObjectDensity(m_TerrainInstance, m_DetailObjectDensity);
                    Internal_SetHeightmapPixelError(m_TerrainInstance, m_HeightmapPixelError);
                    Internal_SetBasemapDistance(m_TerrainInstance, m_BasemapDistance);
                    Internal_SetHeightmapMaximumLOD(m_TerrainInstance, m_HeightmapMaximumLOD);
                    Internal_SetCastShadows(m_TerrainInstance, m_CastShadows);
                    Internal_SetLightmapIndex(m_TerrainInstance, m_LightmapIndex);
                    Internal_SetLightmapSize(m_TerrainInstance, m_LightmapSize);
                    Internal_SetDrawTreesAndFoliage(m_TerrainInstance, m_DrawTreesAndFoliage);
                    Internal_SetMaterialTemplate(m_TerrainInstance, m_MaterialTemplate);
                }
                return m_TerrainInstance;
            }
            set { m_TerrainInstance = value; }
        }

        private void OnDestroy()
        {
            OnDisable();
            Cleanup(m_TerrainInstance);
            // The instance is released: a later call makes a new one, which a
            // destroyed component refuses, rather than using freed memory.
            m_TerrainInstance = IntPtr.Zero;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern IntPtr Construct();

        public TerrainRenderFlags editorRenderFlags
        {
            get { return (TerrainRenderFlags)GetEditorRenderFlags(terrainInstance); }
            set { SetEditorRenderFlags(terrainInstance, (int)value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int GetEditorRenderFlags(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void SetEditorRenderFlags(IntPtr terrainInstance, int flags);

        public TerrainData terrainData
        {
            get { m_TerrainData = Internal_GetTerrainData(terrainInstance); return m_TerrainData; }
            set { m_TerrainData = value; Internal_SetTerrainData(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern TerrainData Internal_GetTerrainData(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetTerrainData(IntPtr terrainInstance, TerrainData data);

        public float treeDistance
        {
            get { m_TreeDistance = Internal_GetTreeDistance(terrainInstance); return m_TreeDistance; }
            set { m_TreeDistance = value; Internal_SetTreeDistance(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float Internal_GetTreeDistance(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetTreeDistance(IntPtr terrainInstance, float value);

        public float treeBillboardDistance
        {
            get { m_TreeBillboardDistance = Internal_GetTreeBillboardDistance(terrainInstance); return m_TreeBillboardDistance; }
            set { m_TreeBillboardDistance = value; Internal_SetTreeBillboardDistance(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float Internal_GetTreeBillboardDistance(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetTreeBillboardDistance(IntPtr terrainInstance, float value);

        public float treeCrossFadeLength
        {
            get { m_TreeCrossFadeLength = Internal_GetTreeCrossFadeLength(terrainInstance); return m_TreeCrossFadeLength; }
            set { m_TreeCrossFadeLength = value; Internal_SetTreeCrossFadeLength(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float Internal_GetTreeCrossFadeLength(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetTreeCrossFadeLength(IntPtr terrainInstance, float value);

        public int treeMaximumFullLODCount
        {
            get { m_TreeMaximumFullLODCount = Internal_GetTreeMaximumFullLODCount(terrainInstance); return m_TreeMaximumFullLODCount; }
            set { m_TreeMaximumFullLODCount = value; Internal_SetTreeMaximumFullLODCount(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int Internal_GetTreeMaximumFullLODCount(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetTreeMaximumFullLODCount(IntPtr terrainInstance, int value);

        public float detailObjectDistance
        {
            get { m_DetailObjectDistance = Internal_GetDetailObjectDistance(terrainInstance); return m_DetailObjectDistance; }
            set { m_DetailObjectDistance = value; Internal_SetDetailObjectDistance(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float Internal_GetDetailObjectDistance(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetDetailObjectDistance(IntPtr terrainInstance, float value);

        public float detailObjectDensity
        {
            get { m_DetailObjectDensity = Internal_GetDetailObjectDensity(terrainInstance); return m_DetailObjectDensity; }
            set { m_DetailObjectDensity = value; Internal_SetDetailObjectDensity(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float Internal_GetDetailObjectDensity(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetDetailObjectDensity(IntPtr terrainInstance, float value);

        public float heightmapPixelError
        {
            get { m_HeightmapPixelError = Internal_GetHeightmapPixelError(terrainInstance); return m_HeightmapPixelError; }
            set { m_HeightmapPixelError = value; Internal_SetHeightmapPixelError(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float Internal_GetHeightmapPixelError(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetHeightmapPixelError(IntPtr terrainInstance, float value);

        public int heightmapMaximumLOD
        {
            get { m_HeightmapMaximumLOD = Internal_GetHeightmapMaximumLOD(terrainInstance); return m_HeightmapMaximumLOD; }
            set { m_HeightmapMaximumLOD = value; Internal_SetHeightmapMaximumLOD(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int Internal_GetHeightmapMaximumLOD(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetHeightmapMaximumLOD(IntPtr terrainInstance, int value);

        public float basemapDistance
        {
            get { m_BasemapDistance = Internal_GetBasemapDistance(terrainInstance); return m_BasemapDistance; }
            set { m_BasemapDistance = value; Internal_SetBasemapDistance(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern float Internal_GetBasemapDistance(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetBasemapDistance(IntPtr terrainInstance, float value);

        public float splatmapDistance
        {
            get { return basemapDistance; }
            set { basemapDistance = value; }
        }

        public int lightmapIndex
        {
            get { m_LightmapIndex = Internal_GetLightmapIndex(terrainInstance); return m_LightmapIndex; }
            set { m_LightmapIndex = value; Internal_SetLightmapIndex(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int Internal_GetLightmapIndex(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetLightmapIndex(IntPtr terrainInstance, int value);

        private void SetLightmapIndex(int index)
        {
            lightmapIndex = index;
        }

        private void ShiftLightmapIndex(int offset)
        {
            lightmapIndex = lightmapIndex + offset;
        }

        public int lightmapSize
        {
            get { m_LightmapSize = Internal_GetLightmapSize(terrainInstance); return m_LightmapSize; }
            set { m_LightmapSize = value; Internal_SetLightmapSize(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern int Internal_GetLightmapSize(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetLightmapSize(IntPtr terrainInstance, int value);

        public bool castShadows
        {
            get { m_CastShadows = Internal_GetCastShadows(terrainInstance); return m_CastShadows; }
            set { m_CastShadows = value; Internal_SetCastShadows(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Internal_GetCastShadows(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetCastShadows(IntPtr terrainInstance, bool value);

        public Material materialTemplate
        {
            get { m_MaterialTemplate = Internal_GetMaterialTemplate(terrainInstance); return m_MaterialTemplate; }
            set { m_MaterialTemplate = value; Internal_SetMaterialTemplate(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Material Internal_GetMaterialTemplate(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetMaterialTemplate(IntPtr terrainInstance, Material value);

        public bool drawTreesAndFoliage
        {
            get { m_DrawTreesAndFoliage = Internal_GetDrawTreesAndFoliage(terrainInstance); return m_DrawTreesAndFoliage; }
            set { m_DrawTreesAndFoliage = value; Internal_SetDrawTreesAndFoliage(terrainInstance, value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool Internal_GetDrawTreesAndFoliage(IntPtr terrainInstance);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetDrawTreesAndFoliage(IntPtr terrainInstance, bool value);

        // The height above the terrain's own position.
        public float SampleHeight(Vector3 worldPosition)
        {
            return Internal_SampleHeight(terrainInstance, worldPosition);
        }
        private float Internal_SampleHeight(IntPtr terrainInstance, Vector3 worldPosition)
        {
            return INTERNAL_CALL_Internal_SampleHeight(this, terrainInstance, ref worldPosition);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float INTERNAL_CALL_Internal_SampleHeight(Terrain self, IntPtr terrainInstance, ref Vector3 worldPosition);

        public void ApplyDelayedHeightmapModification()
        {
            Internal_ApplyDelayedHeightmapModification(terrainInstance);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_ApplyDelayedHeightmapModification(IntPtr terrainInstance);

        public void AddTreeInstance(TreeInstance instance)
        {
            Internal_AddTreeInstance(terrainInstance, instance);
        }
        private void Internal_AddTreeInstance(IntPtr terrainInstance, TreeInstance instance)
        {
            INTERNAL_CALL_Internal_AddTreeInstance(this, terrainInstance, ref instance);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_AddTreeInstance(Terrain self, IntPtr terrainInstance, ref TreeInstance instance);

        public void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom)
        {
            IntPtr own = terrainInstance;
            IntPtr l = left != null ? left.terrainInstance : IntPtr.Zero;
            IntPtr t = top != null ? top.terrainInstance : IntPtr.Zero;
            IntPtr r = right != null ? right.terrainInstance : IntPtr.Zero;
            IntPtr b = bottom != null ? bottom.terrainInstance : IntPtr.Zero;
            Internal_SetNeighbors(own, l, t, r, b);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_SetNeighbors(IntPtr terrainInstance, IntPtr left, IntPtr top, IntPtr right, IntPtr bottom);

        public Vector3 GetPosition()
        {
            return Internal_GetPosition(terrainInstance);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Vector3 Internal_GetPosition(IntPtr terrainInstance);

        public void Flush()
        {
            Internal_Flush(terrainInstance);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_Flush(IntPtr terrainInstance);

        internal void RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            Internal_RemoveTrees(terrainInstance, position, radius, prototypeIndex);
        }
        private void Internal_RemoveTrees(IntPtr terrainInstance, Vector2 position, float radius, int prototypeIndex)
        {
            INTERNAL_CALL_Internal_RemoveTrees(this, terrainInstance, ref position, radius, prototypeIndex);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_RemoveTrees(Terrain self, IntPtr terrainInstance, ref Vector2 position, float radius, int prototypeIndex);

        private void OnTerrainChanged(TerrainChangedFlags flags)
        {
            Internal_OnTerrainChanged(terrainInstance, flags);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_OnTerrainChanged(IntPtr terrainInstance, TerrainChangedFlags flags);

        private void OnEnable()
        {
            Internal_OnEnable(terrainInstance);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_OnEnable(IntPtr terrainInstance);

        private void OnDisable()
        {
            Internal_OnDisable(terrainInstance);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Internal_OnDisable(IntPtr terrainInstance);

        public static extern Terrain activeTerrain { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Terrain[] activeTerrains { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static GameObject CreateTerrainGameObject(TerrainData assignTerrain)
        {
            GameObject go = new GameObject("Terrain", typeof(Terrain), typeof(TerrainCollider));
            go.isStatic = true;
            Terrain terrain = go.GetComponent(typeof(Terrain)) as Terrain;
            TerrainCollider collider = go.GetComponent(typeof(TerrainCollider)) as TerrainCollider;
            collider.terrainData = assignTerrain;
            terrain.terrainData = assignTerrain;
            terrain.OnEnable();
            return go;
        }

        private static void ReconnectTerrainData()
        {
            List<Terrain> terrains = new List<Terrain>(activeTerrains);
            foreach (Terrain t in terrains)
            {
                if (t.terrainData == null)
                {
                    t.OnDisable();
                    continue;
                }
                if (!t.terrainData.HasUser(t.gameObject))
                {
                    t.OnDisable();
                    t.OnEnable();
                }
            }
        }
    }

    // The component of a tree prefab's instances that feeds the wind into its
    // renderer.
    public sealed class Tree : Component
    {
        public extern ScriptableObject data
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    // The collider of a terrain's heights (and, while playing, its trees).
    public sealed class TerrainCollider : Collider
    {
        public extern TerrainData terrainData
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }
}
