#include "Classes/ShaderTextureServices.h"

#include <unordered_map>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GlobalTextureProperties.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
class TexEnvTextureUser;
std::unordered_map<Glimweave::TexEnv*, TexEnvTextureUser*>& Users()
{
    static std::unordered_map<Glimweave::TexEnv*, TexEnvTextureUser*> s_Users;
    return s_Users;
}

// Stands for one texture environment in its texture's user list and passes
// the texture's changes on to it. A record lives exactly as long as it sits
// in a texture's list: once the texture lets it go, it leaves the table and
// is freed, so environments that outlive their textures leave nothing behind.
class TexEnvTextureUser : public TextureUser
{
public:
    explicit TexEnvTextureUser(Glimweave::TexEnv* env) : m_Env(env) {}
    void SetUsedTexture(Texture* texture, int index) override
    {
        m_Texture = texture;
        m_Index = index;
        // A texture that goes away tells its users with null: the
        // environment forgets it, so it never calls back into a dead texture.
        m_Env->SetUsedTexture(texture, index);
        if (!texture && !m_Removing)
        {
            Users().erase(m_Env);
            delete this;
        }
    }
    int GetUsedTextureIndex() const override { return m_Index; }
    void SetUVScale(float x, float y) override { m_Env->SetUVScale(x, y); }
    void SetMipBias(float bias) override { m_Env->SetMipBias(bias); }

    // Takes the record out of its texture's list and frees it.
    void Remove()
    {
        Users().erase(m_Env);
        m_Removing = true;
        if (m_Texture)
            m_Texture->RemoveUser(this, m_Index);
        m_Env->SetUsedTexture(nullptr, -1);
        delete this;
    }

private:
    Glimweave::TexEnv* m_Env;
    Texture* m_Texture = nullptr;
    int m_Index = -1;
    bool m_Removing = false;
};
} // namespace

void InstallShaderTextureServices()
{
    Glimweave::TexEnvTextureServices services = Glimweave::GetTexEnvTextureServices();
    services.getTextureID = [](Texture* t) { return t->GetTextureID(); };
    services.getDimension = [](Texture* t) { return t->GetDimension(); };
    services.getSampling = [](Texture* t, float uvScale[2], float* mipBias)
    {
        uvScale[0] = t->GetUVScaleX();
        uvScale[1] = t->GetUVScaleY();
        *mipBias = t->GetSettings().m_MipBias;
    };
    services.getTexelSize = [](Texture* t, float out[4])
    {
        out[0] = t->GetTexelSizeX();
        out[1] = t->GetTexelSizeY();
        out[2] = float(t->GetGLWidth());
        out[3] = float(t->GetGLHeight());
    };
    services.addUser = [](Texture* t, Glimweave::TexEnv* env)
    {
        TexEnvTextureUser*& user = Users()[env];
        if (!user)
            user = new TexEnvTextureUser(env);
        t->AddUser(user);
    };
    services.removeUser = [](Texture*, Glimweave::TexEnv* env)
    {
        auto found = Users().find(env);
        if (found != Users().end())
            found->second->Remove();
    };
    // A texture property with nothing assigned samples the built-in stand-in
    // of its dimension; without it the unit would keep the previous draw's
    // texture.
    services.getDefaultTexture = &GetBuiltinDefaultTextureID;
    Glimweave::SetTexEnvTextureServices(services);
    // Textures bound by name (built-in textures, a render texture made a
    // global property) land in the global sheet with identity placement. A
    // built-in texture name ("white", "bump", ...) is also the device's
    // built-in environment of that name: that is where lookups of built-in
    // ids and texture properties defaulting to such a name resolve.
    SetGlobalTexturePropertySetter([](const char* name, Texture* texture) {
        FastPropertyName property;
        property.SetFromString(name);
        Glimweave::GetGlobalProperties().SetTextureWithPlacement(property.index, texture, 1, 1, 0, 0);
        if ((property.index & FastPropertyName::kGroupMask) == FastPropertyName::kBuiltinTextureGroup)
            if (Glimweave::TexEnv* env = Glimweave::FindBuiltinTexEnv(property.index & ~FastPropertyName::kGroupMask))
                env->SetTextureFromObject(texture, nullptr, -1);
    });
}

void ReleaseShaderTextureUsers()
{
    while (!Users().empty())
        Users().begin()->second->Remove();
}

size_t GetShaderTextureUserCount()
{
    return Users().size();
}

void ReloadGraphicsResources(int flags)
{
    if (flags & 4)
        Texture::ReloadAll(true, true, false);
    if (flags & 2)
        Shader::ReloadAllShaders();
    if (flags & 1)
        RenderTexture::ReleaseAll();
}
