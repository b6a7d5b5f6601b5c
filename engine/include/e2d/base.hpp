// Basic value types, reference counting and the debug log of the e2d engine.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace e2d {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(Vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(Vec2 o) const { return (*this - o).length(); }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size&) const = default;
};

// (origin, size) with origin the bottom-left corner. contains() and intersects()
// include the edges, so a box touching a zero-size rectangle at a point covers it.
struct Rect {
    Vec2 origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    constexpr bool contains(Vec2 p) const { return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY(); }
    constexpr bool intersects(const Rect& r) const {
        return !(maxX() < r.minX() || r.maxX() < minX() || maxY() < r.minY() || r.maxY() < minY());
    }
    constexpr bool operator==(const Rect&) const = default;
};

struct Color4B {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr bool operator==(const Color4B&) const = default;
};

struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color4F&) const = default;
};

// 2D affine transform:  x' = a*x + c*y + tx,  y' = b*x + d*y + ty
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static constexpr Affine identity() { return {}; }
    constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // (this * o): apply o first, then this.
    constexpr Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine inverse() const;
    Rect apply(const Rect& r) const;  // bounding box of the transformed rectangle
};

// ---- Reference counting --------------------------------------------------------------

class WeakBlock;

// Intrusive reference count. Objects start with a count of 0 and are owned by Ptr<T>.
class Ref {
public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() const { ++refs_; }
    void release() const;
    int referenceCount() const { return refs_; }

private:
    template <class T>
    friend class Weak;
    WeakBlock* weakBlock() const;
    mutable int refs_ = 0;
    mutable WeakBlock* weak_ = nullptr;
};

// Shared "alive" flag between a Ref and its weak handles.
class WeakBlock {
public:
    bool alive = true;
    int handles = 0;
};

// Shares ownership of a Ref. Taking ownership of a raw pointer is written out (Ptr<T>(p))
// and there is no silent way back to T* (get() says it), so call sites show who owns what.
template <class T>
class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    explicit Ptr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    Ptr(const Ptr& o) : p_(o.p_) {
        if (p_) p_->retain();
    }
    Ptr(Ptr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    Ptr(const Ptr<U>& o) : p_(o.get()) {
        if (p_) p_->retain();
    }
    ~Ptr() {
        if (p_) p_->release();
    }
    Ptr& operator=(Ptr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    template <class U>
    bool operator==(const Ptr<U>& o) const {
        return p_ == o.get();
    }
    bool operator==(const T* o) const { return p_ == o; }

private:
    T* p_ = nullptr;
};

template <class T, class... A>
Ptr<T> make(A&&... a) {
    return Ptr<T>(new T(std::forward<A>(a)...));
}

// A handle that does not keep its object alive and reads null once it is gone.
template <class T>
class Weak {
public:
    Weak() = default;
    Weak(T* p) { reset(p); }
    Weak(const Ptr<T>& p) { reset(p.get()); }
    Weak(const Weak& o) { reset(o.get()); }
    Weak(Weak&& o) noexcept : p_(o.p_), block_(o.block_) {
        o.p_ = nullptr;
        o.block_ = nullptr;
    }
    Weak& operator=(const Weak& o) {
        if (this != &o) reset(o.get());
        return *this;
    }
    Weak& operator=(Weak&& o) noexcept {
        if (this != &o) {
            reset(nullptr);
            p_ = o.p_;
            block_ = o.block_;
            o.p_ = nullptr;
            o.block_ = nullptr;
        }
        return *this;
    }
    Weak& operator=(T* p) {
        reset(p);
        return *this;
    }
    Weak& operator=(const Ptr<T>& p) {
        reset(p.get());
        return *this;
    }
    ~Weak() { reset(nullptr); }
    T* get() const { return (block_ && block_->alive) ? p_ : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    void reset(T* p) {
        if (block_ && --block_->handles == 0 && !block_->alive) delete block_;
        block_ = nullptr;
        p_ = p;
        if (p) {
            block_ = p->weakBlock();
            ++block_->handles;
        }
    }
    T* p_ = nullptr;
    WeakBlock* block_ = nullptr;
};

// ---- Debug log -------------------------------------------------------------------------

// Writes one line to standard error and, when a trace is attached, a `log` trace event.
// For what a person running the game should read: warnings and failures.
// On standard error, control characters are escaped (see printable).
void log(std::string_view text);
void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// `text` with its control characters (below 0x20, and 0x7f) written as "\xHH", so that
// outside text in a message cannot drive the terminal it is shown on.
std::string printable(std::string_view text);

// The game's debug log (touch points and the like): a `log` trace event like log(), but on
// standard error only once the host turns the echo on (a window's --verbose).
void debugLog(std::string_view text);
void debugLogf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void setDebugLogEcho(bool on);

}  // namespace e2d
