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

constexpr GLuint kAttrPos = 0, kAttrUv = 1, kAttrColor = 2;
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

    void build(const char* fragment) {
        GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
        GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
        id = glCreateProgram();
        glAttachShader(id, vs);
        glAttachShader(id, fs);
        glBindAttribLocation(id, kAttrPos, "a_pos");
        glBindAttribLocation(id, kAttrUv, "a_uv");
        glBindAttribLocation(id, kAttrColor, "a_color");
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
    bool nearest;  // every quad shows its texels one to one (see texelExact)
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
            return a.blend == b.blend && a.scissor == b.scissor && a.nearest == b.nearest &&
                   std::equal(a.box, a.box + 4, b.box) && a.first == b.first && a.count == b.count;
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
            if (!outside(quads[i])) {
                quads_.push_back(quads[i]);
                pixels_ += coveredPixels(quads[i]);
                nearest = nearest && texelExact(quads[i], *texture) && large(quads[i]);
            }
        const auto kept = std::uint32_t(quads_.size() - before);
        if (kept == 0) return;
        const std::uint32_t clip = clipStack_.back();
        if (commands_.size() > mergeFloor_) {
            Command& last = commands_.back();
            if (last.z == globalZ && last.texture == texture && last.blend == blend && last.clip == clip &&
                last.nearest == nearest) {
                last.count += kept;
                return;
            }
        }
        if (globalZ < lastZ_) unsorted_ = true;
        lastZ_ = globalZ;
        commands_.push_back(
            {globalZ, std::uint32_t(commands_.size()), texture, blend, clip, std::uint32_t(before), kept, nearest});
    }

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
        const std::size_t firstCommand = commands_.size(), firstQuad = quads_.size();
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

    // The frame's commands in drawing order onto the canvas up to the first text (a
    // coverage texture), the canvas onto the whole window, then the rest onto the window
    // itself: text, drawn last as a rule, stays as sharp as the window (its glyphs drawn at
    // the director's content scale).
    void drawThroughCanvas() {
        std::stable_sort(commands_.begin(), commands_.end(),
                         [](const Command& a, const Command& b) { return a.z < b.z; });
        const auto text = std::find_if(commands_.begin(), commands_.end(),
                                       [](const Command& c) { return c.texture && c.texture->isCoverage(); });
        after_.assign(text, commands_.end());
        commands_.erase(text, commands_.end());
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
        commands_.assign(1, Command{-INFINITY, 0, canvas_.get(), BlendFunc::replace(), 0,
                                    std::uint32_t(quads_.size() - 1), 1, false});
        commands_.insert(commands_.end(), after_.begin(), after_.end());
        flush(0);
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
        const std::size_t n = commands_.size() - first;
        if (n == 0) return;
        Frame& f = building();
        const Command* cmds = commands_.data() + first;
        const std::size_t base = f.quads.size();
        if (unsorted_) {
            order_.resize(n);
            for (std::size_t i = 0; i < n; ++i) order_[i] = cmds[i];
            std::sort(order_.begin(), order_.end(),
                      [](const Command& a, const Command& b) { return a.z < b.z || (a.z == b.z && a.seq < b.seq); });
            for (Command& c : order_) {
                const std::size_t at = f.quads.size();
                f.quads.insert(f.quads.end(), quads_.begin() + c.first, quads_.begin() + c.first + c.count);
                c.first = std::uint32_t(at);
            }
            cmds = order_.data();
        } else if (base == 0 && cmds[0].first == 0) {
            // The whole queue, in order: the frame takes its storage (and the queue the
            // frame's old one), nothing is copied. Command offsets stay as they are.
            std::swap(f.quads, quads_);
        } else {
            const std::size_t from = cmds[0].first;
            f.quads.insert(f.quads.end(), quads_.begin() + std::ptrdiff_t(from), quads_.end());
            // Offsets shift by base - from; see `shift` below.
        }
        const std::ptrdiff_t shift = unsorted_ ? 0 : std::ptrdiff_t(base) - std::ptrdiff_t(cmds[0].first);

        GpuTexture* kept = nullptr;
        std::size_t i = 0;
        while (i < n) {
            const Command& head = cmds[i];
            std::size_t count = head.count;
            std::size_t j = i + 1;
            while (j < n && cmds[j].texture == head.texture && cmds[j].blend == head.blend &&
                   cmds[j].clip == head.clip && cmds[j].nearest == head.nearest) {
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
            if (head.clip != 0) {
                op.scissor = true;
                scissorBox(head.clip, op.box);
            }
            op.first = std::size_t(std::ptrdiff_t(head.first) + shift);
            op.count = count;
            building().ops.push_back(op);
            drawCalls_ += wideIndices_ ? 1 : (count + kShortIndexQuads - 1) / kShortIndexQuads;
            i = j;
        }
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
        for (VertexBuffer& b : ring_) glGenBuffers(1, &b.name);
        glGenBuffers(1, &ibo_);
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        wideIndices_ = extensions && hasExtension(extensions, "GL_OES_element_index_uint");
        if (!wideIndices_) fillIndices<GLushort>(kShortIndexQuads);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        windowFbo_ = GLuint(bound);
    }

    void deleteGlObjects() {
        for (VertexBuffer& b : ring_) glDeleteBuffers(1, &b.name);
        glDeleteBuffers(1, &ibo_);
        glDeleteProgram(textured_.id);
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
        for (const Op& op : f.ops) {
            switch (op.kind) {
                case OpKind::Target:
                    glBindFramebuffer(GL_FRAMEBUFFER, op.texture ? op.texture->fbo : windowFbo_);
                    glViewport(0, 0, op.box[0], op.box[1]);
                    for (const Program* p : {&solid_, &textured_}) {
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
                    const Program* p = op.texture ? &textured_ : &solid_;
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
                    drawRange(op.first, op.count);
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

    // The vertex attributes from quad `firstQuad` of the frame's buffer on.
    static void pointAttributes(std::size_t firstQuad) {
        const auto offset = reinterpret_cast<const char*>(firstQuad * sizeof(Quad));
        glVertexAttribPointer(kAttrPos, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset + offsetof(Vertex, x));
        glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset + offsetof(Vertex, u));
        glVertexAttribPointer(kAttrColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              offset + offsetof(Vertex, color));
    }

    // 32-bit indices reach every quad of the buffer from the attributes pointed once a frame
    // (three calls a draw fewer, each a trip into the browser's WebGL there); 16-bit ones
    // reach kShortIndexQuads quads from where the attributes point.
    void drawRange(std::size_t firstQuad, std::size_t count) {
        if (wideIndices_) {
            glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(firstQuad * 6 * sizeof(GLuint)));
            return;
        }
        while (count > 0) {
            const std::size_t now = std::min(count, kShortIndexQuads);
            pointAttributes(firstQuad);
            glDrawElements(GL_TRIANGLES, GLsizei(now * 6), GL_UNSIGNED_SHORT, nullptr);
            firstQuad += now;
            count -= now;
        }
    }

    Size fb_, design_;
    GlContext context_;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    Program textured_, solid_;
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
    std::vector<Quad> quads_;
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
