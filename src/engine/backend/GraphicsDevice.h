#pragma once
// The OpenGL side of drawing: shaders, the meshes and textures uploaded to the
// GPU, the frame target every frame is drawn into (so that a screenshot reads
// the same pixels the window shows), 2D triangles for UI and text. It needs a
// current OpenGL 3.3 core context; Window creates one and owns this device.

#include "engine/image.h"
#include "engine/math.h"
#include "engine/mesh.h"
#include "engine/texture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace engine::backend {

// A mesh as the GPU holds it, with the bounds the renderer culls by.
struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    std::size_t vertexCapacity = 0, indexCapacity = 0;  // in bytes
    int indexCount = 0;
    std::uint64_t version = 0;
    std::weak_ptr<const Mesh> owner;
    Vector3 center{0};
    float radius = 0;
    bool valid = false;  // false for a mesh whose triangles point past its vertices
};

struct SceneLighting {
    Matrix4 viewProjection{1.0f};
    Vector3 cameraPosition{0};
    Vector3 lightDirection{0, -1, 0};  // the way the light travels
    Color lightColor = Color::White();
    Color ambient{0.4f, 0.4f, 0.4f, 1};
    bool fog = false;
    Color fogColor = Color::White();
    float fogStart = 0, fogEnd = 1;
};

// One corner of a 2D triangle, in pixels with the origin at the top left.
struct Vertex2D {
    float x, y, u, v;
    Color color;
};

enum class TextAlign { Left, Center, Right };

class GraphicsDevice {
public:
    GraphicsDevice();
    ~GraphicsDevice();
    GraphicsDevice(const GraphicsDevice&) = delete;
    GraphicsDevice& operator=(const GraphicsDevice&) = delete;

    // Loads OpenGL through the current context and builds the shaders.
    bool Init(std::string* error);
    // Frees every GPU object; call while the context is still current.
    void Release();
    bool ready() const { return ready_; }
    const std::string& rendererName() const { return rendererName_; }

    // Binds the frame target, resized to width x height when needed.
    void BeginFrame(int width, int height);
    int frameWidth() const { return frameWidth_; }
    int frameHeight() const { return frameHeight_; }
    void Clear(const Color& color);
    // A gradient by the height of the view direction, on the pixels that no
    // geometry has covered yet: drawn after the opaque meshes at the far plane
    // with the depth test, so a covered pixel costs no sky shading. Leaves the
    // scene state (BeginScene) in place for the blended meshes that follow.
    void DrawSky(const Matrix4& inverseViewProjection, const Color& top, const Color& horizon, const Color& ground);

    void BeginScene(const SceneLighting& lighting);
    // Uploads the mesh if it is new or its version changed.
    const GpuMesh& Prepare(const MeshPtr& mesh);
    // Returns the number of triangles drawn.
    int DrawMesh(const GpuMesh& mesh, const Matrix4& model, const Material& material, bool blended);

    void Begin2D();
    // Triangles in threes; `texture` null draws plain colour.
    void DrawTriangles2D(const std::vector<Vertex2D>& vertices, const TexturePtr& texture);
    // A line of text with DejaVu Sans (or nothing when no font could be found);
    // `x` is the left, centre or right of the line by `align`, `y` its top.
    void DrawText(const std::string& text, int pixelSize, float x, float y, const Color& color,
                  TextAlign align = TextAlign::Left);
    Vector2 MeasureText(const std::string& text, int pixelSize);
    bool hasFont();

    // The frame target's pixels, top row first.
    bool ReadFrame(Image& out, std::string* error);
    // Copies the frame target to the window's back buffer.
    void BlitToWindow(int windowWidth, int windowHeight);
    void Finish();

    // Drops GPU copies of meshes and textures that no longer exist.
    void CollectGarbage();

    long meshUploads() const { return meshUploads_; }
    long uploadedBytes() const { return uploadedBytes_; }
    int drawCalls() const { return drawCalls_; }
    void ResetDrawCalls() { drawCalls_ = 0; }

private:
    struct GpuTexture {
        unsigned id = 0;
        std::uint64_t version = 0;
        std::weak_ptr<const Texture> owner;
    };
    struct TextEntry {
        unsigned id = 0;
        int width = 0, height = 0;
        long lastUsed = 0;
    };

    void Upload(GpuMesh& gpu, const Mesh& mesh);
    unsigned TextureId(const TexturePtr& texture);
    TTF_Font* Font(int pixelSize);
    const TextEntry* TextTexture(const std::string& text, int pixelSize);
    void Flush2D(const std::vector<Vertex2D>& vertices, unsigned textureId);
    void DestroyFrameTarget();

    bool ready_ = false;
    std::string rendererName_;
    unsigned meshProgram_ = 0, skyProgram_ = 0, uiProgram_ = 0;
    std::unordered_map<std::string, int> uniforms_;
    unsigned emptyVao_ = 0, uiVao_ = 0, uiVbo_ = 0;
    std::size_t uiVboCapacity_ = 0;
    unsigned whiteTexture_ = 0;
    unsigned frameFbo_ = 0, frameColor_ = 0, frameDepth_ = 0;
    int frameWidth_ = 0, frameHeight_ = 0;

    std::unordered_map<const Mesh*, GpuMesh> meshes_;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    std::map<std::pair<std::string, int>, TextEntry> texts_;
    std::map<int, TTF_Font*> fonts_;
    bool fontMissing_ = false;
    bool ttfStarted_ = false;
    long frame_ = 0;

    long meshUploads_ = 0;
    long uploadedBytes_ = 0;
    int drawCalls_ = 0;
    std::vector<float> scratch_;
};

}  // namespace engine::backend
