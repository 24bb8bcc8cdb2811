/*
 * Lays a text out with its font and turns the glyph quads into a mesh that the game object's mesh
 * renderer draws. A setter stores its value and, if it differs, runs ApplyToMesh at once, which
 * lays out again, scales font pixels to object units and refills the mesh. GetMesh makes that mesh
 * on first need and keeps only its instance ID. The layout comes from the installed function when
 * there is one, otherwise from GetTextMeshGenerator. InitializeClass also ties the class to added
 * components and font changes.
 */
#include "Runtime/Geometry/Text/TextMesh.h"

#include <cmath>

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/Geometry/Text/TextLayout.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"

namespace
{
// Hide flags of the owned mesh: not saved, not shown, not unloaded.
const int kTextMeshHideFlags = 13;

// Only hands the mesh over and lays nothing out, so a renderer added after the text shows what the
// mesh already holds.
void TextMeshDidAddComponent(Object* receiver, int, MessageArgument&)
{
    static_cast<TextMesh*>(receiver)->AttachMeshToRenderer();
}

// The font argument is ignored: text meshes using other fonts are laid out again too.
void RebuildTextMeshesForFont(Font*)
{
    TextMesh::ApplyToAllTextMeshes();
}

// Null selects GetTextMeshGenerator. Installing a function later does not redo texts that are
// already laid out.
TextMeshLayoutFunction s_Layout = nullptr;

MeshRenderer* FindMeshRenderer(const Korva::GameObject* go)
{
    return go ? CastToClass<MeshRenderer>(go->FindComponentExact(MeshRenderer::GetClassIDStatic())) : nullptr;
}
} // namespace

void SetTextMeshLayoutFunction(TextMeshLayoutFunction layout)
{
    s_Layout = layout;
}

TextMesh::TextMesh(MemLabel label, ObjectCreationMode mode) : Korva::Component(label, mode) {}

TextMesh::~TextMesh()
{
    // The mesh is found by its ID, so one that is already gone gives null and is not deleted
    // again.
    if (Object* mesh = PPtr<Object>(m_MeshID).Dereference())
        DeleteObject(mesh);
}

void TextMesh::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kDidAddComponent, &TextMeshDidAddComponent,
                           kDidAddComponent.parameterClassID);
    AddFontChangedHook(&RebuildTextMeshesForFont);
}

void TextMesh::CleanupClass()
{
    // Must name the same function that InitializeClass added, or the hook stays registered.
    RemoveFontChangedHook(&RebuildTextMeshesForFont);
}

// Covers the layout fields only; the text, font, font size, style, colour, rich text flag and mesh
// ID keep their values.
void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

// The order of the calls is the stored layout. Align follows the string and the bool, whose sizes
// are not multiples of four; the two 16-bit fields fill four bytes together and need none. The
// mesh ID is not stored, so a loaded text builds its own mesh.
template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Align();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

IMPLEMENT_OBJECT_SERIALIZE(TextMesh)

void TextMesh::PostLoad(int mode)
{
    Super::PostLoad(mode);
    Korva::GameObject* go = GetGameObjectPtr();
    // A text on an inactive object gets no mesh here; a later setter that changes a value still
    // builds one.
    if (go && go->IsActiveInHierarchy())
    {
        AttachMeshToRenderer();
        ApplyToMesh();
    }
}

Mesh* TextMesh::GetMesh()
{
    // An ID whose object no longer exists falls through to making a new mesh.
    if (Mesh* mesh = CastToClass<Mesh>(PPtr<Object>(m_MeshID).Dereference()))
        return mesh;
    Mesh* mesh = static_cast<Mesh*>(CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry,
                                                            kCreateObjectDefault));
    if (!mesh)
        return nullptr;
    mesh->Reset();
    mesh->PostLoad(4);
    mesh->SetHideFlags(kTextMeshHideFlags);
    m_MeshID = mesh->GetInstanceID();
    return mesh;
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Dereference())
        return font;
    return GetBuiltinFont();
}

void TextMesh::ApplyToMesh()
{
    Mesh* mesh = GetMesh();
    Font* font = GetFont();
    if (!mesh)
        return;
    Utf16Text text(m_Text);
    GeneratedText laidOut;
    Vector2f offset(0.0f, 0.0f);
    const GeneratedText* generated = nullptr;
    if (font && s_Layout)
    {
        // When the installed function returns false the other layout is not tried, and the mesh
        // ends up empty.
        if (s_Layout(text.text(), text.length(), font, m_Anchor, m_Alignment, m_TabSize, m_LineSpacing, m_RichText,
                     m_Color, m_FontSize, m_FontStyle, laidOut, offset))
            generated = &laidOut;
    }
    else if (font)
    {
        generated = GetTextMeshGenerator(text.text(), text.length(), font, m_Anchor, m_Alignment, 0.0f, m_TabSize,
                                         m_LineSpacing, m_RichText, false, m_Color, m_FontSize, m_FontStyle);
        // This is the rectangle for which the installed function reports its offset, so both
        // layouts place the text alike.
        if (generated)
            offset = GetTextAnchorOffset(*generated, 0.0f, 0.0f, -generated->width, 2.0f * generated->height);
    }
    // Cleared even when nothing was generated, so an emptied text does not leave its old glyphs on
    // screen.
    mesh->Clear(false);
    if (generated && !generated->indices.empty())
    {
        const float w = generated->width;
        if (m_Alignment == 1)
            offset.x += w * 0.5f;
        else if (m_Alignment == 2)
            offset.x += w;
        const float s = m_CharacterSize * font->GetPixelScale();
        Matrix4x4f matrix;
        matrix.SetTranslate(Vector3f(s * offset.x, s * offset.y, m_OffsetZ));
        // The scale applies to a vertex before the translation, and -s turns downward y into
        // upward y. With s = 0.1 and offset (20, 0), the vertex (10, 5) lands at (3, -0.5).
        matrix.PostScale(Vector3f(s, -s, s));

        // The layout may belong to the cache, so the moved vertices go into a separate array.
        std::vector<Vector3f> positions(generated->positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
            positions[i] = matrix.MultiplyPoint3(generated->positions[i]);
        // The bounds cover the drawn quads only: a layout may keep unused
        // vertices (skipped characters, the end position) at the origin.
        Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
        for (uint32_t index : generated->indices)
        {
            const Vector3f& p = generated->positions[index];
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        // The uv and colour arrays are read with this same count, so a layout must fill them to
        // the length of its positions.
        const int count = int(positions.size());
        mesh->SetVertices(positions.data(), count);
        mesh->SetUV(0, generated->uvs.data(), count);
        mesh->SetColors32(generated->colors.data(), count);
        mesh->SetIndices(generated->indices.data(), int(generated->indices.size()), 0, 0);
        mesh->SetBounds(TransformAABB(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f), matrix));
    }
    if (MeshRenderer* renderer = FindMeshRenderer(GetGameObjectPtr()))
        renderer->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
}

void TextMesh::AttachMeshToRenderer()
{
    // Unlike ApplyToMesh, this does nothing on an inactive object, and it creates a mesh only once
    // a renderer is found.
    Korva::GameObject* go = GetGameObjectPtr();
    if (!go || !go->IsActiveInHierarchy())
        return;
    if (MeshRenderer* renderer = FindMeshRenderer(go))
        if (Mesh* mesh = GetMesh())
            renderer->SetSharedMesh(PPtr<Mesh>(mesh->GetInstanceID()));
}

void TextMesh::ApplyToAllTextMeshes()
{
    dynamic_array<Object*> meshes;
    FindObjectsOfClass(GetClassIDStatic(), &meshes, false);
    for (Object* o : meshes)
        static_cast<TextMesh*>(o)->ApplyToMesh();
}

template <class T> void TextMesh::Change(T& field, const T& value)
{
    // Each change costs a full layout, so setting five properties lays the text out five times.
    if (field == value)
        return;
    field = value;
    ApplyToMesh();
}

void TextMesh::SetText(const std::string& text)
{
    Change(m_Text, text);
}

void TextMesh::SetFont(PPtr<Font> font)
{
    if (font.GetInstanceID() == m_Font.GetInstanceID())
        return;
    m_Font = font;
    ApplyToMesh();
}

void TextMesh::SetFontSize(int size)
{
    Change(m_FontSize, size);
}

void TextMesh::SetFontStyle(int style)
{
    Change(m_FontStyle, style);
}

void TextMesh::SetAlignment(int alignment)
{
    // The cast gives both arguments the field's type, which Change needs to deduce T.
    Change(m_Alignment, int16_t(alignment));
}

void TextMesh::SetAnchor(int anchor)
{
    Change(m_Anchor, int16_t(anchor));
}

void TextMesh::SetOffsetZ(float offset)
{
    Change(m_OffsetZ, offset);
}

void TextMesh::SetCharacterSize(float size)
{
    Change(m_CharacterSize, size);
}

void TextMesh::SetLineSpacing(float spacing)
{
    Change(m_LineSpacing, spacing);
}

void TextMesh::SetTabSize(float size)
{
    Change(m_TabSize, size);
}

void TextMesh::SetRichText(bool richText)
{
    Change(m_RichText, richText);
}

void TextMesh::SetColor(ColorRGBA32 color)
{
    Change(m_Color, color);
}
