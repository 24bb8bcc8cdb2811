#pragma once

#include "Runtime/Mono/ScriptingExceptions.h"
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

// The native offset a managed RectOffset owns or points into; null for a
// null offset or one whose record is not live.
struct RectOffset;
RectOffset* FindManagedRectOffset(ScriptingObjectPtr offset);
// A new managed RectOffset owning a new record that holds a copy of `value`;
// null when the runtime cannot make one.
ScriptingObjectPtr NewManagedRectOffset(const RectOffset& value);

// How the script-field walk reaches the records of style and offset fields.
struct ScriptValueRecordKind;
extern const ScriptValueRecordKind kGUIStyleRecordKind;
extern const ScriptValueRecordKind kRectOffsetRecordKind;

// A managed boolean argument: true when its low half-word is non-zero.
inline int MonoBool(int value)
{
    return (value & 0xffff) != 0;
}

// The static style calls receive the style's address from its own managed
// object; a null address (a style whose record was never made) is refused.
inline GUIStyle& StyleAt(void* style)
{
    if (!style)
        RaiseNullReferenceException("%s", "");
    return *static_cast<GUIStyle*>(style);
}
