%{
// The shader description language's grammar (LALR(1), no error recovery).
// Render state is inherited: Category, SubShader and Pass blocks start from a
// copy of the state around them, so each pass ends up holding the complete
// state that applies to it.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderTags.h"

using namespace Glimweave;

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

namespace
{
int shaderlang_lex()
{
    return ShaderScanner::Scan();
}

void shaderlang_error(const char* message)
{
    ShaderParser::ReportParseError(message);
}

ShaderParser::Context& Ctx()
{
    return ShaderParser::GetContext();
}

ParserPassState& Top()
{
    return ShaderParser::TopState();
}

ParserPassState& BelowTop()
{
    std::vector<ParserPassState>& states = Ctx().states;
    return states[states.size() - 2];
}

// Token texts live in the temporary pool until the action that takes them.
std::string Take(char* text)
{
    std::string s(text);
    Ctx().strings->Release(text);
    return s;
}

int SourceChannel(char* text)
{
    const std::string name = Take(text);
    return GetShaderChannelFromName(name.c_str());
}

int32_t PropertyOf(char* text)
{
    FastPropertyName p;
    const int32_t id = p.SetFromString(text);
    Ctx().strings->Release(text);
    return id;
}

std::string UpperCase(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

int ToInt(float value)
{
    return TruncateParserNumber(value);
}

// Inserts only the names the target does not hold yet.
void MergeTags(TagMap& into, const TagMap& from)
{
    for (const auto& tag : from)
        into.insert(tag);
}

void SetTag(TagMap& tags, char* name, char* value)
{
    const int32_t valueID = TagStringToID(value);
    const int32_t nameID = TagStringToID(name);
    tags[nameID] = valueID;
    Ctx().strings->Release(value);
    Ctx().strings->Release(name);
}

uint32_t CombinerCode(int first, int operation, int second, int scale)
{
    return uint32_t(first) << 16 | uint32_t(operation) << 8 | uint32_t(second) | uint32_t(scale) << 24;
}

void StoreProgram(char* kindText, ParserProgram* program)
{
    static const char* const kKinds[] = {"", "vp", "fp", "gp", "hp", "dp"};
    int kind = 0;
    for (int k = 1; k < kProgramKindCount; ++k)
        if (std::strcmp(kindText, kKinds[k]) == 0)
            kind = k;
    if (kind == 0)
    {
        Ctx().errors->AddError("Shader program had errors", ShaderScanner::GetLine(), false);
        delete program;
    }
    else
    {
        ParserProgram*& slot = Ctx().programSlots[kind];
        if (slot)
        {
            Ctx().errors->AddError(std::string("Shader program of type '") + kindText + "' already exists",
                                   ShaderScanner::GetLine(), false);
            delete slot;
        }
        slot = program;
    }
    Ctx().strings->Release(kindText);
}

ParserSubProgram* Kept(ParserSubProgram* sub)
{
    return Ctx().skipSubProgram ? nullptr : sub;
}
} // namespace
%}

%code requires {
#include <vector>
#include <string>
#include "Runtime/Shaders/Parser/ParserTypes.h"
struct ShaderParserVector4
{
    float v[4];
};
}

%define api.prefix {shaderlang_}

%union {
    char* text;
    float number;
    int code;
    uint32_t combiner;
    Glimweave::ParserValue value;
    ShaderParserVector4 vector4;
    Glimweave::ParserColor* color;
    std::vector<std::string>* strings;
    Glimweave::ParserTexEnv* texEnv;
    Glimweave::TagMap* tags;
    Glimweave::ParserChannelBindings* bindings;
    Glimweave::ParserBasePass* pass;
    Glimweave::ParserGrabPass* grabPass;
    std::vector<Glimweave::ParserBasePass*>* passes;
    Glimweave::ParserTextureStage* stage;
    std::vector<Glimweave::ParserTextureStage>* stages;
    Glimweave::ParserProgram* program;
    Glimweave::ParserSubProgram* subProgram;
}

%token SHADER PROPERTIES SUBSHADER CATEGORY FALLBACK DEPENDENCY CUSTOMEDITOR
%token PASS GRABPASS USEPASS TAGS LOD NAME RANGE BIND BINDCHANNELS ON OFF
%token SEPARATESPECULAR OFFSET ZWRITE ZTEST ALPHATEST FOG STENCIL COLORMASK ALPHATOMASK CULL
%token MATERIAL AMBIENT DIFFUSE SPECULAR EMISSION SHININESS BLEND BLENDOP COLORMATERIAL COLOR LIGHTING
%token PROGRAM SUBPROGRAM
%token SETTEXTURE FLOAT VECTOR MATRIX KEYWORDS CONSTBUFFER BINDCB SETBUFFER
%token VECTORINT SCALARINT VECTORBOOL SCALARBOOL
%token CONSTANTCOLOR COMBINE ONE DOUBLE QUAD LERP DOT3 DOT3RGBA LIGHTMAPMODE TEXGEN
%token MODE DENSITY
%token REF READMASK WRITEMASK COMP COMPFRONT COMPBACK
%token STENCILPASS STENCILFAIL STENCILZFAIL STENCILPASSFRONT STENCILFAILFRONT STENCILZFAILFRONT
%token STENCILPASSBACK STENCILFAILBACK STENCILZFAILBACK
%token <code> CULLFACE BLENDFACTOR BLENDOPVALUE COMBINERSOURCE TEXDIM TEXGENMODE FOGMODE
%token <code> COMPAREFUNC STENCILOP CHANNEL COLORMATERIALMODE COLORMASKVALUE
%token <number> NUMBER
%token <text> IDENT STRING BRACKETED

%type <strings> attribute_list string_list
%type <vector4> default_vector
%type <texEnv> texture_options
%type <tags> tag_list
%type <bindings> bind_list
%type <pass> pass
%type <grabPass> grab_items
%type <passes> subshader_body
%type <stage> stage_items
%type <stages> texture_stages
%type <program> program_items
%type <subProgram> subprogram_items
%type <color> colour
%type <value> value factor blend_operation comparison stencil_operation cull_value mask switch_or_name
%type <code> switch scale_opt source
%type <combiner> combiner

%destructor { delete $$; } <strings> <texEnv> <tags> <bindings> <pass> <grabPass> <stage> <stages> <program> <subProgram> <color>
%destructor { if ($$) { for (ParserBasePass* p : *$$) delete p; delete $$; } } <passes>

%%

shader
    : SHADER STRING
        {
            Ctx().tree->name = Take($2);
            SetCurrentShaderName(Ctx().tree->name);
        }
      '{' properties_opt shader_body '}'
    ;

properties_opt
    : %empty
    | PROPERTIES '{' property_list '}'
    ;

property_list
    : %empty
    | property_list property
    ;

property
    : attribute_list IDENT '(' STRING ',' COLOR ')' '=' default_vector
        { Ctx().tree->AddColorProperty(Take($2), Take($4), *$1, $9.v); delete $1; }
    | attribute_list IDENT '(' STRING ',' FLOAT ')' '=' default_vector
        { Ctx().tree->AddVectorProperty(Take($2), Take($4), *$1, $9.v); delete $1; }
    | attribute_list IDENT '(' STRING ',' VECTOR ')' '=' default_vector
        { Ctx().tree->AddVectorProperty(Take($2), Take($4), *$1, $9.v); delete $1; }
    | attribute_list IDENT '(' STRING ',' FLOAT ')' '=' NUMBER
        { Ctx().tree->AddFloatProperty(Take($2), Take($4), *$1, $9); delete $1; }
    | attribute_list IDENT '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        { Ctx().tree->AddRangeProperty(Take($2), Take($4), *$1, $14, $8, $10); delete $1; }
    | attribute_list IDENT '(' STRING ',' TEXDIM ')' '=' STRING
        {
            ParserTexEnv texture;
            texture.defaultTexture = Take($9);
            texture.dimension = $6;
            Ctx().tree->AddTextureProperty(Take($2), Take($4), *$1, texture);
            delete $1;
        }
    | attribute_list IDENT '(' STRING ',' TEXDIM ')' '=' STRING '{' texture_options '}'
        {
            $11->defaultTexture = Take($9);
            $11->dimension = $6;
            Ctx().tree->AddTextureProperty(Take($2), Take($4), *$1, *$11);
            delete $11;
            delete $1;
        }
    ;

attribute_list
    : %empty                        { $$ = new std::vector<std::string>(); }
    | attribute_list BRACKETED      { $$ = $1; $$->push_back(Take($2)); }
    ;

texture_options
    : %empty                            { $$ = new ParserTexEnv(); }
    | texture_options TEXDIM            { $$ = $1; $$->dimension = $2; }
    | texture_options TEXGEN TEXGENMODE { $$ = $1; $$->texGenMode = $3; }
    | texture_options MATRIX BRACKETED  { $$ = $1; $$->matrixName = Take($3); }
    | texture_options LIGHTMAPMODE      { $$ = $1; }
    ;

default_vector
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')'
        { $$.v[0] = $2; $$.v[1] = $4; $$.v[2] = $6; $$.v[3] = $8; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')'
        { $$.v[0] = $2; $$.v[1] = $4; $$.v[2] = $6; $$.v[3] = 1.0f; }
    ;

shader_body
    : %empty
    | shader_body body_item
    ;

body_item
    : CATEGORY '{' { ShaderParser::PushState(); } state_commands shader_body '}' { ShaderParser::PopState(); }
    | SUBSHADER '{' { ShaderParser::PushState(); } subshader_body '}'
        {
            ParserSubShader* sub = new ParserSubShader();
            sub->passes.swap(*$4);
            delete $4;
            sub->tags = Top().tags;
            sub->lod = Top().lod;
            Ctx().tree->subShaders.push_back(sub);
            ShaderParser::PopState();
        }
    | FALLBACK STRING                   { Ctx().tree->fallbackName = Take($2); }
    | FALLBACK STRING ',' NUMBER        { Ctx().tree->fallbackName = Take($2); }
    | FALLBACK OFF                      { Ctx().tree->fallbackOff = 1; }
    | DEPENDENCY STRING '=' STRING
        {
            std::string dependency = Take($2);
            Ctx().tree->dependencies.emplace_back(dependency, Take($4));
        }
    | CUSTOMEDITOR STRING               { Ctx().tree->customEditor = Take($2); }
    ;

subshader_body
    : state_commands pass               { $$ = new std::vector<ParserBasePass*>(); $$->push_back($2); }
    | subshader_body state_commands pass { $$ = $1; $$->push_back($3); }
    ;

pass
    : PASS '{' { ShaderParser::PushState(); ShaderParser::ClearProgramSlots(); } state_commands texture_stages '}'
        {
            ParserPass* pass = new ParserPass(Top());
            for (int k = 0; k < kProgramKindCount; ++k)
            {
                pass->programs[k] = Ctx().programSlots[k];
                Ctx().programSlots[k] = nullptr;
            }
            pass->textureStages.swap(*$5);
            delete $5;
            ShaderParser::PopState();
            $$ = pass;
        }
    | GRABPASS '{' grab_items '}'       { $$ = $3; }
    | USEPASS STRING                    { $$ = new ParserUsePass(Take($2)); }
    ;

grab_items
    : %empty                            { $$ = new ParserGrabPass(); }
    | grab_items TAGS '{' tag_list '}'  { $$ = $1; MergeTags($$->tags, *$4); delete $4; }
    | grab_items NAME STRING            { $$ = $1; $$->name = UpperCase(Take($3)); }
    | grab_items STRING                 { $$ = $1; $$->textureName = Take($2); }
    ;

state_commands
    : %empty
    | state_commands command
    ;

command
    : LOD NUMBER                        { Top().lod = ToInt($2); }
    | NAME STRING                       { Top().name = UpperCase(Take($2)); }
    | TAGS '{' tag_list '}'             { MergeTags(Top().tags, *$3); delete $3; }
    | BINDCHANNELS '{' bind_list '}'    { Top().channels.Merge(*$3); delete $3; }
    | MATERIAL '{' { ShaderParser::PushState(); } material_items '}'
        {
            ParserPassState& below = BelowTop();
            below.diffuse = Top().diffuse;
            below.ambient = Top().ambient;
            below.specular = Top().specular;
            below.emission = Top().emission;
            below.shininess = Top().shininess;
            ShaderParser::PopState();
        }
    | FOG '{' { ShaderParser::PushState(); } fog_items '}'
        {
            ParserPassState& below = BelowTop();
            below.fogColor = Top().fogColor;
            below.fogMode = Top().fogMode;
            below.fogDensity = Top().fogDensity;
            below.fogStart = Top().fogStart;
            below.fogEnd = Top().fogEnd;
            ShaderParser::PopState();
        }
    | STENCIL '{' { ShaderParser::PushState(); } stencil_items '}'
        {
            ParserPassState& below = BelowTop();
            const ParserPassState& top = Top();
            below.stencilPass = top.stencilPass;
            below.stencilFail = top.stencilFail;
            below.stencilZFail = top.stencilZFail;
            below.stencilComp = top.stencilComp;
            below.stencilPassFront = top.stencilPassFront;
            below.stencilFailFront = top.stencilFailFront;
            below.stencilZFailFront = top.stencilZFailFront;
            below.stencilCompFront = top.stencilCompFront;
            below.stencilPassBack = top.stencilPassBack;
            below.stencilFailBack = top.stencilFailBack;
            below.stencilZFailBack = top.stencilZFailBack;
            below.stencilCompBack = top.stencilCompBack;
            below.stencilReadMask = top.stencilReadMask;
            below.stencilWriteMask = top.stencilWriteMask;
            below.stencilRef = top.stencilRef;
            ShaderParser::PopState();
        }
    | COLOR colour                      { Top().color = *$2; delete $2; }
    | LIGHTING switch                   { Top().lighting = uint8_t($2); }
    | ALPHATOMASK switch_or_name        { Top().alphaToMask = $2; }
    | ZTEST comparison                  { Top().zTest = $2; }
    | ZTEST ON                          { Top().zTest = MakeParserValue(4); }
    | ZTEST OFF                         { Top().zTest = MakeParserValue(0); }
    | ZWRITE switch_or_name             { Top().zWrite = $2; }
    | COLORMATERIAL COLORMATERIALMODE   { Top().colorMaterial = $2; }
    | COLORMASK mask                    { Top().colorMask = $2; }
    | ALPHATEST comparison value        { Top().alphaTestFunc = $2; Top().alphaTestRef = $3; }
    | ALPHATEST ON value                { Top().alphaTestFunc = MakeParserValue(4); Top().alphaTestRef = $3; }
    | ALPHATEST OFF                     { Top().alphaTestFunc = MakeParserValue(0); }
    | CULL cull_value                   { Top().cull = $2; }
    | CULL OFF                          { Top().cull = MakeParserValue(0); }
    | BLEND factor factor ',' factor factor
        {
            Top().blendSrc = $2;
            Top().blendDst = $3;
            Top().blendSrcAlpha = $5;
            Top().blendDstAlpha = $6;
        }
    | BLEND factor factor
        {
            Top().blendSrc = Top().blendSrcAlpha = $2;
            Top().blendDst = Top().blendDstAlpha = $3;
        }
    | BLEND OFF
        {
            Top().blendSrc = Top().blendSrcAlpha = MakeParserValue(1);
            Top().blendDst = Top().blendDstAlpha = MakeParserValue(0);
        }
    | BLENDOP blend_operation ',' blend_operation { Top().blendOp = $2; Top().blendOpAlpha = $4; }
    | BLENDOP blend_operation           { Top().blendOp = Top().blendOpAlpha = $2; }
    | SEPARATESPECULAR switch           { Top().separateSpecular = uint8_t($2); }
    | OFFSET value ',' value            { Top().offsetFactor = $2; Top().offsetUnits = $4; }
    | PROGRAM STRING '{' program_items '}' { StoreProgram($2, $4); }
    ;

tag_list
    : %empty                            { $$ = new TagMap(); }
    | tag_list IDENT '=' IDENT          { $$ = $1; SetTag(*$$, $2, $4); }
    | tag_list STRING '=' STRING        { $$ = $1; SetTag(*$$, $2, $4); }
    ;

bind_list
    : BIND STRING ',' CHANNEL
        {
            $$ = new ParserChannelBindings();
            $$->Bind(SourceChannel($2), $4, true, Ctx().errors);
        }
    | bind_list BIND STRING ',' CHANNEL
        {
            $$ = $1;
            $$->Bind(SourceChannel($3), $5, true, Ctx().errors);
        }
    ;

material_items
    : %empty
    | material_items AMBIENT colour     { Top().ambient = *$3; delete $3; }
    | material_items DIFFUSE colour     { Top().diffuse = *$3; delete $3; }
    | material_items SPECULAR colour    { Top().specular = *$3; delete $3; }
    | material_items EMISSION colour    { Top().emission = *$3; delete $3; }
    | material_items SHININESS value    { Top().shininess = $3; }
    ;

fog_items
    : %empty
    | fog_items COLOR colour            { Top().fogColor = *$3; delete $3; }
    | fog_items MODE FOGMODE            { Top().fogMode = $3; }
    | fog_items DENSITY value           { Top().fogDensity = $3; }
    | fog_items RANGE value ',' value   { Top().fogStart = $3; Top().fogEnd = $5; }
    ;

stencil_items
    : %empty
    | stencil_items REF value           { Top().stencilRef = $3; }
    | stencil_items READMASK value      { Top().stencilReadMask = $3; }
    | stencil_items WRITEMASK value     { Top().stencilWriteMask = $3; }
    | stencil_items COMP comparison     { Top().stencilComp = $3; }
    | stencil_items COMPFRONT comparison { Top().stencilCompFront = $3; }
    | stencil_items COMPBACK comparison { Top().stencilCompBack = $3; }
    | stencil_items STENCILPASS stencil_operation       { Top().stencilPass = $3; }
    | stencil_items STENCILFAIL stencil_operation       { Top().stencilFail = $3; }
    | stencil_items STENCILZFAIL stencil_operation      { Top().stencilZFail = $3; }
    | stencil_items STENCILPASSFRONT stencil_operation  { Top().stencilPassFront = $3; }
    | stencil_items STENCILFAILFRONT stencil_operation  { Top().stencilFailFront = $3; }
    | stencil_items STENCILZFAILFRONT stencil_operation { Top().stencilZFailFront = $3; }
    | stencil_items STENCILPASSBACK stencil_operation   { Top().stencilPassBack = $3; }
    | stencil_items STENCILFAILBACK stencil_operation   { Top().stencilFailBack = $3; }
    | stencil_items STENCILZFAILBACK stencil_operation  { Top().stencilZFailBack = $3; }
    ;

texture_stages
    : %empty                            { $$ = new std::vector<ParserTextureStage>(); }
    | texture_stages SETTEXTURE BRACKETED
        {
            $$ = $1;
            ParserTextureStage stage;
            stage.texture = PropertyOf($3);
            $$->push_back(stage);
        }
    | texture_stages SETTEXTURE BRACKETED '{' stage_items '}'
        {
            $$ = $1;
            $5->texture = PropertyOf($3);
            $$->push_back(*$5);
            delete $5;
        }
    ;

stage_items
    : %empty                            { $$ = new ParserTextureStage(); }
    | stage_items CONSTANTCOLOR colour
        {
            $$ = $1;
            for (int i = 0; i < 4; ++i)
                $$->constantColor[i] = $3->channels[i];
            $$->constantColorProperty = $3->colorProperty;
            $$->hasConstantColor = 1;
            delete $3;
        }
    | stage_items COMBINE combiner      { $$ = $1; $$->colorCombiner = $$->alphaCombiner = $3; }
    | stage_items COMBINE combiner ',' combiner
        {
            $$ = $1;
            $$->colorCombiner = $3;
            $$->alphaCombiner = $5 | 0x00040004u;
        }
    | stage_items MATRIX BRACKETED      { $$ = $1; $$->matrix = PropertyOf($3); }
    ;

combiner
    : source scale_opt                                  { $$ = CombinerCode($1, 0, 0, $2); }
    | source '+' source scale_opt                       { $$ = CombinerCode($1, 2, $3, $4); }
    | source '+' '-' source scale_opt                   { $$ = CombinerCode($1, 3, $4, $5); }
    | source '-' source scale_opt                       { $$ = CombinerCode($1, 4, $3, $4); }
    | source DOT3 source scale_opt                      { $$ = CombinerCode($1, 6, $3, $4); }
    | source DOT3RGBA source scale_opt                  { $$ = CombinerCode($1, 7, $3, $4); }
    | source LERP '(' COMBINERSOURCE ')' source scale_opt { $$ = CombinerCode($1, 0x80 | $4, $6, $7); }
    | source '*' source scale_opt                       { $$ = CombinerCode($1, 1, $3, $4); }
    | source '*' source '+' source scale_opt            { $$ = CombinerCode($1, 0xA0 | $3, $5, $6); }
    | source '*' source '+' '-' source scale_opt        { $$ = CombinerCode($1, 0xC0 | $3, $6, $7); }
    | source '*' source '-' source scale_opt            { $$ = CombinerCode($1, 0xE0 | $3, $5, $6); }
    ;

source
    : COMBINERSOURCE                    { $$ = $1; }
    | ONE '-' COMBINERSOURCE            { $$ = $3 | 8; }
    ;

scale_opt
    : %empty                            { $$ = 1; }
    | DOUBLE                            { $$ = 2; }
    | QUAD                              { $$ = 4; }
    ;

colour
    : '(' value ',' value ',' value ',' value ')'
        {
            $$ = new ParserColor();
            $$->channels[0] = $2;
            $$->channels[1] = $4;
            $$->channels[2] = $6;
            $$->channels[3] = $8;
        }
    | '(' value ',' value ',' value ')'
        {
            $$ = new ParserColor();
            $$->channels[0] = $2;
            $$->channels[1] = $4;
            $$->channels[2] = $6;
            $$->channels[3] = MakeParserValue(1.0f);
        }
    | BRACKETED                         { $$ = new ParserColor(); $$->colorProperty = PropertyOf($1); }
    ;

value
    : NUMBER                            { $$ = MakeParserValue($1); }
    | BRACKETED                         { $$ = MakeParserValue(0, PropertyOf($1)); }
    ;

factor
    : BLENDFACTOR                       { $$ = MakeParserValue(float($1)); }
    | BRACKETED                         { $$ = MakeParserValue(0, PropertyOf($1)); }
    ;

blend_operation
    : BLENDOPVALUE                      { $$ = MakeParserValue(float($1)); }
    | BRACKETED                         { $$ = MakeParserValue(0, PropertyOf($1)); }
    ;

comparison
    : COMPAREFUNC                       { $$ = MakeParserValue(float($1)); }
    | BRACKETED                         { $$ = MakeParserValue(0, PropertyOf($1)); }
    ;

stencil_operation
    : STENCILOP                         { $$ = MakeParserValue(float($1)); }
    | BRACKETED                         { $$ = MakeParserValue(0, PropertyOf($1)); }
    ;

cull_value
    : CULLFACE                          { $$ = MakeParserValue(float($1)); }
    | BRACKETED                         { $$ = MakeParserValue(0, PropertyOf($1)); }
    ;

mask
    : COLORMASKVALUE                    { $$ = MakeParserValue(float($1)); }
    | OFF                               { $$ = MakeParserValue(0); }
    | BRACKETED                         { $$ = MakeParserValue(0, PropertyOf($1)); }
    ;

switch_or_name
    : BRACKETED                         { $$ = MakeParserValue(0, PropertyOf($1)); }
    | ON                                { $$ = MakeParserValue(1); }
    | OFF                               { $$ = MakeParserValue(0); }
    ;

switch
    : ON                                { $$ = 1; }
    | OFF                               { $$ = 0; }
    ;

program_items
    : %empty                            { $$ = new ParserProgram(); }
    | program_items SUBPROGRAM STRING '{'
        {
            Ctx().skipSubProgram = IsRendererExcluded(Ctx().rendererId, $3);
            Ctx().strings->Release($3);
        }
      subprogram_items '}'
        {
            $$ = $1;
            if (Ctx().skipSubProgram)
                delete $6;
            else
                $$->subPrograms.push_back($6);
            Ctx().skipSubProgram = false;
        }
    | program_items SUBPROGRAM '{' subprogram_items '}'
        { $$ = $1; $$->subPrograms.push_back($4); }
    ;

subprogram_items
    : %empty                            { $$ = new ParserSubProgram(); }
    | subprogram_items STRING
        { $$ = $1; std::string text = Take($2); if (Kept($$)) $$->programText.swap(text); }
    | subprogram_items BIND STRING CHANNEL
        {
            $$ = $1;
            const int source = SourceChannel($3);
            if (Kept($$))
                $$->channels.Bind(source, $4, false, Ctx().errors);
        }
    | subprogram_items FLOAT NUMBER BRACKETED
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddValueParam(kParserParamFloat, ToInt($3), 1, n); }
    | subprogram_items VECTOR NUMBER BRACKETED
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddValueParam(kParserParamFloat, ToInt($3), 4, n); }
    | subprogram_items VECTOR NUMBER BRACKETED NUMBER
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddValueParam(kParserParamFloat, ToInt($3), ToInt($5), n); }
    | subprogram_items SCALARINT NUMBER BRACKETED
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddValueParam(kParserParamInt, ToInt($3), 1, n); }
    | subprogram_items VECTORINT NUMBER BRACKETED NUMBER
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddValueParam(kParserParamInt, ToInt($3), ToInt($5), n); }
    | subprogram_items SCALARBOOL NUMBER BRACKETED
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddValueParam(kParserParamBool, ToInt($3), 1, n); }
    | subprogram_items VECTORBOOL NUMBER BRACKETED NUMBER
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddValueParam(kParserParamBool, ToInt($3), ToInt($5), n); }
    | subprogram_items MATRIX NUMBER BRACKETED
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddMatrixParam(ToInt($3), n, 4); }
    | subprogram_items MATRIX NUMBER BRACKETED NUMBER
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddMatrixParam(ToInt($3), n, ToInt($5)); }
    | subprogram_items SETTEXTURE NUMBER BRACKETED TEXDIM NUMBER
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddTextureParam(ToInt($3), n, $5, ToInt($6)); }
    | subprogram_items SETTEXTURE NUMBER BRACKETED TEXDIM
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddTextureParam(ToInt($3), n, $5, ToInt($3)); }
    | subprogram_items SETTEXTURE BRACKETED TEXDIM
        {
            $$ = $1;
            std::string n = Take($3);
            const int unit = int($$->textureParams.size());
            if (Kept($$))
                $$->AddTextureParam(unit, n, $4, unit);
        }
    | subprogram_items KEYWORDS '{' string_list '}'
        { $$ = $1; if (Kept($$)) $$->SetKeywords(*$4); delete $4; }
    | subprogram_items CONSTBUFFER STRING NUMBER
        { $$ = $1; std::string n = Take($3); if (Kept($$)) $$->AddConstantBuffer(n, ToInt($4)); }
    | subprogram_items BINDCB STRING NUMBER
        { $$ = $1; std::string n = Take($3); if (Kept($$)) $$->BindConstantBuffer(n, ToInt($4)); }
    | subprogram_items SETBUFFER NUMBER BRACKETED
        { $$ = $1; std::string n = Take($4); if (Kept($$)) $$->AddBufferParam(ToInt($3), n); }
    ;

string_list
    : %empty                            { $$ = new std::vector<std::string>(); }
    | string_list STRING                { $$ = $1; $$->push_back(Take($2)); }
    ;

%%

int ShaderParser::Parse()
{
    return shaderlang_parse();
}
