// GLES2 renderer: queues quads per frame, sorts them by global z (stable), merges runs
// with the same texture, blend function and clip into batches, and draws each batch
// from one streamed vertex buffer with a shared, static index buffer.
#include "e2d/gl_renderer.hpp"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>

#include "e2d/base.hpp"

namespace e2d {
namespace {

// One draw call covers at most this many quads so 16-bit indices suffice (GLES2 has no
// 32-bit indices without an extension).
constexpr std::size_t kQuadsPerDraw = 65536 / 4;

constexpr GLuint kAttrPos = 0, kAttrUv = 1, kAttrColor = 2;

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

// A Texture's GPU data. `owner` ties the GL names to the renderer (and so the context)
// that made them: after that renderer is gone the names mean nothing, so they are neither
// deleted nor used.
struct GpuTexture final : GpuData {
    GLuint tex = 0;
    GLuint fbo = 0;
    std::weak_ptr<const int> owner;
    GpuTexture() = default;
    GpuTexture(const GpuTexture&) = delete;
    GpuTexture& operator=(const GpuTexture&) = delete;
    ~GpuTexture() override {
        if (owner.expired()) return;
        if (fbo) glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
    }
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
};

// A GL target: the size it is drawn at and the design space mapped onto it.
struct Target {
    GLuint fbo;
    int width, height;
    Size space;
};

class GlesRenderer final : public GlRenderer {
public:
    GlesRenderer(Size framebuffer, Size design) : fb_(framebuffer), design_(design) {
        textured_.build(kTexturedFragment);
        solid_.build(kSolidFragment);
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        std::vector<GLushort> idx(kQuadsPerDraw * 6);
        for (std::size_t q = 0; q < kQuadsPerDraw; ++q) {
            const auto v = GLushort(q * 4);
            // Corners are bottom-left, bottom-right, top-left, top-right.
            const GLushort tri[6] = {v, GLushort(v + 1), GLushort(v + 2), GLushort(v + 2), GLushort(v + 1),
                                     GLushort(v + 3)};
            std::memcpy(&idx[q * 6], tri, sizeof tri);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * sizeof(GLushort)), idx.data(), GL_STATIC_DRAW);
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        windowFbo_ = GLuint(bound);
        clips_.reserve(16);
        clipStack_.reserve(16);
    }

    ~GlesRenderer() override {
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteProgram(textured_.id);
        glDeleteProgram(solid_.id);
    }

    void resize(Size framebufferPixels) override { fb_ = framebufferPixels; }
    Size framebufferSize() const override { return fb_; }

    void beginFrame(Color4F clear) override {
        commands_.clear();
        quads_.clear();
        clips_.assign(1, Rect());
        clipStack_.assign(1, 0);
        unsorted_ = false;
        lastZ_ = -INFINITY;
        bindTarget(windowTarget());
        glClearColor(clear.r * clear.a, clear.g * clear.a, clear.b * clear.a, clear.a);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void endFrame() override {
        flush(windowTarget(), 0);
        commands_.clear();
        quads_.clear();
        lastDrawCalls_ = drawCalls_;
        drawCalls_ = 0;
    }

    void drawQuads(Texture* texture, BlendFunc blend, float globalZ, const Quad* quads, std::size_t count) override {
        if (count == 0) return;
        if (globalZ < lastZ_) unsorted_ = true;
        lastZ_ = globalZ;
        commands_.push_back({globalZ, std::uint32_t(commands_.size()), texture, blend, clipStack_.back(),
                             std::uint32_t(quads_.size()), std::uint32_t(count)});
        quads_.insert(quads_.end(), quads, quads + count);
    }

    // A clip applies to the quads queued while it is pushed, wherever their global z
    // sorts them, so each command carries the clip that was current when it came in.
    void pushClip(float, const Rect& world) override {
        Rect r = world;
        const std::uint32_t outer = clipStack_.back();
        if (outer != 0) r = intersect(clips_[outer], r);
        clips_.push_back(r);
        clipStack_.push_back(std::uint32_t(clips_.size() - 1));
    }

    void popClip(float) override {
        if (clipStack_.size() > 1) clipStack_.pop_back();
    }

    void renderToTexture(Texture& target, std::optional<Color4F> clear,
                         const std::function<void(Renderer&)>& draw) override {
        GpuTexture& gt = gpuTexture(target);
        if (!gt.fbo) {
            glGenFramebuffers(1, &gt.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, gt.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gt.tex, 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
                logf("renderer: cannot draw into texture \"%s\" (%dx%d)", target.name().c_str(), target.width(),
                     target.height());
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        // Nested inside a frame: what the frame queued so far stays queued, and the
        // target's own commands go after it and are drawn and dropped here.
        const std::size_t firstCommand = commands_.size(), firstQuad = quads_.size();
        const bool unsorted = unsorted_;
        const float lastZ = lastZ_;
        const std::size_t outerClipDepth = clipStack_.size();
        clipStack_.push_back(0);  // the frame's clip does not reach into the target
        unsorted_ = false;
        lastZ_ = -INFINITY;

        const Target t{gt.fbo, target.width(), target.height(), target.size()};
        bindTarget(t);
        if (clear) {
            glClearColor(clear->r * clear->a, clear->g * clear->a, clear->b * clear->a, clear->a);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        draw(*this);
        flush(t, firstCommand);

        commands_.resize(firstCommand);
        quads_.resize(firstQuad);
        clipStack_.resize(outerClipDepth);
        unsorted_ = unsorted;
        lastZ_ = lastZ;
        bindTarget(windowTarget());
    }

    std::size_t drawCallsLastFrame() const override { return lastDrawCalls_; }

    std::vector<std::uint8_t> readPixels() const override {
        const int w = int(fb_.width), h = int(fb_.height);
        std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, windowFbo_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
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

    Target windowTarget() const { return {windowFbo_, int(fb_.width), int(fb_.height), design_}; }

    void bindTarget(const Target& t) {
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glViewport(0, 0, t.width, t.height);
    }

    // The GL texture of `t`, uploaded on first use (and again if it was made by a
    // renderer that is gone).
    GpuTexture& gpuTexture(Texture& t) {
        auto* gt = static_cast<GpuTexture*>(t.gpuData());  // only this renderer sets it
        if (gt && gt->owner.lock() == life_) return *gt;
        auto fresh = std::make_unique<GpuTexture>();
        fresh->owner = life_;
        glGenTextures(1, &fresh->tex);
        glBindTexture(GL_TEXTURE_2D, fresh->tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        const auto& px = t.pixels();
        const bool hasPixels = px.size() == std::size_t(t.width()) * std::size_t(t.height()) * 4;
        if (!hasPixels && !t.isTarget())
            logf("renderer: picture \"%s\" has no pixels; drawn transparent", t.name().c_str());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     hasPixels ? px.data() : nullptr);
        boundTexture_ = fresh->tex;
        GpuTexture& made = *fresh;
        t.setGpuData(std::move(fresh));
        return made;
    }

    // Draws the commands from `first` to the end onto `t`.
    void flush(const Target& t, std::size_t first) {
        const std::size_t n = commands_.size() - first;
        if (n == 0) return;
        const Command* cmds = commands_.data() + first;
        const Quad* quads = quads_.data() + cmds[0].first;
        std::size_t total = quads_.size() - cmds[0].first;
        if (unsorted_) {
            order_.resize(n);
            for (std::size_t i = 0; i < n; ++i) order_[i] = cmds[i];
            std::sort(order_.begin(), order_.end(), [](const Command& a, const Command& b) {
                return a.z < b.z || (a.z == b.z && a.seq < b.seq);
            });
            sortedQuads_.resize(total);
            std::uint32_t at = 0;
            for (Command& c : order_) {
                std::memcpy(&sortedQuads_[at], &quads_[c.first], c.count * sizeof(Quad));
                c.first = at;
                at += c.count;
            }
            cmds = order_.data();
            quads = sortedQuads_.data();
        }
        const std::uint32_t base = cmds[0].first;

        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(total * sizeof(Quad)), quads, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glEnableVertexAttribArray(kAttrPos);
        glEnableVertexAttribArray(kAttrUv);
        glEnableVertexAttribArray(kAttrColor);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glActiveTexture(GL_TEXTURE0);
        // Design points -> clip space: x' = x * 2 / width - 1.
        const float proj[4] = {2 / t.space.width, 2 / t.space.height, -1, -1};
        for (const Program* p : {&solid_, &textured_}) {
            glUseProgram(p->id);
            glUniform4fv(p->proj, 1, proj);
        }
        currentProgram_ = &textured_;
        std::optional<BlendFunc> blend;  // none set yet in this pass
        std::uint32_t clip = ~0u;
        boundTexture_ = ~0u;

        std::size_t i = 0;
        while (i < n) {
            const Command& head = cmds[i];
            std::size_t count = head.count;
            std::size_t j = i + 1;
            while (j < n && cmds[j].texture == head.texture && cmds[j].blend == head.blend &&
                   cmds[j].clip == head.clip) {
                count += cmds[j].count;
                ++j;
            }
            if (head.clip != clip) {
                clip = head.clip;
                applyClip(t, clip);
            }
            if (!blend || !(head.blend == *blend)) {
                blend = head.blend;
                glBlendFunc(glFactor(blend->src), glFactor(blend->dst));
            }
            useProgramFor(head.texture);
            drawRange(head.first - base, count);
            i = j;
        }
        if (clip != 0) glDisable(GL_SCISSOR_TEST);
    }

    void useProgramFor(Texture* texture) {
        Program* p = texture ? &textured_ : &solid_;
        if (p != currentProgram_) {
            currentProgram_ = p;
            glUseProgram(p->id);
        }
        if (texture) {
            const GLuint name = gpuTexture(*texture).tex;
            if (name != boundTexture_) {
                glBindTexture(GL_TEXTURE_2D, name);
                boundTexture_ = name;
            }
        }
    }

    void applyClip(const Target& t, std::uint32_t clip) {
        if (clip == 0) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        const Rect& r = clips_[clip];
        const float sx = float(t.width) / t.space.width, sy = float(t.height) / t.space.height;
        const int x0 = int(std::lround(r.minX() * sx)), y0 = int(std::lround(r.minY() * sy));
        const int x1 = int(std::lround(r.maxX() * sx)), y1 = int(std::lround(r.maxY() * sy));
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    }

    void drawRange(std::size_t firstQuad, std::size_t count) {
        while (count > 0) {
            const std::size_t now = std::min(count, kQuadsPerDraw);
            const auto offset = reinterpret_cast<const char*>(firstQuad * sizeof(Quad));
            glVertexAttribPointer(kAttrPos, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset + offsetof(Vertex, x));
            glVertexAttribPointer(kAttrUv, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), offset + offsetof(Vertex, u));
            glVertexAttribPointer(kAttrColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                  offset + offsetof(Vertex, color));
            glDrawElements(GL_TRIANGLES, GLsizei(now * 6), GL_UNSIGNED_SHORT, nullptr);
            ++drawCalls_;
            firstQuad += now;
            count -= now;
        }
    }

    Size fb_, design_;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
    Program textured_, solid_;
    Program* currentProgram_ = nullptr;
    GLuint vbo_ = 0, ibo_ = 0, windowFbo_ = 0, boundTexture_ = ~0u;
    std::vector<Command> commands_, order_;
    std::vector<Quad> quads_, sortedQuads_;
    std::vector<Rect> clips_{Rect()};
    std::vector<std::uint32_t> clipStack_{0};
    bool unsorted_ = false;
    float lastZ_ = -INFINITY;
    std::size_t drawCalls_ = 0, lastDrawCalls_ = 0;
};

}  // namespace

std::unique_ptr<GlRenderer> makeGlRenderer(Size framebufferPixels, Size design) {
    return std::make_unique<GlesRenderer>(framebufferPixels, design);
}

}  // namespace e2d
