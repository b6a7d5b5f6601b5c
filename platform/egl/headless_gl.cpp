/*
 * Makes a GLES2 context without a surface, draws into a texture-backed framebuffer in place of a
 * window, and reads that back for a PNG. create goes from display to config, context and
 * framebuffer, storing the handles in the object as it gets them, so that an early return lets the
 * destructor undo what exists. GL calls act on the context current on the calling thread: create
 * leaves its own current, and writePng needs it current.
 */
#include "egl/headless_gl.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

#include "png/png_file.hpp"

namespace hdk::egl {

// The EGL_NO_ defaults tell the destructor how far create got.
struct HeadlessGl::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// Finds a whole name in a space-separated list. A hit inside a longer name, such as "EGL_a" in
// "EGL_a_b", is passed over and the search goes on behind it. A null list holds nothing.
bool hasExtension(const char* list, const char* name) {
    if (!list) return false;
    const std::size_t n = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + n, name))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

std::string eglError(const char* what) {
    char code[16];
    // eglGetError reports on the latest EGL call of this thread and resets the error, so this must
    // run before any other EGL call.
    std::snprintf(code, sizeof code, "0x%04x", unsigned(eglGetError()));
    return std::string(what) + " failed (EGL error " + code + ")";
}

}  // namespace

std::unique_ptr<HeadlessGl> HeadlessGl::create(int width, int height, std::string& error) {
    // Asking with EGL_NO_DISPLAY lists what the EGL library offers before any display exists. The
    // answer is null where such a query is not supported.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        error = "no EGL display: the surfaceless platform (EGL_MESA_platform_surfaceless) is not available";
        return nullptr;
    }
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "no EGL display: eglGetPlatformDisplayEXT is missing";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<HeadlessGl> gl(new HeadlessGl);
    gl->egl_ = std::make_unique<Egl>();
    Egl& e = *gl->egl_;
    e.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (e.display == EGL_NO_DISPLAY || !eglInitialize(e.display, nullptr, nullptr)) {
        error = "no EGL display: " + eglError("eglInitialize on the surfaceless platform");
        // Makes the destructor return at once instead of using a display that did not initialise.
        e.display = EGL_NO_DISPLAY;
        return nullptr;
    }
    // Without EGL_SURFACE_TYPE, EGL would look for configs that can draw to windows.
    const EGLint configAttrs[] = {EGL_SURFACE_TYPE,
                                  EGL_PBUFFER_BIT,
                                  EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_ES2_BIT,
                                  EGL_RED_SIZE,
                                  8,
                                  EGL_GREEN_SIZE,
                                  8,
                                  EGL_BLUE_SIZE,
                                  8,
                                  EGL_ALPHA_SIZE,
                                  8,
                                  EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    // The call also succeeds when nothing matches, so the count is checked as well.
    if (!eglChooseConfig(e.display, configAttrs, &config, 1, &found) || found == 0) {
        error = "no EGL config for GLES2 with RGBA8";
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = eglError("eglBindAPI(GLES)");
        return nullptr;
    }
    const EGLint contextAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    e.context = eglCreateContext(e.display, config, EGL_NO_CONTEXT, contextAttrs);
    if (e.context == EGL_NO_CONTEXT) {
        error = eglError("eglCreateContext(GLES2)");
        return nullptr;
    }
    if (!eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, e.context)) {
        error = eglError("eglMakeCurrent without a surface");
        return nullptr;
    }

    gl->width_ = width;
    gl->height_ = height;
    glGenTextures(1, &gl->color_);
    glBindTexture(GL_TEXTURE_2D, gl->color_);
    // The default minifying filter needs mipmaps, and this texture has a single level.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &gl->fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->color_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the offscreen window framebuffer is incomplete";
        return nullptr;
    }
    // A context first made current without a surface starts with an empty viewport, so the size
    // has to be set here.
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return gl;
}

HeadlessGl::~HeadlessGl() {
    if (!egl_ || egl_->display == EGL_NO_DISPLAY) return;
    if (egl_->context != EGL_NO_CONTEXT) {
        // GL names mean something only in their own context. If another one is current, the
        // deletes are skipped and the objects go with the context.
        if (eglGetCurrentContext() == egl_->context) {
            glDeleteFramebuffers(1, &fbo_);
            glDeleteTextures(1, &color_);
        }
        // A context that is still current would only be marked for destruction. This leaves the
        // thread with no context, so a successor must be made current after this object is gone.
        eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(egl_->display, egl_->context);
    }
    // The display stays initialised: EGL hands every caller the same one, and another
    // context may still live on it.
}

// The framebuffer binding belongs to the context and comes back with it, so nothing is bound again
// here.
void HeadlessGl::makeCurrent() const {
    if (!eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context))
        std::fprintf(stderr, "headless GL: %s\n", eglError("eglMakeCurrent").c_str());
}

// A context can be current on one thread at a time, so this comes before another thread's
// makeCurrent.
void HeadlessGl::release() const { eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

bool HeadlessGl::writePng(const std::string& path, std::string& error) const {
    std::vector<std::uint8_t> px(std::size_t(width_) * height_ * 4);
    GLint bound = 0;
    // The caller may be drawing into another framebuffer, so its binding is saved and put back
    // after the read.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(bound));
    // Blending can leave any alpha in the framebuffer. Bytes 3, 7, 11 and so on are the alpha
    // values.
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    // glReadPixels delivers the bottom row first.
    return png::writePng(path, width_, height_, px.data(), error, png::RowOrder::BottomUp);
}

}  // namespace hdk::egl
