/*
 * Owns the OpenGL objects behind a frame and draws meshes, sky, triangles and text into an
 * offscreen target. After Init, a frame runs from BeginFrame and Clear through BeginScene, Prepare
 * and DrawMesh to DrawSky, then Begin2D with the 2D calls, and ends in BlitToWindow or ReadFrame.
 * GPU copies of meshes, textures and texts are made on first use and cached until CollectGarbage
 * drops them. The drawing calls share OpenGL's global state, so each stage sets what it needs and
 * relies on its Begin call having run. Release needs the context still alive.
 */
#include "engine/backend/GraphicsDevice.h"

#include "engine/log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <glad/gl.h>

#include <algorithm>
#include <cstring>

namespace engine::backend {

namespace {

// The one font file used for every text; when it can't be opened, Font() turns text drawing off as
// a whole.
const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The normal is passed on without normalising: a zero normal has to arrive as zero, because the
// fragment shader takes that as the sign of a mesh without normals.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vUV = aUV;
    gl_Position = uViewProjection * world;
}
)";

// The light direction points the way the light travels, hence the minus sign in the dot product.
// Fog blends linearly over its range: with a range of 10 to 50, a point at distance 30 gets f =
// 0.5, half fog colour. The 1e-3 floor avoids a division by zero when start and end are equal.
const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
uniform vec4 uColor;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    vec4 base = uColor * texture(uTexture, vec2(vUV.x, 1.0 - vUV.y));
    float len = length(vNormal);
    // Meshes without normals are shown unlit rather than black.
    vec3 light = vec3(1.0);
    if (len > 1e-4)
        light = uAmbient + uLightColor * max(dot(vNormal / len, -uLightDirection), 0.0);
    vec3 color = base.rgb * light;
    if (uFog == 1) {
        float d = distance(vWorld, uCameraPosition);
        float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
        color = mix(color, uFogColor, f);
    }
    fragColor = vec4(color, base.a);
}
)";

// One triangle covering the screen, without any vertex buffer.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: behind every mesh
}
)";

// Unprojects the pixel onto the near and far planes and uses the direction between them, so the
// sky turns with the camera but doesn't shift as it moves. Both branches give the horizon colour
// at dir.y = 0, so there is no seam. At dir.y = 0.5 the colour is about 66% top; at -0.5 it is
// about 76% ground.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
out vec4 fragColor;
void main() {
    vec4 nearPoint = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    vec3 color = dir.y >= 0.0 ? mix(uHorizon, uTop, pow(dir.y, 0.6)) : mix(uHorizon, uGround, pow(-dir.y, 0.4));
    fragColor = vec4(color, 1.0);
}
)";

// Takes positions in pixels with y pointing down from the top left corner. On an 800 by 600
// target, (0, 0) becomes (-1, 1), (400, 300) the centre and (800, 600) becomes (1, -1).
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Samples v as given, unlike the mesh shader: 2D vertices already use v = 0 for the top row. Plain
// coloured shapes go through the same program with the white texture, which leaves the vertex
// colour unchanged.
const char* kUiFragment = R"(#version 330 core
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUV); }
)";

// Returns 0 on failure, which is never a valid shader name, with the driver's log in error if the
// caller gave one. On success the caller owns the shader.
unsigned CompileShader(GLenum kind, const char* source, std::string* error) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 on failure, having freed whatever it had created by then, so callers need only test
// the result.
unsigned LinkProgram(const char* vertex, const char* fragment, std::string* error) {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A shader that is still attached is only marked for deletion here and goes away with the
    // program, so both can be dropped before the link status is known.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shader does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// The uniforms set this way are vec3, so alpha is dropped.
void SetColor3(GLint location, const Color& c) { glUniform3f(location, c.r, c.g, c.b); }

}  // namespace

GraphicsDevice::GraphicsDevice() = default;

GraphicsDevice::~GraphicsDevice() {
    // Release() must have run while the context was alive; only the fonts are left to close.
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    // Has to follow the closing of the fonts, which belong to SDL_ttf. It runs only if Font() got
    // TTF_Init to succeed, so the two calls stay paired.
    if (ttfStarted_) TTF_Quit();
}

// Needs a current OpenGL context, since the function pointers are looked up through SDL for that
// context. On false, nothing is left allocated and error, if given, holds the reason.
bool GraphicsDevice::Init(std::string* error) {
    int version = gladLoadGL(reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress));
    if (!version) {
        if (error) *error = "the OpenGL functions could not be loaded";
        return false;
    }
    // Folds the version into one number for the comparison: 3.2 gives 32 and is refused, 3.3 gives
    // 33 and 4.1 gives 41.
    if (GLAD_VERSION_MAJOR(version) * 10 + GLAD_VERSION_MINOR(version) < 33) {
        if (error)
            *error = "OpenGL " + std::to_string(GLAD_VERSION_MAJOR(version)) + "." +
                     std::to_string(GLAD_VERSION_MINOR(version)) + " is too old (3.3 core needed)";
        return false;
    }
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* glVersion = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    rendererName_ = std::string(renderer ? renderer : "?") + ", OpenGL " + (glVersion ? glVersion : "?");

    // Each program is linked only if the one before it succeeded, so uiProgram_ alone tells
    // whether all three exist, and error keeps the message of the first failure.
    meshProgram_ = LinkProgram(kMeshVertex, kMeshFragment, error);
    skyProgram_ = meshProgram_ ? LinkProgram(kSkyVertex, kSkyFragment, error) : 0;
    uiProgram_ = skyProgram_ ? LinkProgram(kUiVertex, kUiFragment, error) : 0;
    if (!uiProgram_) {
        Release();
        return false;
    }
    // BeginScene and DrawMesh fetch locations from this table by name, so a uniform added to the
    // mesh shaders must be listed here before they can set it.
    for (const char* name : {"uModel", "uViewProjection", "uNormalMatrix", "uColor", "uTexture", "uLightDirection",
                             "uLightColor", "uAmbient", "uCameraPosition", "uFog", "uFogColor", "uFogRange"})
        uniforms_[name] = glGetUniformLocation(meshProgram_, name);

    // The core profile refuses to draw without a vertex array bound, even when the shader reads no
    // attributes, as with the sky triangle.
    glGenVertexArrays(1, &emptyVao_);
    glGenVertexArrays(1, &uiVao_);
    glGenBuffers(1, &uiVbo_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    glEnableVertexAttribArray(0);
    // Position, UV and colour are read at offsets of 0, 2 and 4 floats, so Vertex2D must keep its
    // members in that order without gaps. The vertex array remembers uiVbo_ by name, which is why
    // Flush2D can later resize that buffer without setting the attributes again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), reinterpret_cast<void*>(4 * sizeof(float)));
    glBindVertexArray(0);

    // One opaque white pixel stands in wherever there is no usable texture: multiplying by it
    // leaves the colour as it is, so the shaders need no untextured variant.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture_);
    glBindTexture(GL_TEXTURE_2D, whiteTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ready_ = true;
    return true;
}

// Frees all OpenGL objects and empties the caches while the context is still current. Names are
// reset to 0 as they go, so a second call does no harm; Init also uses it to clean up after a
// partial start. Fonts are not OpenGL objects and stay open until the destructor.
void GraphicsDevice::Release() {
    if (!glDeleteProgram) return;  // OpenGL never loaded
    // Entries whose mesh was never uploaded still hold the name 0, which OpenGL ignores when
    // deleting.
    for (auto& [key, m] : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    meshes_.clear();
    for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
    textures_.clear();
    for (auto& [key, t] : texts_) glDeleteTextures(1, &t.id);
    texts_.clear();
    DestroyFrameTarget();
    for (unsigned* p : {&meshProgram_, &skyProgram_, &uiProgram_})
        if (*p) glDeleteProgram(*p), *p = 0;
    if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
    if (uiVao_) glDeleteVertexArrays(1, &uiVao_);
    if (uiVbo_) glDeleteBuffers(1, &uiVbo_);
    if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
    emptyVao_ = uiVao_ = uiVbo_ = whiteTexture_ = 0;
    // Init would create a new, empty buffer; a capacity left over from the old one would make
    // Flush2D write into storage that doesn't exist.
    uiVboCapacity_ = 0;
    ready_ = false;
}

// Also zeroes the size, so the next BeginFrame builds a new target and ReadFrame and BlitToWindow
// see that there is none.
void GraphicsDevice::DestroyFrameTarget() {
    if (frameFbo_) glDeleteFramebuffers(1, &frameFbo_);
    if (frameColor_) glDeleteTextures(1, &frameColor_);
    if (frameDepth_) glDeleteRenderbuffers(1, &frameDepth_);
    frameFbo_ = frameColor_ = frameDepth_ = 0;
    frameWidth_ = frameHeight_ = 0;
}

// Selects the offscreen target, rebuilding it only when the size changes. It doesn't clear; the
// contents are those of the last frame, or undefined after a rebuild, until Clear runs.
void GraphicsDevice::BeginFrame(int width, int height) {
    // A size of zero, as a minimised window may report, would make an incomplete framebuffer, so
    // each side is at least one pixel.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // This counter is the clock for text textures: TextTexture stamps entries with it and
    // CollectGarbage judges their age by it.
    ++frame_;
    if (!frameFbo_ || width != frameWidth_ || height != frameHeight_) {
        DestroyFrameTarget();
        glGenTextures(1, &frameColor_);
        glBindTexture(GL_TEXTURE_2D, frameColor_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glGenRenderbuffers(1, &frameDepth_);
        glBindRenderbuffer(GL_RENDERBUFFER, frameDepth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glGenFramebuffers(1, &frameFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, frameColor_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, frameDepth_);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("render: the frame target {}x{} is incomplete", width, height);
        frameWidth_ = width;
        frameHeight_ = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
    glViewport(0, 0, width, height);
}

void GraphicsDevice::Clear(const Color& c) {
    // glClear obeys the depth mask, and both Begin2D and blended meshes leave it off. Without this
    // line the old depth values would stay and hide the new frame.
    glDepthMask(GL_TRUE);
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Meant to follow the opaque meshes, so that only uncovered pixels are shaded, and to precede the
// blended ones: those write no depth, so a later sky would paint over them.
void GraphicsDevice::DrawSky(const Matrix4& inverseViewProjection, const Color& top, const Color& horizon,
                             const Color& ground) {
    // Passes only where the depth is still the cleared far value.
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1.0, exactly the cleared value, so the usual GL_LESS would reject all
    // of it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    glUniformMatrix4fv(glGetUniformLocation(skyProgram_, "uInverseViewProjection"), 1, GL_FALSE,
                       &inverseViewProjection[0][0]);
    SetColor3(glGetUniformLocation(skyProgram_, "uTop"), top);
    SetColor3(glGetUniformLocation(skyProgram_, "uHorizon"), horizon);
    SetColor3(glGetUniformLocation(skyProgram_, "uGround"), ground);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    // Puts back the state BeginScene had set, including the mesh program, so that DrawMesh can
    // carry on without another BeginScene.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glUseProgram(meshProgram_);
}

// Sets the state and the uniforms that stay the same for a whole scene; DrawMesh then sets only
// what differs per mesh. It has to run again after Begin2D, which switches the program and turns
// off depth testing and culling.
void GraphicsDevice::BeginScene(const SceneLighting& l) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Front faces are clockwise seen from outside; the left-handed projection keeps
    // that winding on screen, so clockwise stays front.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(uniforms_["uViewProjection"], 1, GL_FALSE, &l.viewProjection[0][0]);
    glUniform3f(uniforms_["uCameraPosition"], l.cameraPosition.x, l.cameraPosition.y, l.cameraPosition.z);
    // The fragment shader uses this vector in a dot product without normalising it, so its length
    // would otherwise scale the brightness.
    Vector3 d = Vec3::Normalized(l.lightDirection);
    glUniform3f(uniforms_["uLightDirection"], d.x, d.y, d.z);
    SetColor3(uniforms_["uLightColor"], l.lightColor);
    SetColor3(uniforms_["uAmbient"], l.ambient);
    glUniform1i(uniforms_["uFog"], l.fog ? 1 : 0);
    SetColor3(uniforms_["uFogColor"], l.fogColor);
    glUniform2f(uniforms_["uFogRange"], l.fogStart, l.fogEnd);
    glUniform1i(uniforms_["uTexture"], 0);
    glActiveTexture(GL_TEXTURE0);
}

// Returns the GPU copy of a mesh, uploading it on first use and whenever its version has moved on.
// The mesh must not be null. Call it outside 2D drawing, as an upload unbinds the vertex array
// that Begin2D bound.
const GpuMesh& GraphicsDevice::Prepare(const MeshPtr& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    // A new mesh at the address of a freed one must not inherit its buffers' contents.
    bool sameOwner = !gpu.owner.expired() && gpu.owner.lock() == mesh;
    if (!sameOwner || gpu.version != mesh->version()) {
        gpu.owner = mesh;
        Upload(gpu, *mesh);
    }
    return gpu;
}

// Interleaves the mesh into 8 floats per vertex and fills the entry's buffers and bounds. An
// unusable mesh only gets valid = false, on which DrawMesh skips it.
void GraphicsDevice::Upload(GpuMesh& gpu, const Mesh& mesh) {
    const auto& v = mesh.vertices();
    const auto& n = mesh.normals();
    const auto& uv = mesh.uv();
    const auto& t = mesh.triangles();
    // Recorded before the checks, so a broken mesh is examined and warned about once per version
    // rather than in every frame.
    gpu.version = mesh.version();
    gpu.valid = !v.empty() && t.size() >= 3;
    // Indices past the vertices would have the GPU read outside the buffer. Negative ones are
    // refused too, because the int values are later drawn as unsigned.
    for (int i : t)
        if (i < 0 || static_cast<std::size_t>(i) >= v.size()) {
            gpu.valid = false;
            Log::Warning("render: mesh '{}' has a triangle index {} past its {} vertices; not drawn", mesh.name, i,
                         v.size());
            break;
        }
    if (!gpu.valid) return;

    // Normals and UVs count only if there is one per vertex; otherwise zeros are written. Zero
    // normals make the mesh shader show the mesh unlit, and zero UVs make it sample a single point
    // of the texture.
    bool hasNormals = n.size() == v.size(), hasUV = uv.size() == v.size();
    scratch_.resize(v.size() * 8);
    Vector3 lo = v[0], hi = v[0];
    for (std::size_t i = 0; i < v.size(); ++i) {
        float* out = &scratch_[i * 8];
        out[0] = v[i].x, out[1] = v[i].y, out[2] = v[i].z;
        Vector3 normal = hasNormals ? n[i] : Vector3(0);
        out[3] = normal.x, out[4] = normal.y, out[5] = normal.z;
        Vector2 coord = hasUV ? uv[i] : Vector2(0);
        out[6] = coord.x, out[7] = coord.y;
        lo = glm::min(lo, v[i]);
        hi = glm::max(hi, v[i]);
    }
    // A sphere around the bounding box: corners (0, 0, 0) and (2, 2, 2) give centre (1, 1, 1) and
    // radius about 1.73. It encloses every vertex but isn't always the tightest sphere.
    gpu.center = (lo + hi) * 0.5f;
    gpu.radius = glm::length(hi - lo) * 0.5f;

    // The stride of 32 bytes and the offsets 0, 12 and 24 match the 8 floats packed above: three
    // for position, three for normal, two for UV. Change the two together.
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vbo);
        glGenBuffers(1, &gpu.ibo);
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(24));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    } else {
        // The vertex array brings its index buffer along, but the GL_ARRAY_BUFFER binding isn't
        // part of it and has to be set separately.
        glBindVertexArray(gpu.vao);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    }
    // A mesh edited every frame keeps its buffers and rewrites them in place.
    std::size_t vertexBytes = scratch_.size() * sizeof(float), indexBytes = t.size() * sizeof(int);
    // Storage only grows. When a mesh shrinks, old data stays behind the new, which does no harm
    // because indexCount limits what is drawn.
    if (vertexBytes > gpu.vertexCapacity) {
        gpu.vertexCapacity = vertexBytes;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), scratch_.data(), GL_DYNAMIC_DRAW);
    } else {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), scratch_.data());
    }
    if (indexBytes > gpu.indexCapacity) {
        gpu.indexCapacity = indexBytes;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes), t.data(), GL_DYNAMIC_DRAW);
    } else {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), t.data());
    }
    glBindVertexArray(0);
    // Drops an incomplete last triangle: 7 indices count as 6.
    gpu.indexCount = static_cast<int>(t.size() / 3 * 3);
    ++meshUploads_;
    uploadedBytes_ += static_cast<long>(vertexBytes + indexBytes);
}

// Returns a texture name ready for binding, uploading the pixels when they are new or their
// version has changed. An upload leaves the texture bound on the active unit. No texture at all
// gives the white one.
unsigned GraphicsDevice::TextureId(const TexturePtr& pointer) {
    if (!pointer) return whiteTexture_;
    const Texture& texture = *pointer;
    // OpenGL reads width x height x 4 bytes from the pointer without knowing the vector's size, so
    // a 2 by 2 picture must hold exactly 16 bytes to be uploaded.
    if (texture.width() <= 0 || texture.height() <= 0 ||
        texture.image().rgba.size() != static_cast<std::size_t>(texture.width()) * texture.height() * 4)
        return whiteTexture_;
    GpuTexture& gpu = textures_[&texture];
    bool sameOwner = !gpu.owner.expired() && gpu.owner.lock() == pointer;
    if (gpu.id && sameOwner && gpu.version == texture.version()) return gpu.id;
    if (!gpu.id) glGenTextures(1, &gpu.id);
    gpu.owner = pointer;
    gpu.version = texture.version();
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows go up top row first, so t = 0 is the top of the picture; the mesh shader
    // flips v so that a mesh's UV (0, 0) is the picture's bottom left.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture.image().rgba.data());
    // Wrap and smooth are read only during an upload, so changing them on a cached texture takes
    // effect once its version moves.
    GLint wrap = texture.wrap == TextureWrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (texture.smooth) {
        // The mipmapped filter below needs the full chain of levels, which must be rebuilt from
        // the new pixels after each upload.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return gpu.id;
}

// Returns the number of triangles drawn, 0 for an invalid mesh. Needs the mesh program and the
// scene uniforms from BeginScene.
int GraphicsDevice::DrawMesh(const GpuMesh& mesh, const Matrix4& model, const Material& material, bool blended) {
    if (!mesh.valid) return 0;
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Blended surfaces are still tested against the depth of opaque ones but don't write their
        // own, so they don't hide each other. The order of the calls therefore decides how they
        // overlap.
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    // The inverse transpose keeps normals perpendicular to surfaces under uneven scaling: with
    // scale (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0). The shader restores the length.
    glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(model)));
    glUniformMatrix4fv(uniforms_["uModel"], 1, GL_FALSE, &model[0][0]);
    glUniformMatrix3fv(uniforms_["uNormalMatrix"], 1, GL_FALSE, &normalMatrix[0][0]);
    glUniform4f(uniforms_["uColor"], material.color.r, material.color.g, material.color.b, material.color.a);
    glBindTexture(GL_TEXTURE_2D, TextureId(material.texture));
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
    return mesh.indexCount / 3;
}

// Switches to pixel coordinates and draws in call order, without depth. It must follow BeginFrame,
// whose target size it hands to the shader, and precede the 2D draws, since Flush2D sets neither
// the program nor the vertex array.
void GraphicsDevice::Begin2D() {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that the target stays opaque: alpha 0.5 drawn over 1.0 gives
    // 0.5 + 0.5 = 1.0, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram_);
    glUniform2f(glGetUniformLocation(uiProgram_, "uScreen"), static_cast<float>(frameWidth_),
                static_cast<float>(frameHeight_));
    glUniform1i(glGetUniformLocation(uiProgram_, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao_);
}

// The shared end of DrawTriangles2D and DrawText: one draw call per batch, with one texture. Fewer
// than 3 vertices draw nothing, and leftovers after the last full triangle are ignored.
void GraphicsDevice::Flush2D(const std::vector<Vertex2D>& vertices, unsigned textureId) {
    if (vertices.size() < 3) return;
    glBindTexture(GL_TEXTURE_2D, textureId);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
    std::size_t bytes = vertices.size() * sizeof(Vertex2D);
    if (bytes > uiVboCapacity_) {
        // At least doubling keeps reallocations rare: from a capacity of 1000 bytes, a batch of
        // 1100 gets 2000, while one of 5000 gets exactly 5000.
        uiVboCapacity_ = std::max(bytes, uiVboCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVboCapacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 3 * 3));
    ++drawCalls_;
}

void GraphicsDevice::DrawTriangles2D(const std::vector<Vertex2D>& vertices, const TexturePtr& texture) {
    Flush2D(vertices, TextureId(texture));
}

// Actually opens the font at size 16, so the answer reflects a real attempt, and the opened font
// stays cached.
bool GraphicsDevice::hasFont() { return Font(16) != nullptr; }

// Opens each pixel size once and keeps it until the destructor. The first failure sets
// fontMissing_, after which every call returns null at once, so the warning appears a single time
// and the disk isn't tried again.
TTF_Font* GraphicsDevice::Font(int pixelSize) {
    if (fontMissing_) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 512);
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    if (!ttfStarted_) {
        if (TTF_Init() != 0) {
            Log::Warning("render: SDL_ttf does not start ({}); texts are not drawn", TTF_GetError());
            fontMissing_ = true;
            return nullptr;
        }
        ttfStarted_ = true;
    }
    TTF_Font* font = TTF_OpenFont(kFontPath, pixelSize);
    if (!font) {
        Log::Warning("render: no font at {} (install fonts-dejavu-core); texts are not drawn", kFontPath);
        fontMissing_ = true;
        return nullptr;
    }
    fonts_[pixelSize] = font;
    return font;
}

// Finds or renders the texture for one text at one size. Null means there is nothing to draw: no
// font, an empty text or a failed rendering.
const GraphicsDevice::TextEntry* GraphicsDevice::TextTexture(const std::string& text, int pixelSize) {
    auto key = std::make_pair(text, pixelSize);
    if (auto it = texts_.find(key); it != texts_.end()) {
        // Marks the entry as in use, so a text drawn in every frame is rendered once and never
        // ages out.
        it->second.lastUsed = frame_;
        return &it->second;
    }
    TTF_Font* font = Font(pixelSize);
    if (!font || text.empty()) return nullptr;
    // White glyphs; the colour comes from the vertices, so one texture serves every colour.
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!rendered) return nullptr;
    // On little-endian machines this format lies in memory as R, G, B, A bytes, the order that
    // GL_RGBA with unsigned bytes expects.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(rendered);
    if (!rgba) return nullptr;
    TextEntry entry;
    entry.width = rgba->w;
    entry.height = rgba->h;
    entry.lastUsed = frame_;
    glGenTextures(1, &entry.id);
    glBindTexture(GL_TEXTURE_2D, entry.id);
    // SDL may pad the rows of a surface, so OpenGL is told the real row length in pixels, at 4
    // bytes each. It is reset to 0 after the upload, or TextureId's tightly packed pictures would
    // be read with the wrong stride.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rgba->pitch / 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, rgba->w, rgba->h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba->pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SDL_FreeSurface(rgba);
    return &texts_.emplace(key, entry).first->second;
}

// Asks the font for the size without rendering or caching anything. Zero for both sides means no
// font or a failed measurement.
Vector2 GraphicsDevice::MeasureText(const std::string& text, int pixelSize) {
    TTF_Font* font = Font(pixelSize);
    if (!font) return {0, 0};
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return {0, 0};
    return {static_cast<float>(w), static_cast<float>(h)};
}

// y is the top of the text; x is its left edge, middle or right edge depending on align. For a
// text 40 pixels wide at x = 100, the quad starts at 100, 80 or 60.
void GraphicsDevice::DrawText(const std::string& text, int pixelSize, float x, float y, const Color& color,
                              TextAlign align) {
    const TextEntry* t = TextTexture(text, pixelSize);
    if (!t) return;
    float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    if (align == TextAlign::Center) x -= w * 0.5f;
    if (align == TextAlign::Right) x -= w;
    std::vector<Vertex2D> quad = {{x, y, 0, 0, color},         {x + w, y, 1, 0, color}, {x + w, y + h, 1, 1, color},
                                  {x, y, 0, 0, color},         {x + w, y + h, 1, 1, color},
                                  {x, y + h, 0, 1, color}};
    Flush2D(quad, t->id);
}

// Copies the frame into out with the top row first. glReadPixels waits for the drawing to finish,
// so this is slow. If it returns false, out is untouched.
bool GraphicsDevice::ReadFrame(Image& out, std::string* error) {
    if (!frameFbo_) {
        if (error) *error = "nothing has been drawn yet";
        return false;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(frameWidth_) * frameHeight_ * 4);
    glReadPixels(0, 0, frameWidth_, frameHeight_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    out.width = frameWidth_;
    out.height = frameHeight_;
    out.rgba.resize(bottomUp.size());
    std::size_t row = static_cast<std::size_t>(frameWidth_) * 4;
    // OpenGL delivers the bottom row first, so the rows are swapped end to end: at height 3, row 0
    // of the picture comes from row 2.
    for (int y = 0; y < frameHeight_; ++y)
        std::memcpy(&out.rgba[static_cast<std::size_t>(y) * row],
                    &bottomUp[static_cast<std::size_t>(frameHeight_ - 1 - y) * row], row);
    // The blend keeps destination alpha for UI; a picture of the screen is opaque.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

// Copies only the colour to the window's back buffer, stretching it if the sizes differ; showing
// it is left to the caller.
void GraphicsDevice::BlitToWindow(int windowWidth, int windowHeight) {
    if (!frameFbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, frameWidth_, frameHeight_, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
    // Makes the offscreen target current again, so later drawing doesn't land in the window.
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo_);
}

// Blocks until the GPU has completed everything submitted so far, which lets a caller measure the
// wait.
void GraphicsDevice::Finish() { glFinish(); }

// Frees the GPU copies of meshes and textures whose owners are gone. The entries hold weak
// references, so the cache itself doesn't keep anything alive. Needs the current context, and
// references obtained from Prepare to erased entries become invalid.
void GraphicsDevice::CollectGarbage() {
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (it->second.owner.expired()) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->second.id);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    // Texts change with the game (a countdown); keep only the recent ones.
    for (auto it = texts_.begin(); it != texts_.end();) {
        // A text last drawn in frame 10 survives through frame 130 and goes at 131. If it is
        // needed again, TextTexture simply renders it anew.
        if (frame_ - it->second.lastUsed > 120) {
            glDeleteTextures(1, &it->second.id);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::backend
