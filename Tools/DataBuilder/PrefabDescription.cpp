/*
 * Builds prefab drafts out of indented description lines and turns them into plain file objects
 * with path ids. AddPrefabLine takes one line at a time and hangs it on the node that owns its
 * indentation; ExpandPrefabs runs later, once the drafts and the files they name are in place. The
 * expansion walks each prefab depth first, takes ids in sequence, copies used prefabs in place and
 * resolves path references in the scope of the prefab that wrote them. A last pass over the output
 * resolves references to whole prefabs, which needs the roots of them all. Errors stop the work at
 * the first one and leave the output partly filled.
 */
#include "Tools/DataBuilder/PrefabDescription.h"

#include <map>
#include <set>

namespace
{
// Take compares the next id with this before incrementing it, so the counter stops at 0x40000000
// at the latest and stays within int.
const int kPrefabMaxPathID = 0x3FFFFFFF;

// The fields a node's line sets on its game object; the others go to its
// Transform.
bool IsGameObjectField(const std::string& path)
{
    // Only the part before the first dot decides, so "m_Layer.x" counts as "m_Layer"; without a
    // dot, find gives npos and substr keeps the whole path.
    const std::string first = path.substr(0, path.find('.'));
    return first == "m_Name" || first == "m_Layer" || first == "m_Tag" || first == "m_IsActive";
}

// The node a line indented by `indent` belongs to: the latest node indented
// less, walking up from the last one read.
int OwnerNode(const PrefabDraft& prefab, int indent)
{
    // Gives -1 when there is no node yet or none is indented less. With a root at 2 and a child at
    // 4, a line at 4 skips the child and belongs to the root, and a line at 6 belongs to the
    // child.
    int node = prefab.nodes.empty() ? -1 : int(prefab.nodes.size()) - 1;
    while (node >= 0 && prefab.nodes[node].indent >= indent)
        node = prefab.nodes[node].parent;
    return node;
}

// The path ids and objects of one node once it is expanded.
struct PrefabNodeIDs
{
    // Stays 0 until ExpandNode takes an id.
    int gameObject = 0;
    // Holds "Transform" too. When a node has two components of one class, the first keeps the
    // entry.
    std::map<std::string, int> components; // class name (script class for scripts) -> path id
};

// The nodes of one expanded prefab by path below its root ("." is the root).
struct PrefabScope
{
    // For a path that two nodes share, the first node's ids stay here.
    std::map<std::string, PrefabNodeIDs> nodes;
    // A shared path is no error by itself; ResolvePaths fails only when a reference names it.
    std::set<std::string> ambiguous; // paths two sibling nodes share
};

// Does the expansion for one description. It keeps references to its arguments, so they have to
// outlive it, and it appends to the files already in the output.
class PrefabExpander
{
public:
    PrefabExpander(const std::vector<PrefabDraft>& prefabs, const std::string& sourceName, DataDescription& out,
                   std::string& error)
        : m_Prefabs(prefabs), m_Source(sourceName), m_Out(out), m_Error(error)
    {
    }

    // Works in two passes, because a prefab may refer to one that is described after it.
    bool ExpandAll()
    {
        // Ids of the objects already in the files are entered first, so that Take notices when a
        // prefab's range runs into one of them.
        for (DescriptionFile& file : m_Out.files)
            for (const DescriptionObject& object : file.objects)
                m_Taken[file.name].insert(object.pathID);
        for (const PrefabDraft& prefab : m_Prefabs)
        {
            // The pointer aims into m_Out.files and stays valid because the expansion adds
            // objects, not files. The prefab's file has to be listed there already.
            m_File = FileNamed(prefab.file);
            m_Next = prefab.firstPathID;
            m_Count = 0;
            m_Top = &prefab;
            PrefabScope scope;
            // The chain starts with the prefab's own name, so a direct use of itself is caught as
            // well as one through others.
            std::vector<std::string> uses{prefab.name};
            PrefabNodeIDs root;
            if (!ExpandPrefab(prefab, 0, 0, uses, scope, root))
                return false;
            // ResolveOutside looks up root ids in this list, so it can run only after the loop has
            // ended.
            m_Out.prefabs.push_back({prefab.name, prefab.file, root.gameObject, prefab.line, root.components});
        }
        // Covers the expanded objects as well as those described directly. The prefabs' own path
        // references are plain references by now.
        for (DescriptionFile& file : m_Out.files)
            for (DescriptionObject& object : file.objects)
                for (DescriptionAssignment& assignment : object.assignments)
                    if (!ResolveOutside(assignment.value, assignment.line))
                        return false;
        return true;
    }

private:
    // Returns false in every case, so callers can report and leave in one statement.
    bool Fail(int line, const std::string& message)
    {
        m_Error = m_Out.Where(m_Source, line) + ": " + message;
        return false;
    }

    // Gives the first file of that name, or null.
    DescriptionFile* FileNamed(const std::string& name)
    {
        for (DescriptionFile& file : m_Out.files)
            if (file.name == name)
                return &file;
        return nullptr;
    }

    const PrefabDraft* PrefabNamed(const std::string& name) const
    {
        for (const PrefabDraft& prefab : m_Prefabs)
            if (prefab.name == name)
                return &prefab;
        return nullptr;
    }

    // The next path id of the prefab being expanded.
    bool Take(int line, int& id)
    {
        // Counts before comparing, so exactly kMaxPrefabObjects are allowed. Copies of used
        // prefabs and MonoScripts count towards the prefab at the top.
        if (++m_Count > kMaxPrefabObjects)
            return Fail(line, "the prefab '" + m_Top->name + "' would make more than " +
                                  std::to_string(kMaxPrefabObjects) + " objects");
        if (m_Next > kPrefabMaxPathID)
            return Fail(line, "the path ids of the prefab '" + m_Top->name + "' run past " +
                                  std::to_string(kPrefabMaxPathID));
        id = m_Next++;
        // Ids are unique per file: two files may both use 100, but two prefabs with overlapping
        // ranges in one file fail here.
        if (!m_Taken[m_File->name].insert(id).second)
            return Fail(line, "the prefab '" + m_Top->name + "' takes path id " + std::to_string(id) + ", which '" +
                                  m_File->name + "' uses already");
        return true;
    }

    // Makes one MonoScript per file for each class and assembly and shares it between components,
    // nodes and prefabs. Only the first use takes an id. If a component gets 102, its new script
    // gets 103, and the next component of that script gets 104 with nothing taken after it.
    // MonoScripts described directly are not looked up.
    bool ScriptFor(const PrefabComponentDraft& component, int& id)
    {
        // Filled in before the key is built, so naming this assembly and leaving it out lead to
        // the same script.
        const std::string assembly = component.assembly.empty() ? "Assembly-CSharp.dll" : component.assembly;
        // The line break keeps class "A" of "BC" apart from class "AB" of "C".
        const auto key = std::make_pair(m_File->name, component.scriptClass + "\n" + assembly);
        auto found = m_Scripts.find(key);
        if (found != m_Scripts.end())
        {
            id = found->second;
            return true;
        }
        if (!Take(component.line, id))
            return false;
        DescriptionObject script;
        script.pathID = id;
        script.className = "MonoScript";
        script.line = component.line;
        script.assignments.push_back(Text("m_Name", component.scriptClass, component.line));
        script.assignments.push_back(Text("m_ClassName", component.scriptClass, component.line));
        script.assignments.push_back(Text("m_AssemblyName", assembly, component.line));
        // Appended at once, so a new script stands in the file before the node whose component
        // asked for it.
        m_File->objects.push_back(script);
        m_Scripts[key] = id;
        return true;
    }

    static DescriptionAssignment Text(const std::string& field, const std::string& text, int line)
    {
        DescriptionAssignment assignment;
        assignment.fieldPath = field;
        assignment.value.kind = DescriptionValue::kString;
        assignment.value.text = text;
        assignment.line = line;
        return assignment;
    }

    // Leaves the text at its default; ResolveOutside puts a file name there for references to
    // prefabs.
    static DescriptionValue Reference(int id)
    {
        DescriptionValue value;
        value.kind = DescriptionValue::kReference;
        value.pathID = id;
        return value;
    }

    static DescriptionAssignment ReferenceField(const std::string& field, int id, int line)
    {
        DescriptionAssignment assignment;
        assignment.fieldPath = field;
        assignment.value = Reference(id);
        assignment.line = line;
        return assignment;
    }

    // Expands one prefab below the transform `parent` (0: none); its own
    // path references are resolved in its own scope.
    bool ExpandPrefab(const PrefabDraft& prefab, int parent, int depth, std::vector<std::string>& uses,
                      PrefabScope& scope, PrefabNodeIDs& root)
    {
        // An index rather than an iterator, because the expansion makes the vector grow. Objects
        // from here on are this prefab's, including the copies it uses.
        const size_t first = m_File->objects.size();
        if (!ExpandNode(prefab, 0, parent, depth, ".", uses, scope, root))
            return false;
        // Runs after the whole tree is expanded, so a path may name a node further down.
        // References inside copies were already resolved by their own ExpandPrefab call, so this
        // scope does not touch them.
        for (size_t i = first; i < m_File->objects.size(); ++i)
            for (DescriptionAssignment& assignment : m_File->objects[i].assignments)
                if (!ResolvePaths(assignment.value, assignment.line, prefab, scope))
                    return false;
        return true;
    }

    // Expands a node and everything below it. Ids are taken in a fixed order: game object,
    // Transform, each component followed by its script if that is new, then the children depth
    // first. Reordering the steps or the description's lines changes the path ids.
    bool ExpandNode(const PrefabDraft& prefab, int index, int parent, int depth, const std::string& path,
                    std::vector<std::string>& uses, PrefabScope& scope, PrefabNodeIDs& ids)
    {
        const PrefabNodeDraft& node = prefab.nodes[index];
        // The root has depth 0, so kMaxPrefabDepth levels fit. A copy's nodes count on from the
        // depth where the copy stands.
        if (depth >= kMaxPrefabDepth)
            return Fail(node.line, "the prefab '" + m_Top->name + "' nests deeper than " +
                                       std::to_string(kMaxPrefabDepth) + " nodes");
        // A use line makes no object itself: the used prefab's root takes its place, with the same
        // parent, depth and path.
        if (!node.use.empty())
            return ExpandUse(prefab, node, parent, depth, path, uses, scope, ids);
        int transform = 0;
        if (!Take(node.line, ids.gameObject) || !Take(node.line, transform))
            return false;
        // Has to be set before the ids are copied into the scope, and the parent reads it for its
        // list of children.
        ids.components["Transform"] = transform;
        DescriptionObject gameObject;
        gameObject.pathID = ids.gameObject;
        gameObject.className = "GameObject";
        gameObject.line = node.line;
        gameObject.assignments.push_back(Text("m_Name", node.name, node.line));
        DescriptionAssignment active;
        active.fieldPath = "m_IsActive";
        active.value.kind = DescriptionValue::kBool;
        active.value.text = "true";
        active.line = node.line;
        gameObject.assignments.push_back(active);
        // The written fields follow the defaults, so an m_IsActive from the description comes
        // after the "true" above.
        gameObject.assignments.insert(gameObject.assignments.end(), node.objectFields.begin(), node.objectFields.end());
        // The Transform comes first in the component list, ahead of the described ones.
        gameObject.components.push_back({transform, node.line});
        // Collected here and appended after the Transform, which keeps a node's own objects
        // together although ScriptFor appends scripts in between.
        std::vector<DescriptionObject> components;
        for (const PrefabComponentDraft& draft : node.components)
        {
            DescriptionObject component;
            if (!Take(draft.line, component.pathID))
                return false;
            component.line = draft.line;
            if (draft.scriptClass.empty())
                component.className = draft.className;
            else
            {
                int script = 0;
                if (!ScriptFor(draft, script))
                    return false;
                component.className = "MonoBehaviour";
                component.assignments.push_back(ReferenceField("m_Script", script, draft.line));
            }
            component.assignments.insert(component.assignments.end(), draft.assignments.begin(),
                                         draft.assignments.end());
            const std::string key = draft.scriptClass.empty() ? draft.className : draft.scriptClass;
            // Scripts are entered under their script class, not as MonoBehaviour, so a path
            // reference names that class. A second component of the same name leaves the first
            // entry in place.
            ids.components.emplace(key, component.pathID);
            gameObject.components.push_back({component.pathID, draft.line});
            components.push_back(component);
        }
        DescriptionObject transformObject;
        transformObject.pathID = transform;
        transformObject.className = "Transform";
        transformObject.line = node.line;
        // A parent of 0 means the root of the prefab at the top, which gets no m_Father.
        if (parent)
            transformObject.assignments.push_back(ReferenceField("m_Father", parent, node.line));
        transformObject.assignments.insert(transformObject.assignments.end(), node.transformFields.begin(),
                                           node.transformFields.end());
        m_File->objects.push_back(gameObject);
        // Remembered as an index, since expanding the children appends to the vector and may move
        // its objects.
        const size_t transformIndex = m_File->objects.size();
        m_File->objects.push_back(transformObject);
        m_File->objects.insert(m_File->objects.end(), components.begin(), components.end());
        // Siblings of one name clash here, and so do equally named nodes below them, such as
        // "Arm/Hand" under two nodes "Arm".
        if (!scope.nodes.emplace(path, ids).second)
            scope.ambiguous.insert(path);

        DescriptionAssignment children;
        children.fieldPath = "m_Children";
        children.value.kind = DescriptionValue::kList;
        children.line = node.line;
        for (int child : node.children)
        {
            const PrefabNodeDraft& childNode = prefab.nodes[child];
            std::string childName = childNode.name;
            if (!childNode.use.empty())
            {
                const PrefabDraft* used = PrefabNamed(childNode.use);
                // A copy goes by the name of the used prefab's root node, not by the name on the
                // use line. That name is the fallback for a prefab that is not described, which
                // ExpandUse then reports.
                childName = used && !used->nodes.empty() ? used->nodes[0].name : childNode.use;
            }
            // The root's "." is left out of longer paths: its child is "Arm", and the child's
            // child "Arm/Hand".
            const std::string childPath = path == "." ? childName : path + "/" + childName;
            PrefabNodeIDs childIDs;
            if (!ExpandNode(prefab, child, transform, depth + 1, childPath, uses, scope, childIDs))
                return false;
            // For a use line these are the ids of the copy's root, so the copy hangs below this
            // Transform like an ordinary child.
            children.value.items.push_back(Reference(childIDs.components["Transform"]));
        }
        // A node without children gets no m_Children field.
        if (!children.value.items.empty())
            m_File->objects[transformIndex].assignments.push_back(children);
        return true;
    }

    // Expands a fresh copy of the used prefab into the file and id range of the prefab at the top,
    // then adds the copy's nodes to the scope of the prefab using it.
    bool ExpandUse(const PrefabDraft& prefab, const PrefabNodeDraft& node, int parent, int depth,
                   const std::string& path, std::vector<std::string>& uses, PrefabScope& scope, PrefabNodeIDs& ids)
    {
        const PrefabDraft* used = PrefabNamed(node.use);
        if (!used)
            return Fail(node.line,
                        "the prefab '" + prefab.name + "' uses the prefab '" + node.use + "', which is not described");
        // The list holds the prefabs being expanded at the moment, so two copies side by side are
        // fine and only a loop fails. If A uses B and B uses A, the list is A, B when A turns up
        // again. This check is what ends the recursion.
        for (const std::string& name : uses)
            if (name == used->name)
                return Fail(node.line, "the prefab '" + used->name + "' uses itself (through '" + prefab.name + "')");
        uses.push_back(used->name);
        // A scope of its own lets the copy's path references be resolved from the copy's root,
        // wherever it stands.
        PrefabScope inner;
        if (!ExpandPrefab(*used, parent, depth, uses, inner, ids))
            return false;
        uses.pop_back();
        // The copy's nodes are reached from the prefab that uses it under
        // the copy's path.
        for (const auto& entry : inner.nodes)
        {
            // For a copy at "Arm/Lamp", its root "." becomes "Arm/Lamp" and its node "Bulb"
            // becomes "Arm/Lamp/Bulb".
            const std::string outer = entry.first == "." ? path : path + "/" + entry.first;
            // The emplace comes first so that it runs for ambiguous paths too; otherwise a
            // reference to one would be reported as naming no node.
            if (!scope.nodes.emplace(outer, entry.second).second || inner.ambiguous.count(entry.first))
                scope.ambiguous.insert(outer);
        }
        return true;
    }

    // Replaces path references in a value and, through its list items, at any nesting; values of
    // other kinds stay as they are.
    bool ResolvePaths(DescriptionValue& value, int line, const PrefabDraft& prefab, const PrefabScope& scope)
    {
        for (DescriptionValue& item : value.items)
            if (!ResolvePaths(item, line, prefab, scope))
                return false;
        if (value.kind != DescriptionValue::kPathReference)
            return true;
        const std::string path = value.text.empty() ? "." : value.text;
        auto node = scope.nodes.find(path);
        if (node == scope.nodes.end())
            return Fail(line, "the path \"" + path + "\" names no node of the prefab '" + prefab.name + "'");
        if (scope.ambiguous.count(path))
            return Fail(line, "the path \"" + path + "\" names two nodes of the prefab '" + prefab.name + "'");
        // Without a class name the reference means the game object, with one the component of that
        // class.
        int id = node->second.gameObject;
        if (!value.className.empty())
        {
            auto component = node->second.components.find(value.className);
            if (component == node->second.components.end())
                return Fail(line,
                            "the node \"" + path + "\" of the prefab '" + prefab.name + "' has no " + value.className);
            id = component->second;
        }
        // Overwrites the whole value, so its path and class name are gone and the later pass sees
        // a plain reference.
        value = Reference(id);
        return true;
    }

    // Prefab references anywhere; path references are the prefabs' own.
    bool ResolveOutside(DescriptionValue& value, int line)
    {
        for (DescriptionValue& item : value.items)
            if (!ResolveOutside(item, line))
                return false;
        // Path references of prefabs are resolved by now, so one that is left was written in an
        // object outside them.
        if (value.kind == DescriptionValue::kPathReference)
            return Fail(line, "the path \"" + value.text + "\" is used outside a prefab");
        if (value.kind != DescriptionValue::kPrefabReference)
            return true;
        for (const DescriptionPrefab& prefab : m_Out.prefabs)
            if (prefab.name == value.text)
            {
                int id = prefab.rootPathID;
                if (!value.className.empty())
                {
                    auto component = prefab.rootComponents.find(value.className);
                    if (component == prefab.rootComponents.end())
                        return Fail(line, "the root of the prefab '" + prefab.name + "' has no " + value.className);
                    id = component->second;
                }
                const std::string file = prefab.file;
                value = Reference(id);
                // The file's name is set even when the reference stands in that same file.
                value.text = file;
                return true;
            }
        return Fail(line, "the prefab '" + value.text + "' is not described");
    }

    const std::vector<PrefabDraft>& m_Prefabs;
    const std::string& m_Source;
    DataDescription& m_Out;
    std::string& m_Error;
    // File of the prefab at the top. Copies go there too, whatever file the used prefab names.
    DescriptionFile* m_File = nullptr;
    const PrefabDraft* m_Top = nullptr;
    // Next id and number of ids taken; both start anew for each prefab at the top, but not for the
    // copies inside it.
    int m_Next = 0;
    int m_Count = 0;
    // Ids in use by file name, kept for the whole run.
    std::map<std::string, std::set<int>> m_Taken;
    // Keyed by file name, then class and assembly; kept for the whole run so that prefabs in one
    // file share scripts.
    std::map<std::pair<std::string, std::string>, int> m_Scripts;
};
} // namespace

// Counts a tab as one character, like a blank.
int IndentOf(const std::string& line)
{
    int indent = 0;
    while (indent < int(line.size()) && (line[indent] == ' ' || line[indent] == '\t'))
        ++indent;
    return indent;
}

// Adds one line to the draft, or returns false. `assignment` tells a field from a keyword, so a
// field that happens to be called "node" or "add" is still read as a field. Lines have to come in
// the order of the text, because ownership depends on the nodes read so far.
bool AddPrefabLine(PrefabDraft& prefab, const std::string& line, const std::string& keyword, bool assignment,
                   int number, std::string& error, const std::function<bool(DescriptionAssignment&)>& readValue,
                   const std::function<std::string()>& nextWord)
{
    const int indent = IndentOf(line);
    // Only tabs within the indentation are refused. Without a tab, find gives npos, which is
    // larger than any indent.
    if (line.find('\t') < size_t(indent))
    {
        error = "prefab lines are indented with blanks, not tabs";
        return false;
    }
    if (indent <= prefab.indent)
    {
        error = "the lines of the prefab '" + prefab.name + "' are indented below it (or it needs 'end')";
        return false;
    }
    const int owner = OwnerNode(prefab, indent);
    if (owner >= 0 && !prefab.nodes[owner].use.empty())
    {
        error = "a 'use' line takes nothing below it";
        return false;
    }
    if (!assignment && (keyword == "node" || keyword == "use"))
    {
        PrefabNodeDraft node;
        const std::string name = nextWord();
        // The second nextWord call has to come back empty, so extra words on the line are an
        // error.
        if (name.empty() || !nextWord().empty())
        {
            error = "expected '" + keyword + " <name>'";
            return false;
        }
        // "/" separates the names in a path and "." stands for the root, so such a name could not
        // be reached by a path reference.
        if (keyword == "node" && (name == "." || name.find('/') != std::string::npos))
        {
            error = "a node's name holds no '/' and is not '.'";
            return false;
        }
        (keyword == "node" ? node.name : node.use) = name;
        node.line = number;
        node.indent = indent;
        node.parent = owner;
        // No owner although nodes exist means a second node at or left of the root's indentation.
        if (owner < 0 && !prefab.nodes.empty())
        {
            error = "the prefab '" + prefab.name + "' has one root node";
            return false;
        }
        prefab.nodes.push_back(node);
        // The parent is reached by index after the push, which may have moved the nodes. Parents
        // therefore stand before their children in the list.
        if (owner >= 0)
            prefab.nodes[owner].children.push_back(int(prefab.nodes.size()) - 1);
        return true;
    }
    if (owner < 0)
    {
        error = "'" + keyword + "' comes before the prefab's root node";
        return false;
    }
    PrefabNodeDraft& node = prefab.nodes[owner];
    if (!assignment && (keyword == "add" || keyword == "script"))
    {
        PrefabComponentDraft component;
        const std::string name = nextWord();
        (keyword == "add" ? component.className : component.scriptClass) = name;
        // The assembly may be left out; ScriptFor then fills in its default.
        if (keyword == "script")
            component.assembly = nextWord();
        // ExpandNode makes the game object and the Transform of each node itself, so neither can
        // be added as a component.
        if (name.empty() || !nextWord().empty() || name == "Transform" || name == "GameObject")
        {
            error = keyword == "add" ? "expected 'add <ClassName>' of a component other than the Transform"
                                     : "expected 'script <ClassName> [<assembly>]'";
            return false;
        }
        component.line = number;
        // Kept to decide whether later fields are indented below this component.
        component.indent = indent;
        node.components.push_back(component);
        return true;
    }
    // With a node at 2 and its "add" line at 4, a field at 6 goes to the component and one at 4 to
    // the node. Once a child node has followed the component, later fields go to the node even
    // when they are indented deeper than the component.
    DescriptionAssignment field;
    field.fieldPath = keyword;
    field.line = number;
    if (!readValue(field))
        return false;
    // A field indented below the node's last component line is that
    // component's.
    if (!node.components.empty() && node.components.back().indent < indent &&
        (node.children.empty() || prefab.nodes[node.children.back()].line < node.components.back().line))
        node.components.back().assignments.push_back(field);
    else if (IsGameObjectField(field.fieldPath))
        node.objectFields.push_back(field);
    else
        node.transformFields.push_back(field);
    return true;
}

// To be called once, after all lines are read. On failure `out` keeps what was expanded before the
// error.
bool ExpandPrefabs(const std::vector<PrefabDraft>& prefabs, const std::string& sourceName, DataDescription& out,
                   std::string& error)
{
    PrefabExpander expander(prefabs, sourceName, out, error);
    return expander.ExpandAll();
}
