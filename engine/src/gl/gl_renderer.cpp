// GLES2 renderer: queues quads per frame, sorts them by global z (stable), merges runs
// with the same texture, blend function and clip into batches, and draws each batch
// from vertex buffers that keep their storage from frame to frame (a small ring, filled
// with sub-data updates) with a shared, static index buffer.
#include "e2d/gl_renderer.hpp"

#include <GLES2/gl2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "e2d/base.hpp"
#include "nodes/embedded_image.hpp"

namespace e2d {
namespace {

// Without 32-bit indices (an extension in GLES2) one draw call covers at most this many
// quads, so that 16-bit indices reach every corner.
constexpr std::size_t kShortIndexQuads = 65536 / 4;
// Vertex buffers in turn, one per flush: a flush never writes into the buffer the
// previous one (maybe still in flight on a GPU) reads from.
constexpr std::size_t kRing = 3;

// Upload copies for a render thread up to this size stay allocated between frames.
constexpr std::size_t kKeptPixelBytes = 1 << 20;
// Pictures prepared ahead go up band by band, this many pixel bytes a frame in all (about
// two milliseconds of decoding), in bands of at most kBandRows rows.
constexpr std::size_t kStreamBytesPerFrame = 512 << 10;
constexpr int kBandRows = 32;

constexpr GLuint kAttrPos = 0, kAttrUv = 1, kAttrColor = 2, kAttrMap = 3;
// A window with more than this many times the design's pixels is drawn through a canvas
// of the design's size.
constexpr float kCanvasAbove = 1.5f;

const char* const kVertexShader = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_color;
uniform vec4 u_proj;
varying vec2 v_uv;
varying vec4 v_color;
void main() {
    gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
}
)";

const char* const kTexturedFragment = R"(
precision mediump float;
uniform sampler2D u_tex;
varying vec2 v_uv;
varying vec4 v_color;
void main() { gl_FragColor = texture2D(u_tex, v_uv) * v_color; }
)";

// A picture sampled where each pixel lies (see drawPictureParts): its texture coordinates
// are an affine map of the pixel's position, the same for every part of it. Each corner
// carries the map (a_uv and a_map) and the opacity.
const char* const kMappedVertex = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_map;
attribute vec4 a_color;
uniform vec4 u_proj;
varying vec3 v_u;
varying vec3 v_v;
varying float v_alpha;
void main() {
    gl_Position = vec4(a_pos * u_proj.xy + u_proj.zw, 0.0, 1.0);
    v_u = vec3(a_uv, a_map.x);
    v_v = a_map.yzw;
    v_alpha = a_color.a;
}
)";

// KEEP: what of the picture's area is kept; outside it, parts reaching past the picture
// are clear. Only across the borders they reach past is it tested (see kKeep).
const char* const kMappedFragment = R"(
precision highp float;
uniform sampler2D u_tex;
varying vec3 v_u;
varying vec3 v_v;
varying float v_alpha;
void main() {
    vec3 at = vec3(gl_FragCoord.xy, 1.0);
    vec2 uv = vec2(dot(at, v_u), dot(at, v_v));
    vec4 t = texture2D(u_tex, uv);
    gl_FragColor = vec4(t.rgb, t.a * v_alpha * KEEP);
}
)";
// By the borders parts reach past: none, the left or right, the top or bottom, both.
const char* const kKeep[4] = {"1.0", "float(uv.x == clamp(uv.x, 0.0, 1.0))", "float(uv.y == clamp(uv.y, 0.0, 1.0))",
                              "float(uv == clamp(uv, 0.0, 1.0))"};

const char* const kSolidFragment = R"(
precision mediump float;
varying vec2 v_uv;
varying vec4 v_color;
void main() { gl_FragColor = v_color; }
)";

// What lives as long as a renderer and its context: the bytes of its textures, and the
// GL names of textures that are gone, deleted when the next frame is played.
struct Life {
    std::size_t textureBytes = 0;
    std::vector<GLuint> deadTextures, deadFbos;
};

// A texture's GL names. `owner` ties them to the renderer (and so the context) that made
// them: after that renderer is gone the names mean nothing, so they are neither deleted
// nor used. The names are made where GL commands are played; a recorded frame keeps every
// GpuTexture it uses alive until it has been played, so when the last handle goes (on the
// recording thread) no frame still in flight uses the names.
struct GpuTexture {
    GLuint tex = 0;
    GLuint fbo = 0;
    bool fboAsked = false;      // a framebuffer for it is recorded (the recording side's view)
    bool coverage = false;      // two bytes a texel, both the coverage (the labels' glyph page)
    bool nearest = false;       // its filter is GL_NEAREST now (played side only)
    std::uint32_t version = 0;  // of the texture's pixels when uploaded
    std::size_t bytes = 0;
    int width = 0, height = 0;
    std::string name;
    std::weak_ptr<Life> owner;
    // A picture prepared ahead goes up band by band, decoded as it goes (so no whole CPU
    // copy sits beside the GL one). Only the playing side touches `rows` and `brokenBy`
    // once recorded; `streaming` tells the recording side when they are done with.
    std::unique_ptr<detail::PngRows> rows;
    std::string brokenBy;
    std::atomic<bool> streaming{false};
    GpuTexture() = default;
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;
    ~GpuTexture() {
        const auto life = owner.lock();
        if (!life) return;
        life->textureBytes -= bytes;
        if (fbo) life->deadFbos.push_back(fbo);
        if (tex) life->deadTextures.push_back(tex);
    }
};

// What was drawn into a render target since it was last cleared: each pass and the calls
// it got. The target's pixels live only in its GL context, so a new context draws these
// again to have them back.
struct TargetHistory {
    struct Step {
        enum class Kind : std::uint8_t { Quads, PushClip, PopClip } kind;
        Ptr<Texture> texture;  // Quads: kept, so it can be drawn again
        BlendFunc blend;
        float z = 0;
        Rect clip;  // PushClip
        std::vector<Quad> quads;
    };
    struct Pass {
        std::optional<Color4F> clear;
        std::vector<Step> steps;
    };
    std::vector<Pass> passes;
    std::size_t bytes = 0;  // about what the steps take

    // A pass begins; one that clears makes everything before it needless.
    void begin(std::optional<Color4F> clear) {
        if (clear) {
            passes.clear();
            bytes = 0;
        }
        passes.push_back({clear, {}});
    }
    void add(Step step) {
        bytes += sizeof(Step) + step.quads.size() * sizeof(Quad);
        passes.back().steps.push_back(std::move(step));
    }
};

// What a Texture keeps of this renderer: a handle on its GL names, shared with the frames
// in flight that use them, and for a render target what was drawn into it (which outlives
// the names: a handle made in a new context takes it over).
struct GpuHandle final : GpuData {
    std::shared_ptr<GpuTexture> gt;
    std::unique_ptr<TargetHistory> history;
};

GLenum glFactor(BlendFactor f) {
    switch (f) {
        case BlendFactor::Zero: return GL_ZERO;
        case BlendFactor::One: return GL_ONE;
        case BlendFactor::SrcColor: return GL_SRC_COLOR;
        case BlendFactor::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::SrcAlpha: return GL_SRC_ALPHA;
        case BlendFactor::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::DstAlpha: return GL_DST_ALPHA;
        case BlendFactor::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::DstColor: return GL_DST_COLOR;
        case BlendFactor::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

GLuint compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char msg[1024] = {};
        glGetShaderInfoLog(s, sizeof msg, nullptr, msg);
        logf("renderer: shader does not compile: %s", msg);
    }
    return s;
}

struct Program {
    GLuint id = 0;
    GLint proj = -1;

    void build(const char* fragment, const char* vertex = kVertexShader) {
        GLuint vs = compile(GL_VERTEX_SHADER, vertex);
        GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
        id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glBindAttribLocation(id, kAttrPos, "a_pos");
        glBindAttribLocation(id, kAttrUv, "a_uv");
        glBindAttribLocation(id, kAttrColor, "a_color");
        glBindAttribLocation(id, kAttrMap, "a_map");
        glLinkProgram(id);
        GLint ok = 0;
        glGetProgramiv(id, GL_LINK_STATUS, &ok);
        if (!ok) {
            char msg[1024] = {};
            glGetProgramInfoLog(id, sizeof msg, nullptr, msg);
            logf("renderer: program does not link: %s", msg);
        }
        glDeleteShader(vs);
        glDeleteShader(fs);
        proj = glGetUniformLocation(id, "u_proj");
        GLint sampler = glGetUniformLocation(id, "u_tex");
        if (sampler >= 0) {
            glUseProgram(id);
            glUniform1i(sampler, 0);
        }
    }
};

// A queued drawQuads call. `seq` is the submission order, so sorting on (z, seq) is stable.
struct Command {
    float z;
    std::uint32_t seq;
    Texture* texture;
    BlendFunc blend;
    std::uint32_t clip;   // index into clips_ (0 = none)
    std::uint32_t first;  // first quad in quads_
    std::uint32_t count;
    bool nearest;           // every quad shows its texels one to one (see texelExact)
    bool mapped = false;    // parts of pictures, two quads of storage each (see drawPictureParts)
    std::uint8_t past = 0;  // mapped: the borders its parts reach past (see kKeep)
};

// A GL target as recorded: the size it is drawn at and the design space mapped onto it.
// `texture` is null for the window.
struct Target {
    GpuTexture* texture;
    int width, height;
    Size space;
};

// One recorded GL step. Plain data, so a frame's steps live in one reused vector.
enum class OpKind : std::uint8_t { Target, Clear, Upload, Framebuffer, Draw };
struct Op {
    OpKind kind;
    GpuTexture* texture = nullptr;         // Target (null: window), Upload, Framebuffer, Draw (null: solid)
    BlendFunc blend;                       // Draw
    bool scissor = false;                  // Draw: `box` is its scissor box
    bool nearest = false;                  // Draw: sampled nearest (the same pixels, see texelExact)
    bool mapped = false;                   // Draw: parts of pictures (see drawPictureParts)
    std::uint8_t past = 0;                 // Draw, mapped: the borders its parts reach past (see kKeep)
    bool taken = false;                    // Upload: `pixels` are Frame::taken[first], freed once uploaded
    int box[4] = {};                       // Target: width, height; Upload: width, height; Draw: scissor x, y, w, h
    float f[4] = {};                       // Target: projection; Clear: premultiplied colour
    std::size_t first = 0;                 // Draw: first quad in Frame::quads; Upload: offset in Frame::pixels
    std::size_t count = 0;                 // Draw: quads; Upload: bytes (0: no pixels)
    const std::uint8_t* pixels = nullptr;  // Upload: the picture's own pixels or those in Frame::taken
};

// The same GL step, with the same textures: Target, Clear and Draw only (an upload or a new
// framebuffer changes what is in GL, so it never repeats one).
bool sameStep(const Op& a, const Op& b) {
    if (a.kind != b.kind || a.texture != b.texture) return false;
    switch (a.kind) {
        case OpKind::Target:
        case OpKind::Clear:
            return std::equal(a.box, a.box + 2, b.box) &&
                   std::equal(a.f, a.f + 4, b.f, [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; });
        case OpKind::Draw:
            return a.blend == b.blend && a.scissor == b.scissor && a.nearest == b.nearest && a.mapped == b.mapped &&
                   a.past == b.past && std::equal(a.box, a.box + 4, b.box) && a.first == b.first && a.count == b.count;
        case OpKind::Upload:
        case OpKind::Framebuffer: break;
    }
    return false;
}

// Everything one hand-over carries. Its vectors keep their storage when cleared.
struct Frame {
    std::vector<Op> ops;
    std::vector<Quad> quads;
    std::vector<std::uint8_t> pixels;               // uploads' pixels, copied in
    std::vector<std::vector<std::uint8_t>> taken;   // uploads' pixels, moved in (freed once played)
    std::vector<std::shared_ptr<GpuTexture>> keep;  // alive until played
    std::vector<GLuint> deadTextures, deadFbos;     // deleted before the steps
    std::vector<GpuTexture*> brokenTargets;         // framebuffers GL would not complete
    std::vector<GpuTexture*> streams;               // pictures going on up (kept alive by `keep`)
    bool swap = false;
    bool empty() const { return ops.empty() && deadTextures.empty() && deadFbos.empty() && streams.empty() && !swap; }
    void clear() {
        ops.clear();
        quads.clear();
        pixels.clear();
        taken.clear();
        keep.clear();
        deadTextures.clear();
        deadFbos.clear();
        brokenTargets.clear();
        streams.clear();
        swap = false;
    }
};

class GlesRenderer final : public GlRenderer {
public:
    GlesRenderer(Size framebuffer, Size design, GlThreading threading, GlContext context)
        : fb_(framebuffer), design_(design), context_(std::move(context)) {
        makeGlObjects();
        clips_.reserve(16);
        clipStack_.reserve(16);
        if (threading == GlThreading::RenderThread) {
            if (context_.release) context_.release();
            worker_ = std::thread([this] { work(); });
        }
    }

    ~GlesRenderer() override {
        finish();
        if (worker_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            wake_.notify_all();
            worker_.join();
            if (context_.bind) context_.bind();
        }
        for (Frame& f : frames_) f.clear();
        if (lost_) return;  // nothing of ours is left in GL
        glDeleteTextures(GLsizei(life_->deadTextures.size()), life_->deadTextures.data());
        glDeleteFramebuffers(GLsizei(life_->deadFbos.size()), life_->deadFbos.data());
        deleteGlObjects();
    }

    // ---- losing the context and making it again ----------------------------------------

    void contextLost() override {
        if (lost_) return;
        lost_ = true;
        shownKnown_ = false;
        finish();  // drops what was recorded: it has no context to go to
        onPlayingSide([this] {
            forgetGlObjects();
            if (threaded() && context_.release) context_.release();
        });
        forgetTextures();
    }

    void contextRestored() override {
        if (!lost_) return;
        finish();
        // Frames recorded while there was no context were dropped: what they made is not in GL.
        forgetTextures();
        lost_ = false;
        onPlayingSide([this] {
            if (threaded() && context_.bind) context_.bind();
            makeGlObjects();
        });
    }

    void resize(Size framebufferPixels) override { fb_ = framebufferPixels; }
    Size framebufferSize() const override { return fb_; }

    void beginFrame(Color4F clear) override {
        commands_.clear();
        quads_.clear();
        covers_.clear();
        coming_.clear();
        clips_.assign(1, Rect());
        clipStack_.assign(1, 0);
        mergeFloor_ = 0;
        unsorted_ = false;
        lastZ_ = -INFINITY;
        bindTarget(frameTarget());
        recordClear(clear);
    }

    void endFrame() override {
        if (canvas_) drawThroughCanvas();
        else flush(0);
        commands_.clear();
        quads_.clear();
        covers_.clear();
        coming_.clear();
        lastDrawCalls_ = drawCalls_;
        drawCalls_ = 0;
        lastPixels_ = pixels_;
        pixels_ = 0;
        if (!threaded()) play(/*windowFrame=*/true);
    }

    // Quads wholly outside what can show are dropped here, so they neither cost a
    // vertex nor break a batch. A call like the one before it (same z, texture, blend
    // and clip) extends that command.
    void drawQuads(Texture* texture, BlendFunc blend, float globalZ, const Quad* quads, std::size_t count) override {
        if (texture && texture->isTarget() && !current(*texture)) redrawLost(*texture, std::nullopt);
        if (recording_)
            recording_->add({TargetHistory::Step::Kind::Quads,
                             Ptr<Texture>(texture),
                             blend,
                             globalZ,
                             Rect(),
                             {quads, quads + count}});
        const std::size_t before = quads_.size();
        bool nearest = texture != nullptr;
        for (std::size_t i = 0; i < count; ++i)
            if (!outside(quads[i]) && !changesNothing(quads[i], blend)) {
                quads_.push_back(quads[i]);
                pixels_ += coveredPixels(quads[i]);
                nearest = nearest && texelExact(quads[i], *texture) && large(quads[i]);
            }
        addCommand(texture, blend, globalZ, before, nearest, false, 0);
    }

    // Each part is drawn sampling the picture where each of its pixels lies in `picture`
    // (an affine map of the pixel's position), so the parts show exactly the pixels the
    // whole quad would, however they cut it. Stored as two quads a part: the corners
    // interleaved with the map. Drawn into a render target (whose drawing is kept to be
    // played again), without that shader, or for any other blend or tint, the whole quad
    // is drawn instead.
    void drawPictureParts(Texture* texture, BlendFunc blend, float globalZ, const Quad& picture, const Quad* parts,
                          std::size_t count) override {
        float m[6];
        const Color4B c = picture.v[0].color;  // the shader takes the opacity alone
        const bool plain = blend == BlendFunc::straight() && c.r == 255 && c.g == 255 && c.b == 255;
        if (recording_ || !mappedShader_ || !texture || !plain || !pictureMap(picture, m)) {
            drawQuads(texture, blend, globalZ, &picture, 1);
            return;
        }
        const std::size_t before = quads_.size();
        // A tenth of a texel past a border counts as past it.
        const float pastU = 0.1f / float(texture->width()), pastV = 0.1f / float(texture->height());
        std::uint8_t past = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (outside(parts[i])) continue;
            pixels_ += coveredPixels(parts[i]);
            Vertex v[8];
            for (int k = 0; k < 4; ++k) {
                const float x = parts[i].v[k].x * toPixels_[0], y = parts[i].v[k].y * toPixels_[1];
                const float u = m[0] * x + m[1] * y + m[2], w = m[3] * x + m[4] * y + m[5];
                if (u < -pastU || u > 1 + pastU) past |= 1;
                if (w < -pastV || w > 1 + pastV) past |= 2;
                v[2 * k] = {parts[i].v[k].x, parts[i].v[k].y, m[0], m[1], c};
                v[2 * k + 1] = {m[2], m[3], m[4], m[5], c};
            }
            quads_.push_back({{v[0], v[1], v[2], v[3]}});
            quads_.push_back({{v[4], v[5], v[6], v[7]}});
        }
        addCommand(texture, blend, globalZ, before, false, true, past);
    }

    void covers(const Quad* areas, std::size_t count) override { coming_.assign(areas, areas + count); }

    // A clip applies to the quads queued while it is pushed, wherever their global z
    // sorts them, so each command carries the clip that was current when it came in.
    void pushClip(float globalZ, const Rect& world) override {
        if (recording_)
            recording_->add({TargetHistory::Step::Kind::PushClip, nullptr, BlendFunc(), globalZ, world, {}});
        Rect r = world;
        const std::uint32_t outer = clipStack_.back();
        if (outer != 0) r = intersect(clips_[outer], r);
        clips_.push_back(r);
        clipStack_.push_back(std::uint32_t(clips_.size() - 1));
        updateVisible();
    }

    void popClip(float globalZ) override {
        if (recording_)
            recording_->add({TargetHistory::Step::Kind::PopClip, nullptr, BlendFunc(), globalZ, Rect(), {}});
        if (clipStack_.size() > 1) clipStack_.pop_back();
        updateVisible();
    }

    void renderToTexture(Texture& target, std::optional<Color4F> clear,
                         const std::function<void(Renderer&)>& draw) override {
        if (!current(target)) redrawLost(target, clear);
        const std::shared_ptr<GpuTexture> gt = gpuTexture(target);
        TargetHistory& history = historyOf(target);
        history.begin(clear);
        TargetHistory* const outerHistory = recording_;
        recording_ = &history;
        building().keep.push_back(gt);  // the target may go before its pass is played
        if (!gt->fboAsked) {
            gt->fboAsked = true;
            Op op{OpKind::Framebuffer};
            op.texture = gt.get();
            building().ops.push_back(op);
        }
        // Nested inside a frame: what the frame queued so far stays queued, and the
        // target's own commands go after it and are recorded and dropped here.
        const std::size_t firstCommand = commands_.size(), firstQuad = quads_.size(), firstCover = covers_.size();
        coming_.clear();
        const bool unsorted = unsorted_;
        const float lastZ = lastZ_;
        const std::size_t outerClipDepth = clipStack_.size(), mergeFloor = mergeFloor_;
        clipStack_.push_back(0);  // the frame's clip does not reach into the target
        mergeFloor_ = firstCommand;
        unsorted_ = false;
        lastZ_ = -INFINITY;

        bindTarget({gt.get(), target.width(), target.height(), target.size()});
        if (clear) recordClear(*clear);
        draw(*this);
        recording_ = outerHistory;
        flush(firstCommand);

        commands_.resize(firstCommand);
        quads_.resize(firstQuad);
        covers_.resize(firstCover);
        clipStack_.resize(outerClipDepth);
        mergeFloor_ = mergeFloor;
        unsorted_ = unsorted;
        lastZ_ = lastZ;
        bindTarget(canvas_ ? canvasTarget() : windowTarget());
        // Inline, the target holds the result when this returns, as it would without
        // recording.
        if (!threaded()) play();
        keepHistorySmall(target, *gt, history);
    }

    // A picture file goes up over the next frames, decoded band by band as it goes; any
    // other picture is uploaded with the next frame.
    void prepare(Texture& t) override {
        if (current(t)) return;
        auto rows = t.openRows();
        if (!rows) {
            gpuTexture(t);
            return;
        }
        std::shared_ptr<GpuTexture> gt = adopt(t);
        gt->rows = std::move(rows);
        gt->streaming = true;
        streaming_.push_back(std::move(gt));
    }

    std::size_t drawCallsLastFrame() const override { return lastDrawCalls_; }
    double pixelsLastFrame() const override { return lastPixels_; }
    std::size_t textureBytes() const override { return life_->textureBytes; }

    void present() override {
        if (!threaded()) {
            play();
            if (context_.swap && !lost_) context_.swap();
            return;
        }
        building().swap = bool(context_.swap);
        handOver();
    }

    void finish() override {
        if (!threaded()) {
            play();
            return;
        }
        handOver();
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return playing_ == nullptr; });
        lock.unlock();
        recycle(frames_[1 - building_]);
    }

    void withContext(const std::function<void()>& call) override {
        shownKnown_ = false;  // the call may draw
        reading(call);
    }

    std::vector<std::uint8_t> readPixels() override {
        const int w = int(fb_.width), h = int(fb_.height);
        std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
        reading([&] {
            glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        });
        // GL rows run bottom to top.
        const std::size_t row = std::size_t(w) * 4;
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(px.begin() + std::ptrdiff_t(y * row), px.begin() + std::ptrdiff_t((y + 1) * row),
                             px.begin() + std::ptrdiff_t((h - 1 - y) * row));
        return px;
    }

private:
    static Rect intersect(const Rect& a, const Rect& b) {
        const float x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
        const float x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
        return Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }

    static bool hasExtension(const char* list, const char* name) {
        const std::size_t n = std::strlen(name);
        for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
            if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
        return false;
    }

    // ---- recording (the thread that made the renderer) ----------------------------------

    // The quads queued since `before` as a command; one like the command before it (same
    // z, texture, blend, clip and kind) extends that command.
    void addCommand(Texture* texture, BlendFunc blend, float globalZ, std::size_t before, bool nearest, bool mapped,
                    std::uint8_t past) {
        const auto kept = std::uint32_t(quads_.size() - before);
        if (kept == 0) {
            coming_.clear();  // what they cover is not drawn: it hides nothing
            return;
        }
        const std::uint32_t clip = clipStack_.back();
        if (commands_.size() > mergeFloor_) {
            Command& last = commands_.back();
            if (last.z == globalZ && last.texture == texture && last.blend == blend && last.clip == clip &&
                last.nearest == nearest && last.mapped == mapped && last.past == past) {
                last.count += kept;
                takeCovers(last);
                return;
            }
        }
        if (globalZ < lastZ_) unsorted_ = true;
        lastZ_ = globalZ;
        commands_.push_back({globalZ, std::uint32_t(commands_.size()), texture, blend, clip, std::uint32_t(before),
                             kept, nearest, mapped, past});
        takeCovers(commands_.back());
    }

    // The map from a pixel's position in the current target (as the fragment shader sees
    // it) to the texture coordinates quad `q` gives it there: u = m0 x + m1 y + m2,
    // v = m3 x + m4 y + m5. False for a quad of no area.
    bool pictureMap(const Quad& q, float m[6]) const {
        const double sx = toPixels_[0], sy = toPixels_[1];
        const double x0 = q.v[0].x * sx, y0 = q.v[0].y * sy;
        const double ax = q.v[1].x * sx - x0, ay = q.v[1].y * sy - y0;  // along the bottom edge
        const double bx = q.v[2].x * sx - x0, by = q.v[2].y * sy - y0;  // up the left edge
        const double det = ax * by - ay * bx;
        if (!std::isfinite(det) || std::abs(det) < 1e-9) return false;
        const double du1 = double(q.v[1].u) - q.v[0].u, du2 = double(q.v[2].u) - q.v[0].u;
        const double dv1 = double(q.v[1].v) - q.v[0].v, dv2 = double(q.v[2].v) - q.v[0].v;
        const double ux = (du1 * by - du2 * ay) / det, uy = (du2 * ax - du1 * bx) / det;
        const double vx = (dv1 * by - dv2 * ay) / det, vy = (dv2 * ax - dv1 * bx) / det;
        const double map[6] = {ux, uy, q.v[0].u - ux * x0 - uy * y0, vx, vy, q.v[0].v - vx * x0 - vy * y0};
        for (int i = 0; i < 6; ++i) m[i] = float(map[i]);
        return true;
    }

    bool threaded() const { return worker_.joinable(); }
    Frame& building() { return frames_[building_]; }

    // Inline: plays what is recorded now, then lets it go. A window frame the same as the
    // one the window shows is not played where the window keeps showing it.
    void play(bool windowFrame = false) {
        Frame& f = building();
        takeDead(f);
        takeStreams(f);
        if (f.empty()) return;
        const bool repeat = windowFrame && repeatsShown(f);
        if (!lost_ && !repeat) playFrame(f);
        if (context_.keepsPicture && !repeat) remember(f, windowFrame);
        recycle(f);
    }

    // Whether `f` would draw again exactly what the window shows: the same steps with the
    // same textures and vertices, and GL's textures as they were then (nothing deleted,
    // uploaded or going up since, no other drawing in between).
    bool repeatsShown(const Frame& f) const {
        static_assert(sizeof(Quad) == 4 * (4 * sizeof(float) + sizeof(Color4B)), "quads compare byte for byte");
        return context_.keepsPicture && shownKnown_ && f.deadTextures.empty() && f.deadFbos.empty() &&
               f.streams.empty() && f.quads.size() == shownQuads_.size() &&
               std::equal(f.ops.begin(), f.ops.end(), shownOps_.begin(), shownOps_.end(), sameStep) &&
               (f.quads.empty() || std::memcmp(f.quads.data(), shownQuads_.data(), f.quads.size() * sizeof(Quad)) == 0);
    }

    // What the window shows after `f` is known only after a whole window frame whose
    // textures stay as they are (none still going up).
    void remember(const Frame& f, bool windowFrame) {
        shownKnown_ = windowFrame && !lost_ && f.streams.empty();
        if (!shownKnown_) return;
        shownOps_.assign(f.ops.begin(), f.ops.end());
        shownQuads_.assign(f.quads.begin(), f.quads.end());
    }

    // Render thread: waits for the frame before to be played, then hands this one over
    // and records into the other.
    void handOver() {
        Frame& f = building();
        {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [this] { return playing_ == nullptr; });
        }
        Frame& before = frames_[1 - building_];
        recycle(before);
        takeDead(f);
        takeStreams(f);
        if (f.empty()) return;
        if (lost_) {  // no context to play it to
            recycle(f);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            playing_ = &f;
        }
        wake_.notify_all();
        building_ = 1 - building_;
    }

    // The names of textures gone since the last hand-over go with this frame: neither
    // it nor a frame still to play uses them (each keeps what it uses alive).
    void takeDead(Frame& f) {
        f.deadTextures.insert(f.deadTextures.end(), life_->deadTextures.begin(), life_->deadTextures.end());
        f.deadFbos.insert(f.deadFbos.end(), life_->deadFbos.begin(), life_->deadFbos.end());
        life_->deadTextures.clear();
        life_->deadFbos.clear();
    }

    // Pictures still going up go on with this frame, which keeps them alive; one whose
    // picture is gone stops. A finished one is let go, and one whose file broke is said
    // here (the log belongs to this thread).
    void takeStreams(Frame& f) {
        std::erase_if(streaming_, [&f](const std::shared_ptr<GpuTexture>& gt) {
            if (gt->streaming.load(std::memory_order_acquire)) {
                if (gt.use_count() == 1) return true;
                f.keep.push_back(gt);
                f.streams.push_back(gt.get());
                return false;
            }
            if (!gt->brokenBy.empty())
                logf("texture: cannot decode picture \"%s\" (%s); it shows as magenta", gt->name.c_str(),
                     gt->brokenBy.c_str());
            return true;
        });
    }

    // A played frame: its messages are said here (the log belongs to this thread), and
    // what it kept alive may go.
    void recycle(Frame& f) {
        for (const GpuTexture* t : f.brokenTargets)
            logf("renderer: cannot draw into texture \"%s\" (%dx%d)", t->name.c_str(), t->width, t->height);
        f.clear();
        // Uploads are rare (a screen's pages when it opens): their copies are not kept.
        if (f.pixels.capacity() > kKeptPixelBytes) std::vector<std::uint8_t>().swap(f.pixels);
    }

    Target windowTarget() const { return {nullptr, int(fb_.width), int(fb_.height), design_}; }

    // What a frame is drawn onto. A window much larger than the design would shade every
    // picture's pixels several times over (each stretched to it anyway): the frame is
    // drawn at the design size onto a canvas, and the canvas stretched onto the window
    // once, unblended.
    Target frameTarget() {
        const int w = int(std::lround(design_.width)), h = int(std::lround(design_.height));
        if (fb_.width * fb_.height <= kCanvasAbove * design_.width * design_.height || w <= 0 || h <= 0) {
            canvas_ = nullptr;
            return windowTarget();
        }
        if (!canvas_ || canvas_->width() != w || canvas_->height() != h)
            canvas_ = Texture::makeTarget(w, h, "window canvas");
        const std::shared_ptr<GpuTexture> gt = gpuTexture(*canvas_);
        building().keep.push_back(gt);
        if (!gt->fboAsked) {
            gt->fboAsked = true;
            Op op{OpKind::Framebuffer};
            op.texture = gt.get();
            building().ops.push_back(op);
        }
        return canvasTarget();
    }

    Target canvasTarget() { return {gpuTexture(*canvas_).get(), canvas_->width(), canvas_->height(), design_}; }

    // The frame's commands in drawing order onto the canvas, the canvas onto the whole
    // window, then text (a coverage texture) onto the window itself: it stays as sharp as
    // the window (its glyphs drawn at the director's content scale). What is drawn after
    // some text goes onto the window too where it meets that text (or anything else that
    // went there), so that it stays above it; elsewhere it goes onto the canvas, whose
    // pixels cost less.
    void drawThroughCanvas() {
        std::stable_sort(commands_.begin(), commands_.end(),
                         [](const Command& a, const Command& b) { return a.z < b.z; });
        const auto text = std::find_if(commands_.begin(), commands_.end(),
                                       [](const Command& c) { return c.texture && c.texture->isCoverage(); });
        auto kept = std::size_t(text - commands_.begin());
        after_.clear();
        onWindow_.clear();
        for (std::size_t i = kept; i < commands_.size(); ++i) {
            const Command c = commands_[i];
            const Rect box = boundsOf(c);
            const bool meets = std::any_of(onWindow_.begin(), onWindow_.end(), [&](const Rect& r) {
                return box.minX() < r.maxX() && r.minX() < box.maxX() && box.minY() < r.maxY() && r.minY() < box.maxY();
            });
            if ((c.texture && c.texture->isCoverage()) || meets) {
                after_.push_back(c);
                // Labels share a glyph page, so one command may hold far-apart texts: each
                // quad's own box then, where there are not too many.
                if (c.count > kBoxedQuads) onWindow_.push_back(box);
                else
                    for (std::uint32_t q = c.first; q < c.first + c.count; ++q)
                        onWindow_.push_back(boundsOf({0, 0, nullptr, {}, 0, q, 1, false}));
            } else {
                commands_[kept++] = c;
            }
        }
        commands_.resize(kept);
        unsorted_ = true;  // each command's quads are copied from the queue, which stays
        flush(0);
        // The text was counted at the canvas's size; it is drawn at the window's.
        auto textPixels = [this] {
            double n = 0;
            for (const Command& c : after_)
                for (std::uint32_t i = c.first; i < c.first + c.count; ++i) n += coveredPixels(quads_[i]);
            return n;
        };
        pixels_ -= textPixels();
        bindTarget(windowTarget());
        pixels_ += textPixels();
        // The canvas's rows are bottom row first.
        const float w = design_.width, h = design_.height;
        const Color4B white{255, 255, 255, 255};
        const Quad q{{{0, 0, 0, 0, white}, {w, 0, 1, 0, white}, {0, h, 0, 1, white}, {w, h, 1, 1, white}}};
        pixels_ += coveredPixels(q);
        quads_.push_back(q);
        covers_.clear();  // of the commands drawn onto the canvas
        commands_.assign(1, Command{-INFINITY, 0, canvas_.get(), BlendFunc::replace(), 0,
                                    std::uint32_t(quads_.size() - 1), 1, false});
        commands_.insert(commands_.end(), after_.begin(), after_.end());
        flush(0);
    }

    // The world rectangle around a command's quads.
    Rect boundsOf(const Command& c) const {
        float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (std::uint32_t i = c.first; i < c.first + c.count; ++i)
            for (const Vertex& v : quads_[i].v) {
                x0 = std::min(x0, v.x), x1 = std::max(x1, v.x);
                y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
            }
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }

    void bindTarget(const Target& t) {
        Op op{OpKind::Target};
        op.texture = t.texture;
        op.box[0] = t.width;
        op.box[1] = t.height;
        // Design points -> clip space: x' = x * 2 / width - 1.
        op.f[0] = 2 / t.space.width;
        op.f[1] = 2 / t.space.height;
        op.f[2] = op.f[3] = -1;
        building().ops.push_back(op);
        current_ = t;
        updateVisible();
    }

    void recordClear(Color4F c) {
        Op op{OpKind::Clear};
        op.f[0] = c.r * c.a, op.f[1] = c.g * c.a, op.f[2] = c.b * c.a, op.f[3] = c.a;
        building().ops.push_back(op);
    }

    // What can show of the current target: all of it, or the current clip widened by
    // a pixel on each side (the scissor box is rounded to whole pixels).
    void updateVisible() {
        visible_ = Rect(Vec2(), current_.space);
        shownPixels_ = Rect(0, 0, float(current_.width), float(current_.height));
        toPixels_[0] = current_.space.width > 0 ? float(current_.width) / current_.space.width : 0;
        toPixels_[1] = current_.space.height > 0 ? float(current_.height) / current_.space.height : 0;
        const std::uint32_t clip = clipStack_.back();
        if (clip == 0 || current_.width <= 0 || current_.height <= 0) return;
        int box[4];
        scissorBox(clip, box);
        shownPixels_ = intersect(shownPixels_, Rect(float(box[0]), float(box[1]), float(box[2]), float(box[3])));
        const float px = current_.space.width / float(current_.width);
        const float py = current_.space.height / float(current_.height);
        const Rect& c = clips_[clip];
        visible_ =
            intersect(visible_, Rect(c.minX() - px, c.minY() - py, c.size.width + 2 * px, c.size.height + 2 * py));
    }

    // A quad that only touches the edge covers no pixel centre, so it goes too.
    bool outside(const Quad& q) const {
        float x0 = q.v[0].x, x1 = x0, y0 = q.v[0].y, y1 = y0;
        for (int i = 1; i < 4; ++i) {
            x0 = std::min(x0, q.v[i].x), x1 = std::max(x1, q.v[i].x);
            y0 = std::min(y0, q.v[i].y), y1 = std::max(y1, q.v[i].y);
        }
        return x1 <= visible_.minX() || x0 >= visible_.maxX() || y1 <= visible_.minY() || y0 >= visible_.maxY();
    }

    // Whether a quad covers a quarter of the current target or more: only there is nearest
    // filtering worth switching a texture's filter for (a page's small pieces are not).
    bool large(const Quad& q) const {
        return std::abs(q.v[1].x - q.v[0].x) * std::abs(q.v[2].y - q.v[0].y) >=
               0.25f * current_.space.width * current_.space.height;
    }

    // Whether a quad shows texture `t` one texel to a pixel of the current target, texel
    // edges on pixel edges, unturned: every pixel centre then falls on a texel centre, where
    // linear filtering reads that texel alone, so nearest filtering gives the same pixels
    // for a quarter of the reads (most screens' backgrounds). A quad is checked as drawn
    // with its edges along the axes; one turned fails the first test.
    bool texelExact(const Quad& q, const Texture& t) const {
        constexpr float eps = 1e-3f;
        float x[4], y[4], u[4], v[4];
        for (int i = 0; i < 4; ++i) {
            x[i] = q.v[i].x * toPixels_[0], y[i] = q.v[i].y * toPixels_[1];
            u[i] = q.v[i].u * float(t.width()), v[i] = q.v[i].v * float(t.height());
        }
        auto same = [](float a, float b) { return std::abs(a - b) < eps; };
        auto whole = [&](float a) { return same(a, std::round(a)); };
        // Corners bottom-left, bottom-right, top-left, top-right: edges along the axes.
        if (!same(x[0], x[2]) || !same(x[1], x[3]) || !same(y[0], y[1]) || !same(y[2], y[3])) return false;
        if (!same(u[0], u[2]) || !same(u[1], u[3]) || !same(v[0], v[1]) || !same(v[2], v[3])) return false;
        const float dx = x[1] - x[0], du = u[1] - u[0], dy = y[2] - y[0], dv = v[2] - v[0];
        if (dx <= 0 || dy <= 0 || !same(dx, du) || !same(dy, std::abs(dv))) return false;
        // Pictures run top row first (v falls as y rises); render targets the other way.
        return whole(x[0] - u[0]) && whole(dv < 0 ? y[0] + v[0] : y[0] - v[0]);
    }

    // The area, in pixels of the current target, that a quad's two triangles cover there
    // (within its scissor box): what the rasteriser shades for it.
    double coveredPixels(const Quad& q) const {
        Vec2 p[4];
        for (int i = 0; i < 4; ++i) p[i] = {q.v[i].x * toPixels_[0], q.v[i].y * toPixels_[1]};
        return clippedArea(p[0], p[1], p[2], shownPixels_) + clippedArea(p[2], p[1], p[3], shownPixels_);
    }

    // The area of triangle abc inside `r`.
    static double clippedArea(Vec2 a, Vec2 b, Vec2 c, const Rect& r) {
        auto area = [](const Vec2* v, int n) {
            double twice = 0;
            for (int i = 0; i < n; ++i) {
                const Vec2 &p = v[i], &q = v[(i + 1) % n];
                twice += double(p.x) * q.y - double(q.x) * p.y;
            }
            return std::abs(twice) / 2;
        };
        Vec2 poly[7] = {a, b, c}, next[7];
        int n = 3;
        const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        if (x0 >= r.minX() && x1 <= r.maxX() && y0 >= r.minY() && y1 <= r.maxY()) return area(poly, n);
        // Sutherland-Hodgman against each side of r in turn: `in` says which side is kept,
        // `cross` where an edge meets that side.
        auto side = [&](auto in, auto cross) {
            int m = 0;
            for (int i = 0; i < n; ++i) {
                const Vec2 &p = poly[i], &q = poly[(i + 1) % n];
                if (in(p)) next[m++] = p;
                if (in(p) != in(q)) next[m++] = cross(p, q);
            }
            std::copy(next, next + m, poly);
            n = m;
        };
        auto atX = [](float x) {
            return [x](Vec2 p, Vec2 q) { return Vec2(x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)); };
        };
        auto atY = [](float y) {
            return [y](Vec2 p, Vec2 q) { return Vec2(p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y); };
        };
        side([&](Vec2 p) { return p.x >= r.minX(); }, atX(r.minX()));
        side([&](Vec2 p) { return p.x <= r.maxX(); }, atX(r.maxX()));
        side([&](Vec2 p) { return p.y >= r.minY(); }, atY(r.minY()));
        side([&](Vec2 p) { return p.y <= r.maxY(); }, atY(r.maxY()));
        return n < 3 ? 0 : area(poly, n);
    }

    // The GL texture of `t`, its upload recorded on first use (and again if it was made
    // by a renderer that is gone). The frame owns the pixels it will upload, so the
    // picture may change or go before the upload is played.
    std::shared_ptr<GpuTexture> gpuTexture(Texture& t) {
        if (auto gt = current(t)) return gt;
        std::shared_ptr<GpuTexture> gt = adopt(t);
        const auto& px = t.pixels();
        const bool hasPixels = px.size() == gt->bytes;
        if (!hasPixels && !t.isTarget())
            logf("renderer: picture \"%s\" has no pixels; drawn transparent", t.name().c_str());
        Frame& f = building();
        Op op{OpKind::Upload};
        op.texture = gt.get();
        op.box[0] = t.width();
        op.box[1] = t.height();
        if (hasPixels) {
            op.count = px.size();
            // A picture read from a file gives its pixels up: once on the GPU it needs no
            // CPU copy. Others keep theirs, and the upload gets a copy: a frame may be
            // played long after it is recorded (readied ahead on frames not drawn, even
            // inline), when the picture may have changed or gone.
            if (t.canDecodeAgain()) {
                op.first = f.taken.size();
                op.taken = true;
                op.pixels = f.taken.emplace_back(t.takePixels()).data();
            } else {
                op.first = f.pixels.size();
                f.pixels.insert(f.pixels.end(), px.begin(), px.end());
            }
        }
        f.ops.push_back(op);
        f.keep.push_back(gt);
        return gt;
    }

    // The GL texture this renderer made for `t`, unless the texture changed since.
    std::shared_ptr<GpuTexture> current(const Texture& t) const {
        if (auto* h = static_cast<GpuHandle*>(t.gpuData()))  // only this renderer sets it
            if (h->gt->owner.lock() == life_ && h->gt->version == t.version()) return h->gt;
        return nullptr;
    }

    // A new GL texture for `t`, counted and handed to it; its names are made when played.
    std::shared_ptr<GpuTexture> adopt(Texture& t) {
        auto gt = std::make_shared<GpuTexture>();
        gt->owner = life_;
        gt->width = t.width();
        gt->height = t.height();
        gt->name = t.name();
        gt->coverage = t.isCoverage();
        gt->version = t.version();
        gt->bytes = std::size_t(t.width()) * std::size_t(t.height()) * (gt->coverage ? 2 : 4);
        life_->textureBytes += gt->bytes;
        auto handle = std::make_unique<GpuHandle>();
        handle->gt = gt;
        if (auto* old = static_cast<GpuHandle*>(t.gpuData())) handle->history = std::move(old->history);
        t.setGpuData(std::move(handle));
        return gt;
    }

    // Sorts the commands from `first` to the end into batches and records their draws
    // onto the current target.
    void flush(std::size_t first) {
        if (commands_.size() == first) return;
        Frame& f = building();
        const Command* cmds = commands_.data() + first;
        const std::size_t base = f.quads.size();
        std::size_t n = commands_.size() - first;
        const bool culling = !covers_.empty();
        if (unsorted_ || culling) {
            order_.resize(n);
            for (std::size_t i = 0; i < n; ++i) order_[i] = cmds[i];
            if (unsorted_)
                std::sort(order_.begin(), order_.end(), [](const Command& a, const Command& b) {
                    return a.z < b.z || (a.z == b.z && a.seq < b.seq);
                });
            if (!culling || !cull(f)) {
                for (Command& c : order_) {
                    const std::size_t at = f.quads.size();
                    f.quads.insert(f.quads.end(), quads_.begin() + c.first, quads_.begin() + c.first + c.count);
                    c.first = std::uint32_t(at);
                }
            }
            cmds = order_.data();
            n = order_.size();
            if (n == 0) return;
        } else if (base == 0 && cmds[0].first == 0) {
            // The whole queue, in order: the frame takes its storage (and the queue the
            // frame's old one), nothing is copied. Command offsets stay as they are.
            std::swap(f.quads, quads_);
        } else {
            const std::size_t from = cmds[0].first;
            f.quads.insert(f.quads.end(), quads_.begin() + std::ptrdiff_t(from), quads_.end());
            // Offsets shift by base - from; see `shift` below.
        }
        const std::ptrdiff_t shift = unsorted_ || culling ? 0 : std::ptrdiff_t(base) - std::ptrdiff_t(cmds[0].first);

        GpuTexture* kept = nullptr;
        std::size_t i = 0;
        while (i < n) {
            const Command& head = cmds[i];
            std::size_t count = head.count;
            std::size_t j = i + 1;
            while (j < n && cmds[j].texture == head.texture && cmds[j].blend == head.blend &&
                   cmds[j].clip == head.clip && cmds[j].nearest == head.nearest && cmds[j].mapped == head.mapped &&
                   cmds[j].past == head.past) {
                count += cmds[j].count;
                ++j;
            }
            Op op{OpKind::Draw};
            if (head.texture) {
                const std::shared_ptr<GpuTexture> gt = gpuTexture(*head.texture);
                op.texture = gt.get();
                if (op.texture != kept) {
                    building().keep.push_back(gt);
                    kept = op.texture;
                }
            }
            op.blend = head.blend;
            op.nearest = head.nearest;
            op.mapped = head.mapped;
            op.past = head.past;
            if (head.clip != 0) {
                op.scissor = true;
                scissorBox(head.clip, op.box);
            }
            op.first = std::size_t(std::ptrdiff_t(head.first) + shift);
            op.count = count;
            building().ops.push_back(op);
            const std::size_t drawn = head.mapped ? count / 2 : count;
            drawCalls_ += wideIndices_ ? 1 : (drawn + kShortIndexQuads - 1) / kShortIndexQuads;
            i = j;
        }
    }

    // ---- what is hidden ------------------------------------------------------------------

    // The areas said to cover (see Renderer::covers) go with the command their quads went
    // into.
    void takeCovers(const Command& c) {
        for (const Quad& q : coming_) covers_.push_back({c.seq, q});
        coming_.clear();
    }

    // Whether a quad changes nothing with this blend: no colour, where the blend then keeps
    // what is there.
    static bool changesNothing(const Quad& q, BlendFunc blend) {
        const bool alphaOnly =
            blend == BlendFunc::straight() || blend == BlendFunc::additive() || blend == BlendFunc::erase();
        if (!alphaOnly && blend != BlendFunc::premultiplied()) return false;
        for (const Vertex& v : q.v)
            if (v.color.a != 0 || (!alphaOnly && (v.color.r | v.color.g | v.color.b) != 0)) return false;
        return true;
    }

    // A box of whole pixels of the current target, [x0, x1) x [y0, y1).
    struct Box {
        int x0, y0, x1, y1;
        bool holds(const Box& b) const { return x0 <= b.x0 && y0 <= b.y0 && b.x1 <= x1 && b.y1 <= y1; }
        bool meets(float bx0, float by0, float bx1, float by1) const {
            return bx0 < float(x1) && float(x0) < bx1 && by0 < float(y1) && float(y0) < by1;
        }
    };

    // The largest box of whole pixels with its edges along the axes that lies inside a
    // covering quad, one only slightly turned; false when there is none.
    bool inside(const Quad& q, Box& out) const {
        Vec2 p[4];
        for (int i = 0; i < 4; ++i) p[i] = {q.v[i].x * toPixels_[0], q.v[i].y * toPixels_[1]};
        const Box b{int(std::ceil(std::max(p[0].x, p[2].x))), int(std::ceil(std::max(p[0].y, p[1].y))),
                    int(std::floor(std::min(p[1].x, p[3].x))), int(std::floor(std::min(p[2].y, p[3].y)))};
        if (b.x1 <= b.x0 || b.y1 <= b.y0) return false;
        // Each of the box's corners on the inner side of each edge, going round the quad
        // bottom-left, bottom-right, top-right, top-left.
        const Vec2 ring[4] = {p[0], p[1], p[3], p[2]};
        const Vec2 corners[4] = {{float(b.x0), float(b.y0)},
                                 {float(b.x1), float(b.y0)},
                                 {float(b.x0), float(b.y1)},
                                 {float(b.x1), float(b.y1)}};
        for (int e = 0; e < 4; ++e) {
            const Vec2 a = ring[e], d = ring[(e + 1) % 4];
            for (const Vec2& c : corners)
                if (double(d.x - a.x) * (c.y - a.y) - double(d.y - a.y) * (c.x - a.x) < 0) return false;
        }
        out = b;
        return true;
    }

    // Drops from order_ (sorted, its quads still in quads_) what later quads cover, cuts
    // unturned quads drawn alike at every pixel (one texel a pixel, or one colour) around
    // what covers them in part, and moves the rest into `f`'s quads. False, with nothing
    // done, when no cover applies to these commands.
    bool cull(Frame& f) {
        const std::size_t n = order_.size();
        std::uint32_t top = 0;
        for (const Command& c : order_) top = std::max(top, c.seq);
        at_.assign(std::size_t(top) + 1, -1);
        for (std::size_t i = 0; i < n; ++i) at_[order_[i].seq] = int(i);
        hiders_.clear();
        const Box target{0, 0, current_.width, current_.height};
        for (const auto& [seq, q] : covers_) {
            if (seq > top || at_[seq] < 0) continue;
            Box b;
            if (!inside(q, b)) continue;
            const Command& c = order_[std::size_t(at_[seq])];
            int box[4] = {0, 0, current_.width, current_.height};
            if (c.clip != 0) scissorBox(c.clip, box);
            b = {std::max(b.x0, box[0]), std::max(b.y0, box[1]), std::min(b.x1, box[0] + box[2]),
                 std::min(b.y1, box[1] + box[3])};
            if (b.x1 > b.x0 && b.y1 > b.y0) hiders_.push_back({at_[seq], b});
        }
        if (hiders_.empty()) return false;
        // A picture's solid parts are bands one on another: where they touch, the columns
        // they share are covered all the way down too.
        std::sort(hiders_.begin(), hiders_.end(),
                  [](const Hider& a, const Hider& b) { return a.at > b.at || (a.at == b.at && a.box.y0 < b.box.y0); });
        const std::size_t single = hiders_.size();
        for (std::size_t i = 0; i < single; ++i) {
            Hider tall = hiders_[i];
            for (std::size_t j = i + 1; j < single && hiders_[j].at == tall.at; ++j) {
                const Box& b = hiders_[j].box;
                if (b.y0 != tall.box.y1) continue;
                const Box joined{std::max(tall.box.x0, b.x0), tall.box.y0, std::min(tall.box.x1, b.x1), b.y1};
                if (joined.x1 <= joined.x0) break;
                tall.box = joined;
                hiders_.push_back(tall);
            }
        }
        std::stable_sort(hiders_.begin(), hiders_.end(), [](const Hider& a, const Hider& b) { return a.at > b.at; });
        culled_.clear();
        spans_.assign(n, {0, 0});
        std::size_t active = 0;
        for (std::size_t i = n; i-- > 0;) {
            while (active < hiders_.size() && hiders_[active].at > int(i)) ++active;
            const Command& c = order_[i];
            const std::size_t start = culled_.size();
            if (c.mapped)  // its quads go in pairs, corners and map, and are kept whole
                culled_.insert(culled_.end(), quads_.begin() + c.first, quads_.begin() + c.first + c.count);
            else
                for (std::uint32_t k = c.first; k < c.first + c.count; ++k) keepShown(c, quads_[k], active, target);
            spans_[i] = {start, culled_.size() - start};
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            Command c = order_[i];
            if (spans_[i].second == 0) continue;
            c.first = std::uint32_t(f.quads.size());
            c.count = std::uint32_t(spans_[i].second);
            f.quads.insert(f.quads.end(), culled_.begin() + std::ptrdiff_t(spans_[i].first),
                           culled_.begin() + std::ptrdiff_t(spans_[i].first + spans_[i].second));
            order_[kept++] = c;
        }
        order_.resize(kept);
        return true;
    }

    // Puts what shows of quad `q` of command `c` into culled_, given the first `active`
    // hiders (those drawn after it).
    void keepShown(const Command& c, const Quad& q, std::size_t active, const Box& target) {
        float x0 = q.v[0].x, x1 = x0, y0 = q.v[0].y, y1 = y0;
        for (int i = 1; i < 4; ++i) {
            x0 = std::min(x0, q.v[i].x), x1 = std::max(x1, q.v[i].x);
            y0 = std::min(y0, q.v[i].y), y1 = std::max(y1, q.v[i].y);
        }
        x0 *= toPixels_[0], x1 *= toPixels_[0], y0 *= toPixels_[1], y1 *= toPixels_[1];
        // Every pixel it may touch.
        const Box reach{int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1))};
        const Rect shown(0, 0, float(target.x1), float(target.y1));
        bool meets = false;
        for (std::size_t h = 0; h < active; ++h) {
            if (hiders_[h].box.holds(reach)) {
                pixels_ -= areaIn(q, shown);
                return;
            }
            meets = meets || hiders_[h].box.meets(x0, y0, x1, y1);
        }
        if (!meets || !cuttable(c, q)) {
            culled_.push_back(q);
            return;
        }
        // Cut along whole pixels, so that each piece shades exactly the pixels of the
        // quad it covers.
        // Each piece costs the rasteriser a setup of its own: the covers saving most go
        // first, while the pieces stay few, and one saving fewer pixels than a piece costs
        // is not cut around.
        cuts_.clear();
        for (std::size_t h = 0; h < active; ++h) {
            const Box& b = hiders_[h].box;
            const float over = std::max(0.0f, std::min(x1, float(b.x1)) - std::max(x0, float(b.x0))) *
                               std::max(0.0f, std::min(y1, float(b.y1)) - std::max(y0, float(b.y0)));
            if (over >= kLeastCut) cuts_.push_back({over, h});
        }
        if (cuts_.empty()) {
            culled_.push_back(q);
            return;
        }
        std::sort(cuts_.begin(), cuts_.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        pieces_.assign(1, {x0, y0, x1, y1});
        for (const auto& cut : cuts_) {
            if (pieces_.size() + 3 > kMostPieces) break;
            const Box& b = hiders_[cut.second].box;
            const std::size_t count = pieces_.size();
            for (std::size_t k = 0; k < count; ++k) {
                const Piece p = pieces_[k];
                if (!b.meets(p.x0, p.y0, p.x1, p.y1)) continue;
                const float bx0 = float(b.x0), by0 = float(b.y0), bx1 = float(b.x1), by1 = float(b.y1);
                const float my0 = std::max(p.y0, by0), my1 = std::min(p.y1, by1);
                pieces_[k].x1 = -1;  // gone, unless some of it is left below
                auto add = [&](Piece r) {
                    if (r.x1 > r.x0 && r.y1 > r.y0) pieces_.push_back(r);
                };
                add({p.x0, p.y0, p.x1, by0});
                add({p.x0, by1, p.x1, p.y1});
                add({p.x0, my0, bx0, my1});
                add({bx1, my0, p.x1, my1});
            }
            std::erase_if(pieces_, [](const Piece& p) { return p.x1 < p.x0; });
        }
        pixels_ -= areaIn(q, shown);
        // Texture coordinates run along the quad's edges: bottom-left (0) to bottom-right
        // (1) and to top-left (2).
        const float qx0 = q.v[0].x * toPixels_[0], qx1 = q.v[1].x * toPixels_[0];
        const float qy0 = q.v[0].y * toPixels_[1], qy1 = q.v[2].y * toPixels_[1];
        for (const Piece& p : pieces_) {
            Quad piece = q;
            const float xs[2] = {p.x0, p.x1}, ys[2] = {p.y0, p.y1};
            for (int i = 0; i < 4; ++i) {
                const float x = xs[(i & 1) != (qx1 < qx0)], y = ys[(i >> 1) != (qy1 < qy0)];
                Vertex& v = piece.v[i];
                // The quad's own edges stay exactly where they were.
                if (x == qx0) v.x = q.v[0].x, v.u = q.v[0].u;
                else if (x == qx1) v.x = q.v[1].x, v.u = q.v[1].u;
                else v.x = x / toPixels_[0], v.u = q.v[0].u + (q.v[1].u - q.v[0].u) * (x - qx0) / (qx1 - qx0);
                if (y == qy0) v.y = q.v[0].y, v.v = q.v[0].v;
                else if (y == qy1) v.y = q.v[2].y, v.v = q.v[2].v;
                else v.y = y / toPixels_[1], v.v = q.v[0].v + (q.v[2].v - q.v[0].v) * (y - qy0) / (qy1 - qy0);
            }
            pixels_ += areaIn(piece, shown);
            culled_.push_back(piece);
        }
    }

    // Whether a quad shows the same at every pixel however it is cut along whole pixels:
    // unturned, and one texel a pixel (each pixel's centre on a texel's centre, where
    // filtering reads that texel alone) or one colour throughout.
    bool cuttable(const Command& c, const Quad& q) const {
        if (q.v[0].x != q.v[2].x || q.v[1].x != q.v[3].x || q.v[0].y != q.v[1].y || q.v[2].y != q.v[3].y) return false;
        if (q.v[0].x == q.v[1].x || q.v[0].y == q.v[2].y) return false;
        if (c.texture) return c.nearest || texelExact(q, *c.texture);
        for (const Vertex& v : q.v)
            if (!(v.color == q.v[0].color)) return false;
        return true;
    }

    // The pixels of the current target a quad covers within `r`.
    double areaIn(const Quad& q, const Rect& r) const {
        Vec2 p[4];
        for (int i = 0; i < 4; ++i) p[i] = {q.v[i].x * toPixels_[0], q.v[i].y * toPixels_[1]};
        return clippedArea(p[0], p[1], p[2], r) + clippedArea(p[2], p[1], p[3], r);
    }

    void scissorBox(std::uint32_t clip, int box[4]) const {
        const Rect& r = clips_[clip];
        const float sx = float(current_.width) / current_.space.width;
        const float sy = float(current_.height) / current_.space.height;
        const int x0 = int(std::lround(r.minX() * sx)), y0 = int(std::lround(r.minY() * sy));
        const int x1 = int(std::lround(r.maxX() * sx)), y1 = int(std::lround(r.maxY() * sy));
        box[0] = x0, box[1] = y0, box[2] = std::max(0, x1 - x0), box[3] = std::max(0, y1 - y0);
    }

    // ---- the GL objects of a context ----------------------------------------------------

    // Where the context is current: the shaders, the buffers, what the driver offers and
    // the window's framebuffer.
    void makeGlObjects() {
        textured_.build(kTexturedFragment);
        solid_.build(kSolidFragment);
        // Pixel positions need a float of full precision in the fragment shader, which
        // GLES2 leaves optional.
        GLint range[2] = {0, 0}, precision = 0;
        glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        mappedShader_ = precision >= 23;  // its programs are built when first drawn with
        for (VertexBuffer& b : ring_) glGenBuffers(1, &b.name);
        glGenBuffers(1, &ibo_);
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        wideIndices_ = extensions && hasExtension(extensions, "GL_OES_element_index_uint");
        if (!wideIndices_) fillIndices<GLushort>(kShortIndexQuads);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        windowFbo_ = GLuint(bound);
    }

    // The program for parts reaching past the borders `past`, built on first use: a game
    // whose pictures never take that path (premultiplied ones) never pays for it. Left in
    // use, with the target's projection `proj`.
    const Program& mappedProgram(std::uint8_t past, const float* proj) {
        Program& p = mapped_[past];
        if (!p.id) {
            std::string fragment = kMappedFragment;
            fragment.replace(fragment.find("KEEP"), 4, kKeep[past]);
            p.build(fragment.c_str(), kMappedVertex);
            glUseProgram(p.id);
            if (proj) glUniform4fv(p.proj, 1, proj);
        }
        return p;
    }

    void deleteGlObjects() {
        for (VertexBuffer& b : ring_) glDeleteBuffers(1, &b.name);
        glDeleteBuffers(1, &ibo_);
        glDeleteProgram(textured_.id);
        for (const Program& p : mapped_)
            if (p.id) glDeleteProgram(p.id);
        glDeleteProgram(solid_.id);
    }

    // Every texture name made so far belongs to a context that is gone: the textures holding
    // them see their renderer's life end, so the names are neither deleted nor used, and
    // each is made again when next drawn (a picture file decoded again, a render target
    // drawn again).
    void forgetTextures() {
        life_ = std::make_shared<Life>();
        streaming_.clear();
    }

    // The context is gone with its objects: their names are dropped without a GL call.
    void forgetGlObjects() {
        textured_ = Program();
        for (Program& p : mapped_) p = Program();
        mappedShader_ = false;
        solid_ = Program();
        for (VertexBuffer& b : ring_) b = VertexBuffer();
        next_ = 0;
        ibo_ = 0;
        indexedQuads_ = 0;
        windowFbo_ = 0;
        std::vector<std::uint8_t>().swap(band_);
    }

    // withContext for a call that only reads GL (and binds what it reads from).
    void reading(const std::function<void()>& call) {
        finish();
        if (!lost_) onPlayingSide(call);
    }

    // Runs `call` where GL is played (the render thread, or here), the frames before it done.
    void onPlayingSide(const std::function<void()>& call) {
        if (!threaded()) {
            call();
            return;
        }
        std::unique_lock lock(mutex_);
        call_ = &call;
        wake_.notify_all();
        done_.wait(lock, [this] { return call_ == nullptr; });
    }

    // The history a render target's drawing goes into (its handle is current).
    static TargetHistory& historyOf(Texture& target) {
        auto* h = static_cast<GpuHandle*>(target.gpuData());
        if (!h->history) h->history = std::make_unique<TargetHistory>();
        return *h->history;
    }

    // A render target whose pixels were in a lost context is drawn again, pass by pass,
    // before anything else is drawn into it or from it; drawing them records them again.
    // A pass that is about to clear it needs none of that.
    void redrawLost(Texture& target, const std::optional<Color4F>& clear) {
        auto* h = static_cast<GpuHandle*>(target.gpuData());
        if (!h || !h->history) return;
        const std::unique_ptr<TargetHistory> lost = std::move(h->history);
        if (clear) return;
        for (const TargetHistory::Pass& pass : lost->passes)
            renderToTexture(target, pass.clear, [&pass](Renderer& r) {
                for (const TargetHistory::Step& step : pass.steps) {
                    switch (step.kind) {
                        case TargetHistory::Step::Kind::Quads:
                            r.drawQuads(step.texture.get(), step.blend, step.z, step.quads.data(), step.quads.size());
                            break;
                        case TargetHistory::Step::Kind::PushClip: r.pushClip(step.z, step.clip); break;
                        case TargetHistory::Step::Kind::PopClip: r.popClip(step.z); break;
                    }
                }
            });
    }

    // A history that takes more than the target's own pixels (bites taken one by one, say)
    // gives way to those pixels, read back now: a picture in memory, drawn as the one pass.
    void keepHistorySmall(Texture& target, const GpuTexture& gt, TargetHistory& history) {
        const int w = target.width(), h = target.height();
        const std::size_t row = std::size_t(w) * 4, own = row * std::size_t(h);
        if (history.bytes <= own || lost_) return;
        std::vector<std::uint8_t> px(own);
        reading([&] {
            glBindFramebuffer(GL_FRAMEBUFFER, gt.fbo);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        });
        // GL rows run bottom to top, a picture's top to bottom.
        for (int y = 0; y < h / 2; ++y)
            std::swap_ranges(px.begin() + std::ptrdiff_t(std::size_t(y) * row),
                             px.begin() + std::ptrdiff_t(std::size_t(y + 1) * row),
                             px.begin() + std::ptrdiff_t(std::size_t(h - 1 - y) * row));
        Quad q;
        const float xs[4] = {0, float(w), 0, float(w)}, ys[4] = {0, 0, float(h), float(h)};
        for (int i = 0; i < 4; ++i) {
            q.v[i].x = xs[i], q.v[i].y = ys[i];
            q.v[i].u = i % 2 ? 1.0f : 0.0f, q.v[i].v = i < 2 ? 1.0f : 0.0f;
            q.v[i].color = Color4B{255, 255, 255, 255};
        }
        history.begin(Color4F{0, 0, 0, 0});
        history.add({TargetHistory::Step::Kind::Quads,
                     Texture::fromPixels(w, h, std::move(px), target.name() + " as drawn"),
                     {BlendFactor::One, BlendFactor::Zero},
                     0,
                     Rect(),
                     {q}});
    }

    // ---- playing (where the context is current) -----------------------------------------

    void work() {
        if (context_.bind) context_.bind();
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return playing_ || call_ || stop_; });
            if (playing_) {
                Frame* f = playing_;
                lock.unlock();
                playFrame(*f);
                lock.lock();
                playing_ = nullptr;
                done_.notify_all();
            } else if (call_) {
                (*call_)();
                call_ = nullptr;
                done_.notify_all();
            } else {
                break;
            }
        }
        lock.unlock();
        if (context_.release) context_.release();
    }

    void playFrame(Frame& f) {
        // First, so that a screen's new pictures never sit beside the old ones in GL.
        if (!f.deadFbos.empty()) glDeleteFramebuffers(GLsizei(f.deadFbos.size()), f.deadFbos.data());
        if (!f.deadTextures.empty()) glDeleteTextures(GLsizei(f.deadTextures.size()), f.deadTextures.data());
        if (!f.quads.empty()) upload(f.quads.data(), f.quads.size());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glEnableVertexAttribArray(kAttrPos);
        glEnableVertexAttribArray(kAttrUv);
        glEnableVertexAttribArray(kAttrColor);
        if (wideIndices_ && !f.quads.empty()) pointAttributes(0);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glEnable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        const Program* program = nullptr;
        BlendFunc blend{BlendFactor(~0u), BlendFactor(~0u)};
        bool scissor = false, blending = true;
        GLuint bound = ~0u;
        const float* proj = nullptr;  // the target's projection
        for (const Op& op : f.ops) {
            switch (op.kind) {
                case OpKind::Target:
                    glBindFramebuffer(GL_FRAMEBUFFER, op.texture ? op.texture->fbo : windowFbo_);
                    glViewport(0, 0, op.box[0], op.box[1]);
                    proj = op.f;
                    for (const Program* p : {&solid_, &mapped_[0], &mapped_[1], &mapped_[2], &mapped_[3], &textured_}) {
                        if (!p->id) continue;  // textured_, last, is left in use
                        glUseProgram(p->id);
                        glUniform4fv(p->proj, 1, op.f);
                    }
                    program = &textured_;
                    break;
                case OpKind::Clear:
                    if (scissor) glDisable(GL_SCISSOR_TEST), scissor = false;
                    glClearColor(op.f[0], op.f[1], op.f[2], op.f[3]);
                    glClear(GL_COLOR_BUFFER_BIT);
                    break;
                case OpKind::Upload:
                    bound = makeTexture(*op.texture, op.pixels  ? op.pixels
                                                     : op.count ? f.pixels.data() + op.first
                                                                : nullptr);
                    // GL has its own copy now: ours goes before the next upload is made.
                    if (op.taken) std::vector<std::uint8_t>().swap(f.taken[op.first]);
                    break;
                case OpKind::Framebuffer:
                    // A new target starts clear; the Target step after it binds what is drawn on.
                    if (scissor) glDisable(GL_SCISSOR_TEST), scissor = false;
                    glGenFramebuffers(1, &op.texture->fbo);
                    glBindFramebuffer(GL_FRAMEBUFFER, op.texture->fbo);
                    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, op.texture->tex, 0);
                    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                        f.brokenTargets.push_back(op.texture);
                    glClearColor(0, 0, 0, 0);
                    glClear(GL_COLOR_BUFFER_BIT);
                    break;
                case OpKind::Draw: {
                    if (op.scissor) {
                        if (!scissor) glEnable(GL_SCISSOR_TEST), scissor = true;
                        glScissor(op.box[0], op.box[1], op.box[2], op.box[3]);
                    } else if (scissor) {
                        glDisable(GL_SCISSOR_TEST), scissor = false;
                    }
                    // Replacing needs no blending: the rasteriser then never reads the target.
                    if (const bool on = !(op.blend == BlendFunc::replace()); on != blending) {
                        blending = on;
                        if (on) glEnable(GL_BLEND);
                        else glDisable(GL_BLEND);
                    }
                    if (blending && !(op.blend == blend)) {
                        blend = op.blend;
                        glBlendFunc(glFactor(blend.src), glFactor(blend.dst));
                    }
                    const Program* p = op.mapped ? &mappedProgram(op.past, proj) : op.texture ? &textured_ : &solid_;
                    if (p != program) {
                        program = p;
                        glUseProgram(p->id);
                    }
                    if (op.texture && op.texture->rows) {  // drawn before it was all up
                        stream(*op.texture, SIZE_MAX);
                        bound = op.texture->tex;
                    }
                    if (op.texture && op.texture->tex != bound) {
                        bound = op.texture->tex;
                        glBindTexture(GL_TEXTURE_2D, bound);
                    }
                    if (op.texture && op.texture->nearest != op.nearest) {
                        op.texture->nearest = op.nearest;
                        const GLint filter = op.nearest ? GL_NEAREST : GL_LINEAR;
                        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                    }
                    drawRange(op.first, op.count, op.mapped);
                    break;
                }
            }
        }
        if (scissor) glDisable(GL_SCISSOR_TEST);
        if (f.swap) context_.swap();
        std::size_t budget = kStreamBytesPerFrame;
        for (GpuTexture* gt : f.streams) {
            if (!gt->rows) continue;
            const std::size_t sent = stream(*gt, budget);
            if (sent >= budget) break;
            budget -= sent;
        }
        if (std::none_of(f.streams.begin(), f.streams.end(), [](const GpuTexture* gt) { return bool(gt->rows); }))
            std::vector<std::uint8_t>().swap(band_);
    }

    // Makes the GL texture, from `pixels` (or, if null, unset), and leaves it bound.
    GLuint makeTexture(GpuTexture& gt, const void* pixels) {
        glGenTextures(1, &gt.tex);
        glBindTexture(GL_TEXTURE_2D, gt.tex);
        gt.nearest = false;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const GLenum format = gt.coverage ? GL_LUMINANCE_ALPHA : GL_RGBA;
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), gt.width, gt.height, 0, format, GL_UNSIGNED_BYTE, pixels);
        return gt.tex;
    }

    // Sends the next rows of a picture going up band by band: `budget` bytes of them, at
    // least one row and at most all that is left; leaves its texture bound and returns the
    // bytes sent. A file that turns out broken shows as magenta, as it would decoded whole.
    std::size_t stream(GpuTexture& gt, std::size_t budget) {
        if (gt.tex) glBindTexture(GL_TEXTURE_2D, gt.tex);
        else makeTexture(gt, nullptr);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const std::size_t stride = std::size_t(gt.width) * 4;
        const int want = int(std::clamp<std::size_t>(budget / stride, 1, std::size_t(gt.rows->rowsLeft())));
        int rows = want;
        while (rows > 0) {
            const int n = std::min(rows, kBandRows), y = gt.height - gt.rows->rowsLeft();
            band_.resize(stride * std::size_t(n));
            if (!gt.rows->read(band_.data(), n, gt.brokenBy)) {
                fillMagenta(gt);
                break;
            }
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, gt.width, n, GL_RGBA, GL_UNSIGNED_BYTE, band_.data());
            rows -= n;
        }
        if (!gt.brokenBy.empty() || gt.rows->rowsLeft() == 0) {
            gt.rows.reset();
            gt.streaming.store(false, std::memory_order_release);
        }
        return stride * std::size_t(want - rows);
    }

    void fillMagenta(GpuTexture& gt) {
        const std::size_t stride = std::size_t(gt.width) * 4;
        band_.resize(stride * kBandRows);
        for (std::size_t i = 0; i < band_.size(); i += 4) {
            band_[i] = 255, band_[i + 1] = 0, band_[i + 2] = 255, band_[i + 3] = 255;
        }
        for (int y = 0; y < gt.height; y += kBandRows)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, gt.width, std::min(kBandRows, gt.height - y), GL_RGBA,
                            GL_UNSIGNED_BYTE, band_.data());
    }

    // The static index buffer for `quads` quads: two triangles per quad over its
    // corners bottom-left, bottom-right, top-left, top-right.
    template <typename Index>
    void fillIndices(std::size_t quads) {
        std::vector<Index> idx(quads * 6);
        for (std::size_t q = 0; q < quads; ++q) {
            const auto v = Index(q * 4);
            const Index tri[6] = {v, Index(v + 1), Index(v + 2), Index(v + 2), Index(v + 1), Index(v + 3)};
            std::memcpy(&idx[q * 6], tri, sizeof tri);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(Index)), idx.data(), GL_STATIC_DRAW);
        indexedQuads_ = quads;
    }

    // Puts `count` quads into the next vertex buffer of the ring. Storage is sized
    // once and grown (doubling) only when a frame brings more quads than ever before;
    // with 32-bit indices the index buffer grows along.
    void upload(const Quad* quads, std::size_t count) {
        VertexBuffer& b = ring_[next_];
        next_ = (next_ + 1) % kRing;
        glBindBuffer(GL_ARRAY_BUFFER, b.name);
        if (count > b.quads) {
            b.quads = std::max({count, 2 * b.quads, std::size_t(256)});
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.quads * sizeof(Quad)), nullptr, GL_DYNAMIC_DRAW);
        }
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(Quad)), quads);
        if (wideIndices_ && count > indexedQuads_) fillIndices<GLuint>(b.quads);
    }

    // The vertex attributes from quad `firstQuad` of the frame's buffer on. Parts of
    // pictures (`mapped`) take two quads of storage each, their corners every other
    // vertex, each followed by its map.
    static void pointAttributes(std::size_t firstQuad, bool mapped = false) {
        const GLsizei stride = mapped ? 2 * sizeof(Vertex) : sizeof(Vertex);
        const auto offset = reinterpret_cast<const char*>(firstQuad * sizeof(Quad));
        glVertexAttribPointer(kAttrPos, 2, GL_FLOAT, GL_FALSE, stride, offset + offsetof(Vertex, x));
        glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, stride, offset + offsetof(Vertex, u));
        glVertexAttribPointer(kAttrColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset + offsetof(Vertex, color));
        if (mapped)
            glVertexAttribPointer(kAttrMap, 4, GL_FLOAT, GL_FALSE, stride,
                                  offset + sizeof(Vertex) + offsetof(Vertex, x));
    }

    // 32-bit indices reach every quad of the buffer from the attributes pointed once a frame
    // (three calls a draw fewer, each a trip into the browser's WebGL there); 16-bit ones
    // reach kShortIndexQuads quads from where the attributes point. Parts of pictures are
    // pointed at for their own draw (their stride differs), and the attributes put back.
    void drawRange(std::size_t firstQuad, std::size_t count, bool mapped) {
        if (wideIndices_ && !mapped) {
            glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(firstQuad * 6 * sizeof(GLuint)));
            return;
        }
        if (mapped) {
            glEnableVertexAttribArray(kAttrMap);
            count /= 2;
        }
        while (count > 0) {
            const std::size_t now = wideIndices_ ? count : std::min(count, kShortIndexQuads);
            pointAttributes(firstQuad, mapped);
            glDrawElements(GL_TRIANGLES, GLsizei(now * 6), wideIndices_ ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
            firstQuad += now * (mapped ? 2 : 1);
            count -= now;
        }
        if (mapped) {
            glDisableVertexAttribArray(kAttrMap);
            if (wideIndices_) pointAttributes(0);
        }
    }

    Size fb_, design_;
    GlContext context_;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    Program textured_, solid_, mapped_[4];  // mapped_ by the borders its parts reach past
    bool mappedShader_ = false;             // mapped_ can be built here (see makeGlObjects)
    struct VertexBuffer {
        GLuint name = 0;
        std::size_t quads = 0;  // storage, in quads
    };
    // Played only: the ring, the index buffer's reach and the window's framebuffer.
    VertexBuffer ring_[kRing];
    std::size_t next_ = 0;
    bool wideIndices_ = false;      // GL_OES_element_index_uint: one draw call per batch
    std::size_t indexedQuads_ = 0;  // quads the index buffer covers
    GLuint ibo_ = 0, windowFbo_ = 0;
    std::vector<std::uint8_t> band_;  // rows of a picture going up, while any is
    // Recorded only.
    std::vector<Command> commands_, order_, after_;
    std::vector<Rect> onWindow_;  // around what goes onto a large window after its canvas
    static constexpr std::uint32_t kBoxedQuads = 256;
    std::vector<Quad> quads_;
    // Areas said to be covered, by the command (its seq) whose quads cover them, and those
    // said for the next drawQuads call.
    struct Cover {
        std::uint32_t seq;
        Quad area;
    };
    std::vector<Cover> covers_;
    std::vector<Quad> coming_;
    // Culling's working storage, kept: a command's place by seq, the covers as boxes by the
    // place of their command, what is left of each command and of a quad being cut.
    struct Hider {
        int at;
        Box box;
    };
    struct Piece {
        float x0, y0, x1, y1;
    };
    static constexpr std::size_t kMostPieces = 48;
    static constexpr float kLeastCut = 2048;
    std::vector<int> at_;
    std::vector<Hider> hiders_;
    std::vector<Quad> culled_;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
    std::vector<Piece> pieces_;
    std::vector<std::pair<float, std::size_t>> cuts_;  // covers a quad is cut around: saving, hider
    std::vector<Rect> clips_{Rect()};
    std::vector<std::uint32_t> clipStack_{0};
    std::size_t mergeFloor_ = 0;  // commands before this belong to an outer target
    Target current_{nullptr, 0, 0, Size()};
    Rect visible_;
    bool unsorted_ = false;
    float lastZ_ = -INFINITY;
    std::size_t drawCalls_ = 0, lastDrawCalls_ = 0;
    Ptr<Texture> canvas_;  // the frame at the design size, in a large window
    double pixels_ = 0, lastPixels_ = 0;
    float toPixels_[2] = {1, 1};                          // design points to the current target's pixels
    Rect shownPixels_;                                    // the current target, or its scissor box, in pixels
    std::vector<std::shared_ptr<GpuTexture>> streaming_;  // prepared pictures not all up yet
    TargetHistory* recording_ = nullptr;                  // of the render target being drawn into
    bool lost_ = false;                                   // no context: frames are recorded and dropped
    // The window frame last played (context_.keepsPicture), while it is what the window shows.
    std::vector<Op> shownOps_;
    std::vector<Quad> shownQuads_;
    bool shownKnown_ = false;
    // The hand-over: frames_[building_] is recorded while the other may be played.
    Frame frames_[2];
    int building_ = 0;
    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    Frame* playing_ = nullptr;                     // handed over, not played yet
    const std::function<void()>* call_ = nullptr;  // withContext's call, waiting to run
    bool stop_ = false;
};

}  // namespace

std::unique_ptr<GlRenderer> makeGlRenderer(Size framebufferPixels, Size design, GlThreading threading,
                                           GlContext context) {
    return std::make_unique<GlesRenderer>(framebufferPixels, design, threading, std::move(context));
}

}  // namespace e2d
