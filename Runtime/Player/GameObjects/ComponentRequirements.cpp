#include "Runtime/Player/GameObjects/ComponentRequirements.h"

#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/TransformHierarchyAccess.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtilities.h"

namespace
{
const int kScriptComponentClassID = 114;

struct RequirementTables
{
    std::map<int, std::set<int>> required;
    std::map<int, std::set<int>> conflicts;
    std::set<int> multipleAllowed;
};
RequirementTables* s_Tables = nullptr;
ComponentScriptServices s_ScriptServices = {};

int ClassOf(const char* name)
{
    return ClassIDFromCString(name);
}

void AddRequirement(const char* className, const char* requiredName)
{
    const int a = ClassOf(className), b = ClassOf(requiredName);
    if (a == -1 || b == -1)
        return;
    std::vector<int> derived;
    FindDerivedClassIDs(a, derived, false);
    for (int id : derived)
        s_Tables->required[id].insert(b);
}

void AddConflict(const char* className, const char* otherName)
{
    const int a = ClassOf(className), b = ClassOf(otherName);
    if (a == -1 || b == -1)
        return;
    std::vector<int> derived;
    FindDerivedClassIDs(a, derived, false);
    for (int id : derived)
        s_Tables->conflicts[id].insert(b);
}

void AllowMultiple(const char* className)
{
    const int id = ClassOf(className);
    if (id != -1)
        s_Tables->multipleAllowed.insert(id);
}

void BuildTables()
{
    if (s_Tables)
        return;
    s_Tables = new RequirementTables();
    for (const char* c :
         {"Renderer", "MeshFilter", "ParticleAnimator", "EllipsoidParticleEmitter", "WorldParticleCollider",
          "ParticleSystem", "ParticleSystemRenderer", "Camera", "Light", "SpriteRenderer"})
        AddRequirement(c, "Transform");
    AddConflict("MeshFilter", "SpriteRenderer");
    AddConflict("MeshRenderer", "SpriteRenderer");
    AddConflict("SpriteRenderer", "MeshFilter");
    AddConflict("SpriteRenderer", "MeshRenderer");
    AddRequirement("Rigidbody", "Transform");
    for (const char* c : {"Rigidbody", "Collider", "Joint", "ConstantForce"})
        for (const char* o : {"Rigidbody2D", "Collider2D", "Joint2D"})
            AddConflict(c, o);
    for (const char* c : {"Rigidbody2D", "Collider2D", "Joint2D"})
        AddRequirement(c, "Transform");
    for (const char* c : {"SpringJoint2D", "DistanceJoint2D", "HingeJoint2D"})
        AllowMultiple(c);
    AddRequirement("Joint2D", "Rigidbody2D");
    for (const char* c : {"Rigidbody2D", "Collider2D", "Joint2D"})
        for (const char* o : {"Rigidbody", "Collider", "Joint", "ConstantForce"})
            AddConflict(c, o);
    for (const char* c : {"GUIElement", "AudioSource", "AudioListener", "AudioReverbZone"})
        AddRequirement(c, "Transform");
    for (const char* c : {"AudioLowPassFilter", "AudioEchoFilter", "AudioDistortionFilter", "AudioReverbFilter",
                          "AudioHighPassFilter", "AudioChorusFilter"})
        AddRequirement(c, "AudioBehaviour");
    AddRequirement("TextMesh", "Transform");
    AddRequirement("TextMesh", "MeshRenderer");
    AddRequirement("Collider", "Transform");
    AddRequirement("Joint", "Rigidbody");
    AddRequirement("ConstantForce", "Rigidbody");
    AddRequirement("FlareLayer", "Camera");
    AddRequirement("GUILayer", "Camera");
    AddRequirement("Halo", "Transform");
    AddRequirement("Cloth", "Transform");
    AddRequirement("ClothRenderer", "InteractiveCloth");
    AddRequirement("SkinnedCloth", "SkinnedMeshRenderer");
    for (const char* c :
         {"HingeJoint", "FixedJoint", "CharacterJoint", "ConfigurableJoint", "SpringJoint", "AudioSource",
          "OffMeshLink", "Skybox", "MonoBehaviour", "NetworkView", "BoxCollider", "SphereCollider", "CapsuleCollider",
          "MeshCollider", "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D", "PolygonCollider2D"})
        AllowMultiple(c);
}

const std::set<int>& Lookup(const std::map<int, std::set<int>>& table, int classID)
{
    static const std::set<int> none;
    auto it = table.find(classID);
    return it == table.end() ? none : it->second;
}

std::string Name(int classID)
{
    return ClassIDToName(classID).c_str();
}

void SetError(EngineString* error, const std::string& text)
{
    if (error)
        *error = text.c_str();
}

bool HasComponentDerivedFrom(const Korva::GameObject& go, int classID)
{
    return go.FindComponentDerivedFrom(classID) != nullptr;
}

std::string ConcreteAlternatives(int abstractClassID)
{
    std::vector<int> derived;
    FindDerivedClassIDs(abstractClassID, derived, true);
    std::string list;
    for (int id : derived)
    {
        if (!list.empty())
            list += " or ";
        list += "'" + Name(id) + "'";
    }
    return list;
}

std::string RequiredFirstMessage(int requiredClassID, const Korva::GameObject& go)
{
    return FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                        ConcreteAlternatives(requiredClassID).c_str(), go.GetName())
        .c_str();
}

bool IsAbstractClass(int classID)
{
    const ClassRecord* record = FindClassRecord(classID);
    return !record || record->isAbstract;
}

const char* ScriptName(Object* script)
{
    return s_ScriptServices.getScriptName ? s_ScriptServices.getScriptName(script) : "";
}

typedef std::set<ManagedClassHandle> ProcessedScripts;

Korva::Component* AddComponentInternal(Korva::GameObject& go, int classID, Object* script, ProcessedScripts& processed,
                                       EngineString* error);

bool ScriptServicesReady()
{
    const ComponentScriptServices& s = s_ScriptServices;
    return s.getComponentScript && s.getScriptClass && s.getClassForClassID && s.isSubclassOrSame &&
           s.getRequiredComponentTypes;
}

ManagedClassHandle ScriptClassOf(Korva::Component& component)
{
    Object* script = s_ScriptServices.getComponentScript(&component);
    return script ? s_ScriptServices.getScriptClass(script) : nullptr;
}

std::vector<ManagedClassHandle> RequiredTypes(ManagedClassHandle klass)
{
    std::vector<ManagedClassHandle> types;
    if (klass && s_ScriptServices.getRequiredComponentTypes)
        s_ScriptServices.getRequiredComponentTypes(klass, types);
    return types;
}

// Whether a component of the game object satisfies the managed type,
// leaving out up to two components.
bool AnyComponentSatisfies(Korva::GameObject& go, ManagedClassHandle type, const Korva::Component* skipA = nullptr,
                           const Korva::Component* skipB = nullptr)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Korva::Component* c = go.GetComponentPtrAtIndex(i);
        if (c && c != skipA && c != skipB && ComponentSatisfiesType(*c, type))
            return true;
    }
    return false;
}

// Adds what a script class requires that the game object lacks. A type that
// cannot be met is logged and left; the script itself is still added.
void AddScriptRequirements(Korva::GameObject& go, ManagedClassHandle klass, ProcessedScripts& processed)
{
    if (!klass || !ScriptServicesReady())
        return;
    processed.insert(klass);
    const int32_t goID = go.GetInstanceID();
    for (ManagedClassHandle type : RequiredTypes(klass))
    {
        // A required script may destroy the game object from its Awake.
        if (!FindObjectLocked(goID))
            return;
        if (!type || processed.count(type) || AnyComponentSatisfies(go, type))
            continue;
        int classID = -1;
        Object* requiredScript = nullptr;
        std::string ns, name;
        if (s_ScriptServices.getClassName)
            s_ScriptServices.getClassName(type, ns, name);
        if (ns == "KorvaEngine")
        {
            const int engineClass = ClassIDFromCString(name.c_str());
            if (engineClass != -1 && IsDerivedFrom(engineClass, Korva::Component::GetClassIDStatic()))
                classID = engineClass;
        }
        if (classID == -1 && s_ScriptServices.findScriptByClass)
        {
            requiredScript = s_ScriptServices.findScriptByClass(type);
            if (requiredScript)
                classID = kScriptComponentClassID;
        }
        if (classID == -1)
            continue;
        if (IsAbstractClass(classID))
        {
            ErrorString(RequiredFirstMessage(classID, go));
            continue;
        }
        EngineString inner;
        if (!AddComponentInternal(go, classID, requiredScript, processed, &inner) && !inner.empty())
            ErrorString(inner.c_str());
    }
}

Korva::Component* AddComponentInternal(Korva::GameObject& go, int classID, Object* script, ProcessedScripts& processed,
                                       EngineString* error)
{
    if (!IsDerivedFrom(classID, Korva::Component::GetClassIDStatic()))
    {
        SetError(error,
                 FormatString("Can't add component because '%s' is not derived from Component.", Name(classID).c_str())
                     .c_str());
        return nullptr;
    }

    const std::set<int>& conflicts = GetConflictingComponentClasses(classID);
    for (int i = 0; i < go.GetComponentCount() && !conflicts.empty(); ++i)
    {
        const int existing = go.GetComponentClassIDAtIndex(i);
        for (int c : conflicts)
        {
            if (IsDerivedFrom(existing, c))
            {
                SetError(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing "
                                             "'%s' derived component!",
                                             Name(classID).c_str(), go.GetName(), Name(existing).c_str())
                                    .c_str());
                return nullptr;
            }
        }
    }

    if (HasComponentDerivedFrom(go, classID) && !AllowsMultipleComponents(classID))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                     "the game object!",
                                     Name(classID).c_str(), go.GetName())
                            .c_str());
        return nullptr;
    }

    if (go.IsPersistent() && (go.GetHideFlags() & 8))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab "
                                     "and can only be modified through an AssetPostprocessor.",
                                     Name(classID).c_str(), go.GetName())
                            .c_str());
        return nullptr;
    }

    const int32_t goID = go.GetInstanceID();
    for (int required : GetRequiredComponentClasses(classID))
    {
        if (HasComponentDerivedFrom(go, required))
            continue;
        if (IsAbstractClass(required))
        {
            ErrorString(RequiredFirstMessage(required, go));
            return nullptr;
        }
        EngineString inner;
        if (!AddComponentInternal(go, required, nullptr, processed, &inner))
        {
            ErrorString(inner.c_str());
            return nullptr;
        }
    }

    if (classID == kScriptComponentClassID)
    {
        if (!script)
        {
            SetError(error, "Can't add script behaviour because the script couldn't be found.");
            return nullptr;
        }
        const int state = s_ScriptServices.getLoadState ? s_ScriptServices.getLoadState(script) : -1;
        const bool editor = s_ScriptServices.isEditorScript && s_ScriptServices.isEditorScript(script);
        const char* message = nullptr;
        if (state != 0)
        {
            if (state == -3)
                message = "Can't add script behaviour %s. The scripts file name does not match the name of the class "
                          "defined in the script!";
            else if (editor)
                message = "Can't add script behaviour %s because it is an editor script. To attach a script it needs "
                          "to be outside the 'Editor' folder.";
            else if (state == -5)
                message = "Can't add script behaviour %s. The script can't be an interface!";
            else if (state == -4)
                message = "Can't add script behaviour %s. The script class can't be abstract!";
            else if (state == -1)
                message = "Script %s has not finished compilation yet. Please wait until compilation of the script "
                          "has finished and try again.";
            else if (state == -6)
                message = "Can't add script behaviour %s. Generic MonoBehaviours are not supported!";
            else
                message = "Can't add script behaviour %s. The script needs to derive from MonoBehaviour!";
        }
        if (message)
        {
            SetError(error, FormatString(message, ScriptName(script)).c_str());
            return nullptr;
        }
        if (s_ScriptServices.getScriptClass)
            AddScriptRequirements(go, s_ScriptServices.getScriptClass(script), processed);
        // The game object is gone when a required script destroyed it.
        if (!FindObjectLocked(goID))
            return nullptr;
    }

    if (IsAbstractClass(classID))
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type "
                                     "that is derived from '%s' instead.",
                                     Name(classID).c_str(), Name(classID).c_str())
                            .c_str());
        return nullptr;
    }

    Korva::Component* component =
        CastToClass<Korva::Component>(CreateObjectFromClassID(classID, 0, kMemBaseObject, kCreateObjectDefault));
    if (!component)
    {
        SetError(error, FormatString("Can't add component because the component '%s' can't be produced.",
                                     Name(classID).c_str())
                            .c_str());
        return nullptr;
    }
    const int32_t id = component->GetInstanceID();
    component->Reset();
    go.AppendComponentEntry(*component);
    go.UpdateSupportedMessages();
    if (classID == kScriptComponentClassID)
    {
        if (s_ScriptServices.setScript)
            s_ScriptServices.setScript(component, script);
        if (!FindObjectLocked(id))
            return nullptr;
    }
    component->Reset();
    component->ResetWithDefaults();
    component->PostLoad(4);
    // A script may destroy its own component from Awake.
    return FindObjectLocked(id) ? component : nullptr;
}
} // namespace

ComponentScriptServices& GetComponentScriptServices()
{
    return s_ScriptServices;
}

const std::set<int>& GetRequiredComponentClasses(int classID)
{
    BuildTables();
    return Lookup(s_Tables->required, classID);
}

const std::set<int>& GetConflictingComponentClasses(int classID)
{
    BuildTables();
    return Lookup(s_Tables->conflicts, classID);
}

bool AllowsMultipleComponents(int classID)
{
    BuildTables();
    return s_Tables->multipleAllowed.count(classID) != 0;
}

void CleanupComponentRequirements()
{
    delete s_Tables;
    s_Tables = nullptr;
}

Korva::Component* AddComponentChecked(Korva::GameObject& gameObject, int classID, Object* script, EngineString* error)
{
    ProcessedScripts processed;
    return AddComponentInternal(gameObject, classID, script, processed, error);
}

Korva::Component* AddComponentByName(Korva::GameObject& gameObject, const char* name, EngineString* error)
{
    std::string className = name ? name : "";
    if (className.compare(0, 12, "KorvaEngine.") == 0)
        className.erase(0, 12);
    const int classID = ClassIDFromCString(className.c_str());
    if (classID != -1 && IsDerivedFrom(classID, Korva::Component::GetClassIDStatic()))
        return AddComponentChecked(gameObject, classID, nullptr, error);
    if (s_ScriptServices.findScriptByClassName)
        if (Object* script = s_ScriptServices.findScriptByClassName(className.c_str()))
            return AddComponentChecked(gameObject, kScriptComponentClassID, script, error);
    if (classID == -1)
        SetError(error,
                 FormatString("Can't add component because class '%s' doesn't exist!", className.c_str()).c_str());
    else
        SetError(
            error,
            FormatString("Can't add component because '%s' is not derived from Component.", className.c_str()).c_str());
    return nullptr;
}

namespace
{
void AddComponentList(Korva::GameObject& gameObject, const char* firstName, va_list args)
{
    for (const char* name = firstName; name; name = va_arg(args, const char*))
    {
        EngineString error;
        if (!AddComponentByName(gameObject, name, &error) && !error.empty())
            ErrorString(error.c_str());
    }
}
} // namespace

void AddComponentsByName(Korva::GameObject& gameObject, const char* firstName, ...)
{
    va_list args;
    va_start(args, firstName);
    AddComponentList(gameObject, firstName, args);
    va_end(args);
}

Korva::GameObject* CreateGameObjectWithHideFlags(const char* name, int activate, int hideFlags,
                                                 const char* firstComponentName, ...)
{
    Korva::GameObject* go = CastToClass<Korva::GameObject>(
        CreateObjectFromClassID(Korva::GameObject::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (!go)
        return nullptr;
    go->SetHideFlags(hideFlags);
    go->Reset();
    go->SetName(name);
    go->PostLoad(4);
    if (activate == 1)
        go->Activate();
    va_list args;
    va_start(args, firstComponentName);
    AddComponentList(*go, firstComponentName, args);
    va_end(args);
    return go;
}

bool ComponentSatisfiesType(Korva::Component& component, ManagedClassHandle klass)
{
    if (!klass || !ScriptServicesReady())
        return false;
    const ManagedClassHandle own = component.GetClassID() == kScriptComponentClassID
                                       ? ScriptClassOf(component)
                                       : s_ScriptServices.getClassForClassID(component.GetClassID());
    return own && s_ScriptServices.isSubclassOrSame(own, klass);
}

bool CanRemoveComponent(Korva::Component& component, int replacementClassID, EngineString& error)
{
    error.clear();
    Korva::GameObject* go = component.GetGameObjectPtr();
    if (!go || go->IndexOfComponent(&component) < 0)
        return false;
    const int classID = component.GetClassID();
    if (classID == kTransformClassID)
    {
        error = FormatString("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                             "please call 'Destroy' on the game object instead. Destroying the transform component "
                             "is not allowed.",
                             go->GetName());
        return false;
    }

    const bool scripts = ScriptServicesReady();
    const bool isScript = classID == kScriptComponentClassID;
    const ManagedClassHandle ownScriptClass = isScript && scripts ? ScriptClassOf(component) : nullptr;
    const ManagedClassHandle replacementClass =
        replacementClassID != -1 && scripts ? s_ScriptServices.getClassForClassID(replacementClassID) : nullptr;

    std::string dependants;
    auto addDependant = [&](const std::string& name)
    {
        if (!dependants.empty())
            dependants += ", ";
        dependants += name;
    };
    int sameKind = 0;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        const int other = go->GetComponentClassIDAtIndex(i);
        Korva::Component* otherComponent = go->GetComponentPtrAtIndex(i);
        if (isScript ? (other == kScriptComponentClassID && otherComponent &&
                        (otherComponent == &component || (scripts && ScriptClassOf(*otherComponent) == ownScriptClass)))
                     : other == classID)
            sameKind++;
        if (GetRequiredComponentClasses(other).count(classID))
            addDependant(Name(other));

        // The component going is no dependant of itself.
        if (other != kScriptComponentClassID || !otherComponent || otherComponent == &component || !scripts)
            continue;
        const ManagedClassHandle otherClass = ScriptClassOf(*otherComponent);
        for (ManagedClassHandle type : RequiredTypes(otherClass))
        {
            if (!type || !ComponentSatisfiesType(component, type))
                continue;
            if (AnyComponentSatisfies(*go, type, &component, otherComponent))
                continue;
            if (replacementClass && s_ScriptServices.isSubclassOrSame(replacementClass, type))
                continue;
            std::string ns, name;
            if (s_ScriptServices.getClassName)
                s_ScriptServices.getClassName(otherClass, ns, name);
            addDependant(name + " (Script)");
            break;
        }
    }
    if (sameKind < 2 && !dependants.empty())
    {
        std::string ownName = Name(classID);
        if (isScript)
        {
            Object* script =
                s_ScriptServices.getComponentScript ? s_ScriptServices.getComponentScript(&component) : nullptr;
            ownName = std::string(script ? ScriptName(script) : "") + " (Script)";
        }
        error = FormatString("Can't remove %s because %s depends on it", ownName.c_str(), dependants.c_str());
        return false;
    }
    return true;
}
