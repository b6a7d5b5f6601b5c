// Value types, reference counting and the debug log.
#include "e2d/base.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "e2d/debug.hpp"
#include "e2d/director.hpp"

namespace e2d {

// Supplies the arithmetic for mapping points and boxes between spaces, the reference count by
// which objects delete themselves, and the log. The public log calls differ only in formatting and
// in whether they echo. All of them end in line(), which writes an escaped copy to stderr when
// echoing and passes the raw text to the trace.
Affine Affine::inverse() const {
    const float det = a * d - b * c;
    // A node scaled to nothing has no inverse; mapping everything onto its origin is the
    // least surprising answer for hit tests.
    if (det == 0) return {0, 0, 0, 0, 0, 0};
    const float id = 1.0f / det;
    Affine r;
    r.a = d * id;
    r.b = -b * id;
    r.c = -c * id;
    r.d = a * id;
    // Undoes the shift after the scale: with a = d = 2 and tx = 10, det is 4 and this gives -5, so
    // x = 14 maps back to 2.
    r.tx = (c * ty - d * tx) * id;
    r.ty = (b * tx - a * ty) * id;
    return r;
}

Rect Affine::apply(const Rect& r) const {
    const Vec2 p[4] = {apply(Vec2(r.minX(), r.minY())), apply(Vec2(r.maxX(), r.minY())),
                       apply(Vec2(r.minX(), r.maxY())), apply(Vec2(r.maxX(), r.maxY()))};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

// The weak block outlives the object while handles remain, so they can still read that it is gone.
Ref::~Ref() {
    if (weak_) {
        weak_->alive = false;
        if (weak_->handles == 0) delete weak_;
    }
}

void Ref::release() const {
    if (--refs_ == 0) delete this;
}

WeakBlock* Ref::weakBlock() const {
    if (!weak_) weak_ = new WeakBlock;
    return weak_;
}

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 text readable; a newline becomes
        // \x0a.
        if (byte >= 0x20 && byte != 0x7f) {
            out += c;
            continue;
        }
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

namespace {

bool debugEcho = false;

void line(std::string_view text, bool echo) {
    if (echo) {
        const std::string shown = printable(text);
        std::fprintf(stderr, "%s\n", shown.c_str());
    }
    traceEvent("log", nlohmann::json{{"text", text}});
}

void vline(bool echo, const char* fmt, va_list ap) {
    char small[512];
    va_list again;
    // The first vsnprintf uses up ap, so a second pass needs its own copy.
    va_copy(again, ap);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    if (n < 0) {
        va_end(again);
        line(fmt, echo);
        return;
    }
    // n leaves out the terminator: 511 characters still fit, 512 go to the heap.
    if (std::size_t(n) < sizeof small) {
        va_end(again);
        line(std::string_view(small, std::size_t(n)), echo);
        return;
    }
    std::vector<char> big(std::size_t(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, again);
    va_end(again);
    line(std::string_view(big.data(), std::size_t(n)), echo);
}

}  // namespace

void log(std::string_view text) { line(text, true); }

void logf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vline(true, fmt, ap);
    va_end(ap);
}

void debugLog(std::string_view text) { line(text, debugEcho); }

void debugLogf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vline(debugEcho, fmt, ap);
    va_end(ap);
}

void setDebugLogEcho(bool on) { debugEcho = on; }

}  // namespace e2d
