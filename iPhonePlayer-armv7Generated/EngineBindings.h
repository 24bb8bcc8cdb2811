#pragma once

#include <cstddef>

// One internal call of a registration table: its full name and its native
// function, registered directly (the function raises nothing).
struct InternalCallEntry
{
    const char* name;
    const void* function;
};
void RegisterInternalCallEntries(const InternalCallEntry* entries, size_t count);
template <size_t N> inline void RegisterInternalCallEntries(const InternalCallEntry (&entries)[N])
{
    RegisterInternalCallEntries(entries, N);
}

// Registration of the engine API's internal calls, by area.

// Every area below, in one call: the player's registration list and the
// scripting test host register the same groups through it.
// Whether scripts may read the screen back into a texture: true at start,
// withdrawn for the rest of the run once a script uses a downloaded texture
// whose host did not authorise it.
bool GetScreenReadPermission();
void SetScreenReadPermission(bool allowed);

void RegisterEngineApiInternalCalls();

// The native halves of the managed terrain classes (TerrainData, Terrain)
// and of the terrain collider's data.
void RegisterTerrainInternalCalls();

// The native halves of the managed networking classes (Network, NetworkView,
// NetworkViewID, NetworkPlayer, BitStream, MasterServer, Ping,
// NetworkMessageInfo) and the script side of the network views.
void RegisterNetworkInternalCalls();

// The native halves of the managed 2D physics classes (Physics2D, the 2D
// bodies, colliders, joints and materials).
void RegisterPhysics2DInternalCalls();


// The native halves of the managed math value types (Vector3, Quaternion,
// Matrix4x4, Bounds) and of Mathf. They touch no engine state, so they are
// registered directly, without the exception-raising outer entry.
void RegisterMathInternalCalls();

// The native halves of the managed Time class, over the player's time manager.
void RegisterTimeInternalCalls();

// The native halves of the managed Debug class and of the managed console's
// log writer.
void RegisterDebugInternalCalls();

// The native halves of the managed LayerMask (layer numbers and names).
void RegisterLayerMaskInternalCalls();

// The native halves of the managed Transform, and the transform getters of
// the managed GameObject and Component.
void RegisterTransformInternalCalls();

// The native halves of the managed Random class, over the process's one
// script random generator.
void RegisterRandomInternalCalls();

// The native halves of the managed Object, GameObject, Component, Behaviour
// and MonoBehaviour beyond the scripting bridge's own calls.
void RegisterCoreObjectInternalCalls();

// The native halves of the managed PlayerPrefs, over the shell's player
// preferences.
void RegisterPlayerPrefsInternalCalls();

// The native halves of the managed Application: run state, levels, folders,
// version, frame rate and the script log callback.
void RegisterApplicationInternalCalls();

// The native halves of the managed Shader: lookup by name, support, render
// queue and levels of detail.
void RegisterShaderInternalCalls();

// The native halves of the managed CrashReport (the crash-report folder), of
// the managed WWW (the engine's downloads).
void RegisterCrashReportInternalCalls();
void RegisterWWWInternalCalls();

// The native halves of the managed LocalNotification, RemoteNotification and
// NotificationServices (the shell's notification store and schedule).
void RegisterNotificationInternalCalls();

// The native halves of the managed Resources and ScriptableObject.SetDirty;
// of SystemInfo over the capability record and the device; of Profiler and
// the Reproduction hook; of TextAsset.
void RegisterResourcesInternalCalls();
void RegisterSystemInfoInternalCalls();
void RegisterProfilerInternalCalls();
void RegisterTextAssetInternalCalls();
// The native halves of the managed AssetBundle and its two requests; of
// Caching (the disk cache of downloaded bundles).
void RegisterAssetBundleInternalCalls();
void RegisterCachingInternalCalls();
// The native halves of the managed Mesh, MeshFilter, CombineInstance and
// StaticBatchingUtility; of the managed Renderer family; of the renderer
// components beside it (SkinnedMeshRenderer, Skybox, TextMesh, TrailRenderer,
// LineRenderer, SpriteRenderer).
void RegisterMeshInternalCalls();
void RegisterRendererInternalCalls();
void RegisterRendererComponentInternalCalls();
void RegisterLegacyParticleInternalCalls();
// The native halves of the managed LensFlare, Projector, OcclusionArea and
// OcclusionPortal.
void RegisterProjectionEffectInternalCalls();

// The native halves of the managed Material; of GL (immediate drawing and
// the matrix stacks), MaterialPropertyBlock, Graphics (render and random-write
// targets) and GeometryUtility; of Gradient
// and LightmapSettings.
void RegisterMaterialInternalCalls();
void RegisterGLInternalCalls();
void RegisterMaterialPropertyBlockInternalCalls();
void RegisterGraphicsInternalCalls();
void RegisterGeometryUtilityInternalCalls();
void RegisterGradientInternalCalls();
// The native halves of the managed AnimationCurve; also installs the field
// walk's lookup of a curve field's native curve.
void RegisterAnimationCurveInternalCalls();
// The native halves of the managed LightProbes and LightmapSettings.lightProbes.
void RegisterLightProbesInternalCalls();
void RegisterLightmapSettingsInternalCalls();

// The native halves of the managed Input, Touch, Gyroscope, LocationService
// and Compass (the input manager and the shell's touches and sensors).
void RegisterInputInternalCalls();
// The native halves of the managed Handheld, TouchScreenKeyboard and iPhone
// and of the older device classes (movies, keyboard, device queries, the
// older touch and sensor entry points).
void RegisterHandheldInternalCalls();
// The native halves of the managed ADBannerView and ADInterstitialAd (the
// shell's ad records); of the game-centre platform and its leaderboard
// requests (the shell's game-centre service).
void RegisterAdInternalCalls();
void RegisterGameCenterInternalCalls();
// The native half of the managed Cursor (the engine core's cursor manager).
void RegisterCursorInternalCalls();
// The native halves of the managed Camera; of Light and LightProbeGroup; of
// Texture, Texture2D, Cubemap and RenderTexture; of Screen, QualitySettings
// and RenderSettings.
void RegisterCameraInternalCalls();
void RegisterLightInternalCalls();
// The native halves of the managed ParticleSystem and ParticleSystemRenderer.
void RegisterParticleSystemInternalCalls();

// The native halves of the managed LODGroup and WindZone.
void RegisterLODGroupInternalCalls();
// The native halves of the managed ProceduralMaterial and ProceduralTexture.
void RegisterProceduralMaterialInternalCalls();
void RegisterWindZoneInternalCalls();
void RegisterTextureInternalCalls();
// The native halves of the managed WebCamTexture and WebCamDevice.
void RegisterWebCamInternalCalls();
// The native halves of the managed AudioSource, AudioListener and AudioClip.
void RegisterAudioInternalCalls();
void RegisterScreenInternalCalls();
// The native halves of the managed ComputeShader and ComputeBuffer.
void RegisterComputeInternalCalls();
// The window calls of the managed automatic-layout utility.
void RegisterGUILayoutUtilityInternalCalls();
// The native half of the managed Gizmos (accepted, nothing drawn).
void RegisterGizmosInternalCalls();
// The native halves of the managed Sprite.
void RegisterSpriteInternalCalls();

// The native halves of the managed Font (glyph table, requests, names,
// material); its registration also installs the font's rebuild hook that
// runs the managed font's rebuild callback.
void RegisterFontInternalCalls();
// The native halves of the managed GUIElement, GUITexture, GUIText and
// GUILayer.
void RegisterGUIElementInternalCalls();
// The scripts' 3D and 2D ray queries and the colliders' attached bodies.
void RegisterPhysicsQueryInternalCalls();
// The scripts' character controller.
void RegisterPhysicsControllerInternalCalls();
// The scripts' hinge, fixed and spring joints and their value records.
void RegisterPhysicsJointInternalCalls();
// The scripts' wheel collider and its hit and friction records.
void RegisterPhysicsWheelInternalCalls();
// The cloth components' scripting classes.
void RegisterPhysicsClothInternalCalls();

// The native halves of the managed GUI style family (GUIStyleState,
// RectOffset, GUIStyle), of GUISettings and of Event (which also fills the
// GUI pass's master-event hook).
void RegisterGUIStyleInternalCalls();
void RegisterGUISettingsInternalCalls();
void RegisterEventInternalCalls();
// The native halves of the managed GUI (which also fills the window hooks),
// GUIUtility and GUIClip.
void RegisterGUIInternalCalls();
void RegisterGUIUtilityInternalCalls();
// The native halves of the managed AnimationEvent, AnimationClip, Animation
// and AnimationState, and GameObject.SampleAnimation.
void RegisterAnimationInternalCalls();
// The native halves of the managed Animator and AnimationInfo.
void RegisterAnimatorInternalCalls();
// The native halves of the managed HumanTrait, Avatar and AvatarBuilder.
void RegisterAvatarInternalCalls();
// The native halves of the managed NavMeshAgent, NavMesh, OffMeshLink,
// OffMeshLinkData, NavMeshPath and NavMeshObstacle.
void RegisterNavigationInternalCalls();
// How many native path records managed paths own now.
size_t NavigationLivePathRecordCount();
