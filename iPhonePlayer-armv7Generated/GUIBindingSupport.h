#pragma once

#include "Runtime/Mono/ScriptingTypes.h"

struct GUIContent;
class GUIStyle;

// What the GUI bindings share: managed content into a native content record,
// and engine objects held by instance id back into managed objects.

// Fills the record from a managed GUIContent. The texts are copied, so the
// record stays valid whatever the collector does with the managed strings; a
// null content warns and gives an empty record.
GUIContent& ConvertManagedGUIContent(ScriptingObjectPtr content, GUIContent& record);
// The same into the shared content record of the native GUI.
GUIContent& ManagedToTempGUIContent(ScriptingObjectPtr content);

// The native style a managed GUIStyle owns; null for a null style or one
// whose record is not live.
GUIStyle* FindManagedGUIStyle(ScriptingObjectPtr style);

// How the script-field walk reaches the records of style and offset fields.
struct ScriptValueRecordKind;
extern const ScriptValueRecordKind kGUIStyleRecordKind;
extern const ScriptValueRecordKind kRectOffsetRecordKind;
