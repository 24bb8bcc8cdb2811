/*
 * Lays out class and method pointers as a struct that can also be walked as a flat array of 127
 * slots. A parallel table holds one row per slot, and the row's fill kind says how that slot gets
 * its pointer and whether a failed lookup is logged. Field and row are tied together by position
 * alone, so the field order, the count and the table must change together. The size assertion
 * guards the flat view but cannot see whether a row belongs to its field.
 */
#pragma once

#include "Runtime/Mono/ScriptingMethodHandle.h"
#include "Runtime/Mono/ScriptingTypes.h"

// Managed classes and methods that native code uses again and again, found
// by name once per assembly load. Entries are read by name or by index; a
// missing class or method leaves its entry null and users test for it.
struct CommonScriptingClasses
{
    // The number beside each field is its slot in Entries() and its row in the table. Inserting a
    // field here would shift every later slot by one, so new fields belong at the end.
    ScriptingClassPtr monoBehaviour;                                  // 0
    ScriptingClassPtr component;                                      // 1
    ScriptingClassPtr scriptableObject;                               // 2
    ScriptingClassPtr vector2;                                        // 3
    ScriptingClassPtr vector3;                                        // 4
    ScriptingClassPtr vector4;                                        // 5
    ScriptingClassPtr rect;                                           // 6
    ScriptingClassPtr rectOffset;                                     // 7
    ScriptingClassPtr quaternion;                                     // 8
    ScriptingClassPtr matrix4x4;                                      // 9
    ScriptingClassPtr bounds;                                         // 10
    ScriptingClassPtr resolution;                                     // 11
    ScriptingClassPtr particle;                                       // 12
    ScriptingClassPtr color;                                          // 13
    ScriptingClassPtr color32;                                        // 14
    ScriptingClassPtr raycastHit;                                     // 15
    ScriptingClassPtr raycastHit2D;                                   // 16
    ScriptingClassPtr animationState;                                 // 17
    ScriptingClassPtr collider;                                       // 18
    ScriptingClassPtr camera;                                         // 19
    ScriptingClassPtr renderTexture;                                  // 20
    ScriptingClassPtr layerMask;                                      // 21
    ScriptingClassPtr serializeField;                                 // 22
    ScriptingClassPtr enumClass;                                      // 23
    ScriptingClassPtr iEnumerator;                                    // 24
    ScriptingClassPtr systemObject;                                   // 25
    ScriptingClassPtr intPtr;                                         // 26
    ScriptingClassPtr uInt16;                                         // 27
    ScriptingClassPtr uInt32;                                         // 28
    ScriptingClassPtr int16;                                          // 29
    ScriptingClassPtr multicastDelegate;                              // 30
    ScriptingClassPtr byteClass;                                      // 31
    ScriptingClassPtr int32;                                          // 32
    ScriptingClassPtr systemString;                                   // 33
    // kFillFloatArray derives its class from slot 34, so this field must keep its number and be
    // filled before any slot of that kind; filling in rising order does that for slot 110.
    ScriptingClassPtr floatSingle;                                    // 34
    ScriptingClassPtr floatDouble;                                    // 35
    ScriptingClassPtr waitForSeconds;                                 // 36
    ScriptingClassPtr waitForFixedUpdate;                             // 37
    ScriptingClassPtr waitForEndOfFrame;                              // 38
    ScriptingClassPtr characterInfo;                                  // 39
    // The first method among the classes. Code that reads by index gets a plain void* for both
    // kinds, so it must know from the slot or its fill kind which type to cast to.
    ScriptingMethodHandle* invokeFontTextureRebuildCallback;          // 40
    ScriptingClassPtr assetBundleCreateRequest;                       // 41
    ScriptingClassPtr www;                                            // 42
    // Holds the place of slot 43 so that mesh stays at 44. Removing it would move mesh and
    // everything after it down by one, out of step with the table.
    void* unused43;                                                   // 43
    ScriptingClassPtr mesh;                                           // 44
    ScriptingClassPtr coroutine;                                      // 45
    ScriptingClassPtr collision;                                      // 46
    ScriptingClassPtr contactPoint;                                   // 47
    ScriptingClassPtr controllerColliderHit;                          // 48
    ScriptingClassPtr collision2D;                                    // 49
    ScriptingClassPtr contactPoint2D;                                 // 50
    ScriptingClassPtr event;                                          // 51
    ScriptingClassPtr engineObject;                                   // 52
    ScriptingClassPtr hideInInspector;                                // 53
    ScriptingClassPtr serializePrivateVariables;                      // 54
    ScriptingClassPtr rpc;                                            // 55
    ScriptingClassPtr hostData;                                       // 56
    ScriptingClassPtr bitStream;                                      // 57
    ScriptingClassPtr networkPlayer;                                  // 58
    ScriptingClassPtr networkViewID;                                  // 59
    ScriptingClassPtr networkMessageInfo;                             // 60
    ScriptingClassPtr guiStyle;                                       // 61
    ScriptingClassPtr animationCurve;                                 // 62
    ScriptingClassPtr keyframe;                                       // 63
    ScriptingClassPtr boneWeight;                                     // 64
    // Slots 65 to 78 are all methods; classes resume with terrain at 79.
    ScriptingMethodHandle* setupCoroutineInvokeMember;                // 65
    ScriptingMethodHandle* setupCoroutineInvokeStatic;                // 66
    ScriptingMethodHandle* checkIsEditorScript;                       // 67
    ScriptingMethodHandle* extractStackTrace;                         // 68
    ScriptingMethodHandle* extractStringFromExceptionInternal;        // 69
    ScriptingMethodHandle* postprocessStacktrace;                     // 70
    ScriptingMethodHandle* iEnumeratorMoveNext;                       // 71
    ScriptingMethodHandle* callLogCallback;                           // 72
    // In .NET the current element is defined only after MoveNext has returned true, so a user of
    // this method calls the one in slot 71 first. The two slots are not adjacent: 72 holds an
    // unrelated method.
    ScriptingMethodHandle* iEnumeratorGetCurrent;                     // 73
    ScriptingMethodHandle* iDisposableDispose;                        // 74
    ScriptingMethodHandle* getRequiredComponents;                     // 75
    ScriptingMethodHandle* beginGUI;                                  // 76
    ScriptingMethodHandle* endGUI;                                    // 77
    ScriptingMethodHandle* callGUIWindowDelegate;                     // 78
    ScriptingClassPtr terrain;                                        // 79
    ScriptingClassPtr detailPrototype;                                // 80
    ScriptingClassPtr treePrototype;                                  // 81
    ScriptingClassPtr treeInstance;                                   // 82
    ScriptingClassPtr splatPrototype;                                 // 83
    ScriptingClassPtr animationEvent;                                 // 84
    ScriptingClassPtr assetBundleRequest;                             // 85
    ScriptingClassPtr asyncOperation;                                 // 86
    ScriptingClassPtr cacheIndex;                                     // 87
    ScriptingClassPtr cachedFile;                                     // 88
    // A slot separate from event at 51; filling or clearing one leaves the other as it was.
    ScriptingClassPtr event2;                                         // 89
    ScriptingClassPtr imageEffectOpaque;                              // 90
    // Three placeholders, 91 to 93, keep the next class at 94.
    void* unused91;                                                   // 91
    void* unused92;                                                   // 92
    void* unused93;                                                   // 93
    ScriptingClassPtr imageEffectTransformsToLDR;                     // 94
    ScriptingMethodHandle* makeMasterEventCurrent;                    // 95
    ScriptingMethodHandle* doSendMouseEvents;                         // 96
    ScriptingMethodHandle* setProjectFolder;                          // 97
    ScriptingClassPtr gradient;                                       // 98
    ScriptingClassPtr gradientColorKey;                               // 99
    ScriptingClassPtr gradientAlphaKey;                               // 100
    // Five placeholders, 101 to 105, keep the next class at 106. One may be given a real type
    // without moving its neighbours, as long as that type is one pointer wide and its table row
    // changes too.
    void* unused101;                                                  // 101
    void* unused102;                                                  // 102
    void* unused103;                                                  // 103
    void* unused104;                                                  // 104
    void* unused105;                                                  // 105
    ScriptingClassPtr proceduralPropertyDescription;                  // 106
    ScriptingClassPtr animatorStateInfo;                              // 107
    ScriptingClassPtr animatorTransitionInfo;                         // 108
    ScriptingClassPtr animationInfo;                                  // 109
    // An array class is a different class from its element class, hence a slot apart from
    // floatSingle at 34.
    ScriptingClassPtr floatSingleArray;                               // 110
    ScriptingClassPtr skeletonBone;                                   // 111
    ScriptingClassPtr humanBone;                                      // 112
    ScriptingClassPtr gameCenterPlatform;                             // 113
    ScriptingClassPtr gcScoreData;                                    // 114
    ScriptingClassPtr gcAchievementData;                              // 115
    ScriptingClassPtr gcAchievementDescriptionData;                   // 116
    ScriptingClassPtr gcUserProfileData;                              // 117
    ScriptingClassPtr webCamDevice;                                   // 118
    ScriptingClassPtr display;                                        // 119
    // Methods and classes alternate from here on: methods at 120 and 121, classes at 122 and 123,
    // methods at 124 to 126.
    ScriptingMethodHandle* displayRecreateDisplayList;                // 120
    ScriptingMethodHandle* displayFireDisplaysUpdated;                // 121
    ScriptingClassPtr adBannerView;                                   // 122
    ScriptingClassPtr adInterstitialAd;                               // 123
    ScriptingMethodHandle* adBannerViewFireBannerWasClicked;          // 124
    ScriptingMethodHandle* adBannerViewFireBannerWasLoaded;           // 125
    // The last slot is 126, one less than the count. A field added after it needs the count raised
    // and a row appended to the table.
    ScriptingMethodHandle* adInterstitialAdFireInterstitialWasLoaded; // 126

    // Gives a view of the struct itself, not a copy: writing Entries()[44] sets mesh. It depends
    // on every field being one pointer wide with no padding and on nothing preceding the first
    // field; a virtual method, for example, would typically put a hidden pointer at slot 0. Valid
    // indexes run from 0 to 126, and nothing here checks them.
    void** Entries() { return reinterpret_cast<void**>(this); }
    void Clear();
};

enum
{
    // Serves as the loop bound for Entries(), as the table's length and in the size check, so
    // those three cannot drift apart.
    kCommonScriptingClassCount = 127
};
// Stops the build when a field is added or removed without changing the count, or when a field is
// not pointer sized; with 8-byte pointers the struct must be 1016 bytes. Swapping two fields keeps
// the size and passes, so compare the order with the table by hand.
static_assert(sizeof(CommonScriptingClasses) == kCommonScriptingClassCount * sizeof(void*),
              "the common classes are one pointer per entry");

// How an entry is filled.
enum CommonScriptingClassFill
{
    // Being 0, this is also what a row omitted from the end of the table's initialiser gets,
    // together with null names.
    kFillNone,              // never filled in the player
    // Choose between the logging and the quiet kinds by whether absence is an error: a quiet kind
    // suits a class that may legitimately not exist, since its null entry is then the only sign.
    kFillEngine,            // class of the engine namespace; logs when missing
    kFillClass,             // class of the given namespace; quiet
    // The lookup reports a miss by itself, so a filler that logged here as well would report the
    // same class twice.
    kFillEngineClassLogged, // MonoManager::GetEngineClass, which logs itself
    kFillAllAssemblies,     // searched in every loaded assembly; quiet
    // A method lookup needs the owning class as well as the method name, so rows of this kind and
    // the next depend on both className and methodName.
    kFillMethodLogged,      // method; logs when missing
    kFillMethod,            // method; quiet
    kFillEnumClass,         // the runtime's class of enumerations
    // Depends on another slot instead of a name, which makes the order of filling matter for this
    // kind.
    kFillFloatArray         // the one-dimensional array of entry 34
};

// A row carries neither its index nor its field's name; row 44 describes mesh only because it is
// the forty-fifth row.
struct CommonScriptingClassEntry
{
    CommonScriptingClassFill fill;
    // The three names are borrowed pointers that the row neither copies nor frees, so they must
    // live as long as the table; string literals do.
    const char* ns;
    const char* className;
    const char* methodName;
};

// A const object at namespace scope is local to its source file by default, so the defining file
// must see this extern declaration for others to link to the table. The fixed bound rejects more
// than 127 rows at compile time but accepts fewer.
extern const CommonScriptingClassEntry kCommonScriptingClassTable[kCommonScriptingClassCount];
