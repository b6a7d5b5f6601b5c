// What the player sees: sprites placed and rotated, alpha blending, render textures,
// progress bars, clipping and the fade, read back from real GL.
#include <cmath>
#include <fstream>

#include "e2d/label.hpp"
#include "e2d/node.hpp"
#include "e2d/progress.hpp"
#include "e2d/render_texture.hpp"
#include "e2d/renderer.hpp"
#include "render_fixture.hpp"

namespace render_test {
namespace {

using e2d::Vec2;

const Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kClear{0, 0, 0, 0};

class SpritePixels : public RenderTest {
protected:
    e2d::Ptr<e2d::Scene> scene_ = e2d::Scene::create();
    void run() {
        e2d::director().runWithScene(scene_);
        frame();
    }
    // A full-window opaque backdrop of one colour.
    e2d::Ptr<e2d::Sprite> fill(const std::string& name, Rgba c) {
        auto s = e2d::Sprite::create(picture(name, 4, 4, [c](int, int) { return c; }));
        s->setAnchorPoint({0, 0});
        s->setScale(kW / 4.0f, kH / 4.0f);
        return s;
    }
    // The scene's first frame with `sprites` drawn whole: its pixels and the pixels shaded.
    // The frame after it, through their meshes, is left in pixels_.
    std::pair<std::vector<std::uint8_t>, double> wholeThenMeshed(const std::vector<e2d::Sprite*>& sprites) {
        for (e2d::Sprite* s : sprites) s->setMeshed(false);
        run();
        std::pair<std::vector<std::uint8_t>, double> whole{pixels_, renderer_->pixelsLastFrame()};
        for (e2d::Sprite* s : sprites) s->setMeshed(true);
        frame();
        return whole;
    }
};

// A 40x20 picture, red on its left half and blue on its right, placed at (300, 200).
struct PlacementCase {
    const char* name;
    Vec2 anchor;
    float rotation;
    std::vector<std::pair<Vec2, Rgba>> expect;  // design point -> colour (kClear: nothing drawn)
};

void PrintTo(const PlacementCase& c, std::ostream* o) { *o << c.name; }

class SpritePlacement : public SpritePixels, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(SpritePlacement, DrawsAtItsAnchorRotatedClockwise) {
    const PlacementCase& c = GetParam();
    auto s = e2d::Sprite::create(picture("halves.png", 40, 20, [](int x, int) { return x < 20 ? kRed : kBlue; }));
    s->setAnchorPoint(c.anchor);
    s->setPosition(300, 200);
    s->setRotation(c.rotation);
    scene_->addChild(s);
    run();
    for (const auto& [p, want] : c.expect) {
        const Rgba got = at(int(p.x), int(p.y));
        EXPECT_TRUE(near(got, want, 2)) << c.name << " at (" << p.x << "," << p.y << "): " << got << " want " << want;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Render, SpritePlacement,
    ::testing::Values(PlacementCase{"centred",
                                    {0.5f, 0.5f},
                                    0,
                                    {{{282, 200}, kRed},
                                     {{318, 200}, kBlue},
                                     {{300, 211}, kClear},
                                     {{300, 188}, kClear},
                                     {{278, 200}, kClear},
                                     {{322, 200}, kClear}}},
                      // Turned a quarter clockwise about its centre: the right half now points down.
                      PlacementCase{"centred, 90 degrees",
                                    {0.5f, 0.5f},
                                    90,
                                    {{{300, 215}, kRed},
                                     {{300, 185}, kBlue},
                                     {{300, 222}, kClear},
                                     {{300, 178}, kClear},
                                     {{312, 200}, kClear},
                                     {{288, 200}, kClear}}},
                      // About its bottom-left corner: the picture hangs below (300, 200), right of x = 300.
                      PlacementCase{"corner, 90 degrees",
                                    {0, 0},
                                    90,
                                    {{{310, 195}, kRed},
                                     {{310, 165}, kBlue},
                                     {{310, 205}, kClear},
                                     {{295, 180}, kClear},
                                     {{322, 180}, kClear},
                                     {{310, 158}, kClear}}},
                      PlacementCase{"centred, 180 degrees",
                                    {0.5f, 0.5f},
                                    180,
                                    {{{282, 200}, kBlue}, {{318, 200}, kRed}, {{300, 211}, kClear}}}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// Half-transparent red over opaque blue comes out as the premultiplied blend
// src + dst * (1 - src alpha), whether the transparency is in the picture or the opacity.
TEST_F(SpritePixels, PremultipliedAlphaOverABackground) {
    scene_->addChild(fill("blue.png", kBlue));
    struct Case {
        const char* file;
        int pictureAlpha;
        std::uint8_t opacity;
        float x;
    };
    const Case cases[] = {{"half.png", 128, 255, 200}, {"solid.png", 255, 128, 400}, {"quarter.png", 128, 128, 600}};
    for (const Case& c : cases) {
        auto s = e2d::Sprite::create(picture(c.file, 16, 16, [&](int, int) {
            return Rgba{255, 0, 0, c.pictureAlpha};
        }));
        s->setOpacity(c.opacity);
        s->setPosition(c.x, 300);
        scene_->addChild(s);
    }
    run();
    for (const Case& c : cases) {
        const float a = c.pictureAlpha / 255.0f * c.opacity / 255.0f;
        const Rgba want{int(std::lround(255 * a)), 0, int(std::lround(255 * (1 - a))), 255};
        EXPECT_TRUE(near(at(int(c.x), 300), want, 3)) << c.file << ": " << at(int(c.x), 300) << " want " << want;
    }
    EXPECT_TRUE(near(at(100, 100), kBlue, 0));
}

// The bite picture: an opaque disk of radius 6 in a transparent 16x16 square.
bool inBite(int x, int y) { return (x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) <= 36; }

TEST_F(SpritePixels, RenderTextureEraseLeavesHolesExactlyWhereTheBiteIsOpaque) {
    scene_->addChild(fill("magenta.png", {255, 0, 255, 255}));
    auto rt = e2d::RenderTexture::create(64, 48);
    rt->setAnchorPoint({0, 0});
    rt->setPosition(500, 300);
    scene_->addChild(rt);
    auto bite = e2d::Sprite::create(picture("bite.png", 16, 16, [](int x, int y) {
        return inBite(x, y) ? Rgba{10, 20, 30, 255} : Rgba{200, 200, 200, 0};
    }));
    bite->setBlendFunc(e2d::BlendFunc::erase());
    bite->setAnchorPoint({0, 0});
    bite->setPosition(8, 24);  // picture's bottom-left corner in the texture's own points
    e2d::director().runWithScene(scene_);

    rt->begin(e2d::Color4F{0, 1, 0, 1});
    rt->end();
    rt->begin();
    rt->drawNode(*bite);
    rt->end();
    frame();

    int holes = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // Picture row 0 is its top: texture point (x, y) shows picture pixel (x - 8, 39 - y).
            const int px = x - 8, py = 39 - y;
            const bool bitten = px >= 0 && px < 16 && py >= 0 && py < 16 && inBite(px, py);
            const Rgba want = bitten ? Rgba{255, 0, 255, 255} : kGreen;
            const Rgba got = at(500 + x, 300 + y);
            holes += bitten;
            ASSERT_TRUE(near(got, want, 0)) << "texture point (" << x << "," << y << "): " << got << " want " << want;
        }
    EXPECT_GT(holes, 100);
}

TEST_F(SpritePixels, RenderTextureDrawsNodesWithChildrenInItsOwnCoordinatesAndKeepsOldContent) {
    auto rt = e2d::RenderTexture::create(100, 100);
    rt->setPosition(568, 320);  // centred: covers 518..618 x 270..370
    scene_->addChild(rt);
    auto parent = e2d::Sprite::create(picture("red.png", 10, 10, [](int, int) { return kRed; }));
    parent->setPosition(15, 15);
    auto child = e2d::Sprite::create(picture("blue.png", 10, 10, [](int, int) { return kBlue; }));
    child->setPosition(60, 5);  // in the parent's space: texture point (70, 15)
    parent->addChild(child);
    e2d::director().runWithScene(scene_);

    rt->begin(e2d::Color4F{0, 0, 0, 0});
    rt->drawNode(*parent);
    rt->end();
    parent->setPosition(15, 85);
    rt->begin();  // keeps the first drawing
    rt->drawNode(*parent);
    rt->end();
    frame();
    EXPECT_TRUE(near(at(518 + 15, 270 + 15), kRed, 0)) << at(533, 285);
    EXPECT_TRUE(near(at(518 + 70, 270 + 15), kBlue, 0)) << at(588, 285);
    EXPECT_TRUE(near(at(518 + 15, 270 + 85), kRed, 0)) << at(533, 355);
    EXPECT_TRUE(near(at(518 + 50, 270 + 50), kClear, 0)) << at(568, 320);
}

// Overlapping squares: the colour on top tells which was drawn last. Global z decides
// first, and equal global z keeps the scene's drawing order, also across pictures.
TEST_F(SpritePixels, GlobalZSortsStablyOverDrawingOrder) {
    struct Square {
        const char* file;
        Rgba colour;
        float globalZ;
        float x;
    };
    // Left group: z 2, 0, 1 -> the first one wins. Right group: all z 3, drawn in order.
    const Square squares[] = {{"a.png", kRed, 2, 200},   {"b.png", kGreen, 0, 210}, {"c.png", kBlue, 1, 220},
                              {"d.png", kGreen, 3, 600}, {"e.png", kBlue, 3, 610},  {"f.png", kRed, 3, 620}};
    for (const Square& q : squares) {
        auto s = e2d::Sprite::create(picture(q.file, 40, 40, [&](int, int) { return q.colour; }));
        s->setGlobalZOrder(q.globalZ);
        s->setPosition(q.x, 300);
        scene_->addChild(s);
    }
    run();
    EXPECT_TRUE(near(at(210, 300), kRed, 0)) << at(210, 300);
    EXPECT_TRUE(near(at(225, 300), kBlue, 0)) << at(225, 300);  // b and c only: c is above
    EXPECT_TRUE(near(at(610, 300), kRed, 0)) << at(610, 300);
    EXPECT_TRUE(near(at(595, 300), kBlue, 0)) << at(595, 300);  // d and e only: e came later
}

// A node that paints into a render texture while the frame is being drawn, inside a clip.
class PaintsWhileDrawn : public e2d::Node {
public:
    e2d::RenderTexture* target = nullptr;
    e2d::Node* brush = nullptr;
    void draw(e2d::Renderer& r, const e2d::Affine&) override {
        r.pushClip(0, e2d::Rect(0, 0, 10, 10));  // the frame's clip must not reach the texture
        target->begin(e2d::Color4F{0, 0, 1, 1});
        target->drawNode(*brush);
        target->end();
        r.popClip(0);
    }
};

TEST_F(SpritePixels, RenderTextureFilledInTheMiddleOfAFrameLeavesTheFrameIntact) {
    auto before = e2d::Sprite::create(picture("r.png", 20, 20, [](int, int) { return kRed; }));
    before->setPosition(100, 100);
    before->setGlobalZOrder(1);  // sorted after what comes later, so the frame is unsorted
    scene_->addChild(before);
    auto rt = e2d::RenderTexture::create(40, 40);
    rt->setPosition(300, 100);
    auto brush = e2d::Sprite::create(picture("g.png", 10, 10, [](int, int) { return kGreen; }));
    brush->setPosition(20, 20);
    auto painter = e2d::Ptr<PaintsWhileDrawn>(new PaintsWhileDrawn);
    painter->target = rt.get();
    painter->brush = brush.get();
    scene_->addChild(painter);
    scene_->addChild(rt);
    auto after = e2d::Sprite::create(picture("b.png", 20, 20, [](int, int) { return kBlue; }));
    after->setPosition(500, 100);
    scene_->addChild(after);
    run();
    EXPECT_TRUE(near(at(100, 100), kRed, 0)) << at(100, 100);
    EXPECT_TRUE(near(at(500, 100), kBlue, 0)) << at(500, 100);
    EXPECT_TRUE(near(at(300, 100), kGreen, 0)) << at(300, 100);  // the brush, in the texture's middle
    EXPECT_TRUE(near(at(285, 85), kBlue, 0)) << at(285, 85);     // the texture's clear colour
}

// A 100x40 picture whose red channel counts its columns, so a squeezed picture shows.
struct BarCase {
    const char* name;
    Vec2 midpoint, rate;
    float percent;
    e2d::Rect shown;  // in the picture's points, y up
};

void PrintTo(const BarCase& c, std::ostream* o) { *o << c.name; }

class ProgressBar : public SpritePixels, public ::testing::WithParamInterface<BarCase> {};

TEST_P(ProgressBar, UncoversOnlyItsShare) {
    const BarCase& c = GetParam();
    auto sprite = e2d::Sprite::create(picture("bar.png", 100, 40, [](int x, int y) {
        return Rgba{x * 2 + 25, 255 - y * 5, 128, 255};
    }));
    auto bar = e2d::ProgressTimer::create(sprite);
    bar->setMidpoint(c.midpoint);
    bar->setBarChangeRate(c.rate);
    bar->setPercentage(c.percent);
    bar->setAnchorPoint({0, 0});
    bar->setPosition(400, 300);
    scene_->addChild(bar);
    EXPECT_EQ(bar->contentSize(), e2d::Size(100, 40));
    run();
    for (int y = 1; y < 40; y += 2)
        for (int x = 1; x < 100; x += 2) {
            const bool inside =
                x > c.shown.minX() + 1 && x < c.shown.maxX() - 1 && y > c.shown.minY() + 1 && y < c.shown.maxY() - 1;
            const bool outside =
                x < c.shown.minX() - 1 || x > c.shown.maxX() + 1 || y < c.shown.minY() - 1 || y > c.shown.maxY() + 1;
            const Rgba got = at(400 + x, 300 + y);
            if (inside) {
                const Rgba want{x * 2 + 25, 255 - (39 - y) * 5, 128, 255};
                ASSERT_TRUE(near(got, want, 3)) << c.name << " (" << x << "," << y << "): " << got << " want " << want;
            } else if (outside) {
                ASSERT_TRUE(near(got, kClear, 0)) << c.name << " (" << x << "," << y << ") should be covered: " << got;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Render, ProgressBar,
                         ::testing::Values(BarCase{"LeftHalf", {0, 0}, {1, 0}, 50, {0, 0, 50, 40}},
                                           BarCase{"RightQuarter", {1, 0}, {1, 0}, 25, {75, 0, 25, 40}},
                                           BarCase{"BottomHalf", {0, 0}, {0, 1}, 50, {0, 0, 100, 20}},
                                           BarCase{"Full", {0, 0}, {1, 0}, 100, {0, 0, 100, 40}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpritePixels, EmptyProgressBarDrawsNothing) {
    auto bar = e2d::ProgressTimer::create(e2d::Sprite::create(picture("w.png", 20, 20, [](int, int) { return kRed; })));
    bar->setPosition(300, 300);
    scene_->addChild(bar);
    run();
    EXPECT_TRUE(near(at(300, 300), kClear, 0)) << at(300, 300);
}

// A scroll-view-like node: everything below it is clipped to its own box.
class ClipBox : public e2d::Node {
public:
    static e2d::Ptr<ClipBox> create() { return e2d::Ptr<ClipBox>(new ClipBox); }
    void visit(e2d::Renderer& r, const e2d::Affine& parentToWorld) override {
        const e2d::Affine toWorld = parentToWorld * nodeToParentTransform();
        r.pushClip(globalZOrder(), toWorld.apply(e2d::Rect(0, 0, contentSize().width, contentSize().height)));
        Node::visit(r, parentToWorld);
        r.popClip(globalZOrder());
    }
};

TEST_F(SpritePixels, ClipKeepsContentInsideItsBoxEvenWhenSortedAbove) {
    auto view = ClipBox::create();
    view->setContentSize({200, 100});
    view->setPosition(100, 100);  // clips to 100..300 x 100..200
    scene_->addChild(view);
    auto inner = ClipBox::create();
    inner->setContentSize({50, 50});
    inner->setPosition(150, 0);  // nested: 250..300 x 100..150 (inside the outer)
    view->addChild(inner);
    auto big = e2d::Sprite::create(picture("big.png", 150, 300, [](int, int) { return kRed; }));
    big->setPosition(25, 50);  // 50..200 x 0..300 before the clip
    big->setGlobalZOrder(5);   // sorted after everything else, still clipped
    view->addChild(big);
    auto nested = e2d::Sprite::create(picture("nest.png", 200, 200, [](int, int) { return kBlue; }));
    nested->setPosition(25, 25);  // 175..375 x 25..225 before the clips
    inner->addChild(nested);
    auto outside = e2d::Sprite::create(picture("out.png", 20, 20, [](int, int) { return kGreen; }));
    outside->setPosition(600, 150);  // queued after the clip is popped
    scene_->addChild(outside);
    run();
    const std::pair<Vec2, Rgba> expect[] = {{{150, 150}, kRed},   {{110, 190}, kRed},   {{150, 95}, kClear},
                                            {{150, 205}, kClear}, {{95, 150}, kClear},  {{260, 140}, kBlue},
                                            {{295, 105}, kBlue},  {{240, 140}, kClear}, {{260, 160}, kClear},
                                            {{305, 140}, kClear}, {{600, 150}, kGreen}};
    for (const auto& [p, want] : expect)
        EXPECT_TRUE(near(at(int(p.x), int(p.y)), want, 0))
            << "(" << p.x << "," << p.y << "): " << at(int(p.x), int(p.y));
}

// The pixels counted are those the rasteriser fills: for opaque red sprites on black,
// the pixels that changed, whether turned, cut by the window's edge or by a clip.
TEST_F(SpritePixels, PixelsCountedAreThoseShadedWithinTheWindowAndItsClips) {
    const std::string red = picture("red.png", 100, 60, [](int, int) { return kRed; });
    auto add = [&](e2d::Node& parent, Vec2 at, float rotation) {
        auto s = e2d::Sprite::create(red);
        s->setPosition(at.x, at.y);
        s->setRotation(rotation);
        parent.addChild(s);
    };
    add(*scene_, {300, 300}, 30);
    add(*scene_, {10, 500}, 0);     // 60 of its 100 columns are off the window
    add(*scene_, {800, 635}, 45);   // its top corner is off the window
    auto view = ClipBox::create();  // clips to 600..640 x 100..200
    view->setContentSize({40, 100});
    view->setPosition(600, 100);
    scene_->addChild(view);
    add(*view, {20, 50}, 10);
    run();
    std::size_t changed = 0;
    for (std::size_t i = 0; i < pixels_.size(); i += 4) changed += pixels_[i] != 0;  // red
    EXPECT_NEAR(renderer_->pixelsLastFrame(), double(changed), 0.005 * double(changed))
        << "counted " << renderer_->pixelsLastFrame() << ", " << changed << " drawn";
    EXPECT_GT(changed, 6000u + 2400u + 4000u + 3000u);
}

// A picture is drawn only where it shows, its opaque middle unblended: the same pixels
// as its whole rectangle (within a level, where texture coordinates round differently
// across the other triangles), with fewer of them shaded, also along the picture edge
// its colour reaches. Turned, scaled, faded, tinted,
// added, over a backdrop and over each other.
TEST_F(SpritePixels, PicturesDrawnThroughTheirMeshLookAsDrawnWhole) {
    const std::string disc = picture("disc.png", 200, 140, [](int x, int y) {
        const double d = std::hypot((x - 100) / 95.0, (y - 62) / 65.0);  // cut by the top edge
        if (d >= 1 || (x == 60 && y == 70)) return kClear;
        return Rgba{180 + x % 50, 90 + y % 60, 40, d < 0.9 ? 255 : 120};
    });
    scene_->addChild(fill("back.png", {30, 60, 90, 255}));
    std::vector<e2d::Sprite*> sprites;
    auto add = [&](Vec2 at, float rotation, float scale, std::uint8_t opacity, e2d::BlendFunc blend) {
        auto s = e2d::Sprite::create(disc);
        s->setPosition(at.x, at.y);
        s->setRotation(rotation);
        s->setScale(scale);
        s->setOpacity(opacity);
        s->setBlendFunc(blend);
        scene_->addChild(s);
        sprites.push_back(s.get());
        return s;
    };
    add({200, 200}, 0, 1, 255, e2d::BlendFunc::premultiplied());
    add({260, 240}, 33, 1.7f, 255, e2d::BlendFunc::premultiplied());
    add({600, 300}, -71, 0.6f, 255, e2d::BlendFunc::premultiplied())->setColor({120, 255, 200, 255});
    add({800, 420}, 12, 1.2f, 128, e2d::BlendFunc::premultiplied());
    add({900, 200}, 90, 1, 255, e2d::BlendFunc::additive());
    // Many small ones whose colour reaches their top edge, turned every way: the pixels
    // along that edge are where a mesh edge not the picture's own would show.
    const std::string tip = picture("tip.png", 20, 20, [](int x, int y) {
        return std::abs(x - 10) <= 2 + y / 3 && y < 17 ? Rgba{250, 200, 120, 255} : kClear;
    });
    for (int i = 0; i < 600; ++i) {
        auto s = e2d::Sprite::create(tip);
        s->setPosition(20 + float(i % 40) * 27.3f, 20 + float(i / 40) * 40.1f);
        s->setRotation(float(i) * 7.37f);
        s->setOpacity(std::uint8_t(150 + i % 100));
        scene_->addChild(s);
        sprites.push_back(s.get());
    }
    const auto [whole, wholePixels] = wholeThenMeshed(sprites);
    int worst = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const int d = std::abs(int(whole[i]) - int(pixels_[i]));
        worst = std::max(worst, d);
        differing += d > 0;
    }
    EXPECT_LE(worst, 1) << differing << " channels differ";
    EXPECT_LT(differing, whole.size() / 1000);
    EXPECT_LT(renderer_->pixelsLastFrame(), wholePixels - 0.1 * 5 * 200 * 140 - 0.1 * 600 * 400)
        << "the corners are not shaded";
}

// A picture of its own drawn straight and untinted is shaded only inside its hull, and
// shows exactly the pixels of its whole rectangle: colour reaching its top and left
// border, turned, scaled, faded, over a backdrop and over each other. A tinted one and a
// clear one go along.
TEST_F(SpritePixels, StraightPicturesDrawnThroughTheirHullLookExactlyAsDrawnWhole) {
    const std::string ears = picture("ears.png", 32, 32, [](int x, int y) {
        const double d = std::hypot((x - 14) / 11.0, (y - 20) / 11.0);
        if (y < 8) return x >= 8 && x < 24 ? Rgba{250, 170, 190, 120 + y * 15} : kClear;
        if (x == 0 && y > 14 && y < 18) return Rgba{40, 40, 200, 255};  // the left border
        return d < 1 ? Rgba{235, 235, 245, d < 0.9 ? 255 : 90} : kClear;
    });
    const std::string clear = picture("clear.png", 16, 16, [](int, int) { return kClear; });
    scene_->addChild(fill("back.png", {30, 60, 90, 255}));
    std::vector<e2d::Sprite*> sprites;
    for (int i = 0; i < 1500; ++i) {
        auto s = e2d::Sprite::create(i % 97 == 0 ? clear : ears);
        s->setPosition(20 + float(i % 50) * 22.1f, 20 + float(i / 50) * 20.3f);
        s->setRotation(float(i) * 13.71f);
        s->setScale(0.7f + float(i % 7) * 0.15f, 0.7f + float(i % 5) * 0.2f);
        s->setOpacity(std::uint8_t(128 + i % 128));
        s->setBlendFunc(e2d::BlendFunc::straight());
        if (i % 50 == 7) s->setColor({255, 200, 120, 255});
        scene_->addChild(s);
        sprites.push_back(s.get());
    }
    const auto [whole, wholePixels] = wholeThenMeshed(sprites);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differing += whole[i] != pixels_[i];
    EXPECT_EQ(differing, 0u) << "channels differ";
    const double backdrop = double(kW) * kH;
    EXPECT_LT(renderer_->pixelsLastFrame() - backdrop, 0.9 * (wholePixels - backdrop))
        << "the clear corners are shaded";
}

// What opaque pictures cover is left out, whole quads hidden under them and one-texel-a-
// pixel quads cut around them, and the frame comes out exactly as drawn in full: over a
// backdrop shown one to one, a card turned by nothing (cut), a card hidden whole, a
// picture with a soft border (only its middle hides), a turned and scaled lid, one faded
// and one clipped (neither hides outside what it paints), and one outside its clip whose
// cover must not pass to the picture drawn next.
TEST_F(SpritePixels, WhatOpaquePicturesCoverIsLeftOutAndTheFrameLooksTheSame) {
    auto pattern = [](int seed) {
        return [seed](int x, int y) {
            return Rgba{(x * 7 + seed) % 256, (y * 5 + seed) % 256, (x + y + seed) % 256, 255};
        };
    };
    std::vector<e2d::Sprite*> sprites;
    auto add = [&](e2d::Node& parent, const std::string& file, Vec2 at, float rotation = 0, float scale = 1) {
        auto s = e2d::Sprite::create(file);
        s->setPosition(at.x, at.y);
        s->setRotation(rotation);
        s->setScale(scale);
        parent.addChild(s);
        sprites.push_back(s.get());
        return s.get();
    };
    add(*scene_, picture("backdrop.png", kW, kH, pattern(0)), {kW / 2, kH / 2});
    const std::string card = picture("card.png", 200, 120, pattern(40));
    add(*scene_, card, {300, 300});
    add(*scene_, picture("small.png", 30, 30, pattern(80)), {700, 300});
    add(*scene_,
        picture("soft.png", 160, 100,
                [](int x, int y) {
                    const bool border = x < 12 || y < 12 || x >= 148 || y >= 88;
                    return border ? Rgba{60, 90, 200, 100} : Rgba{(x * 3) % 256, 120, 40, 255};
                }),
        {900, 450});
    const std::string lid = picture("lid.png", 120, 80, pattern(120));
    add(*scene_, lid, {380, 340}, 3, 1.3f);
    add(*scene_, lid, {700, 300}, 0, 1);  // over the small card
    add(*scene_, lid, {150, 520})->setOpacity(200);
    auto view = ClipBox::create();
    view->setContentSize({100, 100});
    view->setPosition(500, 480);
    scene_->addChild(view);
    add(*view, card, {50, 50});     // the clip cuts it: only 500..600 x 480..580 is painted
    add(*view, lid, {-300, -300});  // on the window but outside the clip: not drawn at all
    add(*scene_, picture("dot.png", 8, 8, pattern(160)), {1000, 100});
    for (e2d::Sprite* s : sprites) s->setMeshed(false);  // whole quads, nothing left out
    run();
    const std::vector<std::uint8_t> whole = pixels_;
    const double wholePixels = renderer_->pixelsLastFrame();
    for (e2d::Sprite* s : sprites) s->setMeshed(true);
    frame();
    std::size_t differing = 0;
    for (std::size_t i = 0; i < whole.size(); ++i) differing += whole[i] != pixels_[i];
    EXPECT_EQ(differing, 0u);
    // The backdrop under the cards and the lids, the small card whole, the card under the lid.
    EXPECT_LT(renderer_->pixelsLastFrame(), wholePixels - (200 * 120 + 30 * 30 + 136 * 76 + 100 * 100))
        << "what is covered is still drawn";
}

// What covered parts of one frame hides nothing drawn into a render texture between
// frames, where the texture's own commands count from the first again.
TEST_F(SpritePixels, ACoverOfTheFrameBeforeHidesNothingInARenderTextureDrawnAfterIt) {
    auto dot = e2d::Sprite::create(picture("dot.png", 8, 8, [](int, int) { return kGreen; }));
    dot->setPosition(50, 50);
    scene_->addChild(dot);
    auto card = e2d::Sprite::create(picture("card.png", 200, 120, [](int, int) { return kBlue; }));
    card->setPosition(300, 300);  // the frame's second command covers 200..400 x 240..360
    scene_->addChild(card);
    auto rt = e2d::RenderTexture::create(500, 400);
    rt->setAnchorPoint({0, 0});
    rt->setPosition(600, 100);
    scene_->addChild(rt);
    auto red = e2d::Sprite::create(picture("red.png", 20, 20, [](int, int) { return kRed; }));
    red->setPosition(300, 300);  // the texture's first command, under that cover were it the window's
    auto green = e2d::Sprite::create(picture("green.png", 20, 20, [](int, int) { return kGreen; }));
    green->setPosition(50, 50);
    run();
    rt->begin(e2d::Color4F{0, 0, 0, 1});
    rt->drawNode(*red);
    rt->drawNode(*green);
    rt->end();
    frame();
    EXPECT_TRUE(near(at(900, 400), kRed, 0)) << at(900, 400);
    EXPECT_TRUE(near(at(650, 150), kGreen, 0)) << at(650, 150);
}

// With frame drawing off the window keeps the frame drawn last while time runs, render
// textures still fill at once, and drawFrame() shows the scene as it stands.
// Sprites wholly off the window, or wholly outside a clip, cost no draw call: they no
// longer split the batches around them. One that shows in part is drawn.
TEST_F(SpritePixels, SpritesWhollyOutOfSightAreSkippedAndDoNotBreakBatches) {
    const std::string a = picture("a.png", 40, 40, [](int, int) { return kRed; });
    const std::string b = picture("b.png", 40, 40, [](int, int) { return kBlue; });
    auto add = [](e2d::Node& parent, const std::string& file, Vec2 at) {
        auto s = e2d::Sprite::create(file);
        s->setPosition(at.x, at.y);
        parent.addChild(s);
    };
    auto view = ClipBox::create();
    view->setContentSize({200, 100});
    view->setPosition(100, 100);  // clips to 100..300 x 100..200
    scene_->addChild(view);
    add(*view, a, {50, 50});
    add(*view, b, {500, 50});  // on the window, outside the clip
    add(*view, a, {150, 50});
    add(*scene_, a, {500, 400});
    for (const Vec2 off : {Vec2{-21, 300}, Vec2{1157, 300}, Vec2{500, -21}, Vec2{500, 661}}) add(*scene_, b, off);
    add(*scene_, a, {700, 400});
    add(*scene_, b, {1130, 400});  // 1110..1150: its left part shows
    run();
    EXPECT_EQ(renderer_->drawCallsLastFrame(), 3u) << "the clip's reds, the other reds, the blue at the edge";
    const std::pair<Vec2, Rgba> expect[] = {{{150, 150}, kRed}, {{250, 150}, kRed},   {{600, 150}, kClear},
                                            {{500, 400}, kRed}, {{700, 400}, kRed},   {{1130, 400}, kBlue},
                                            {{0, 300}, kClear}, {{1135, 300}, kClear}};
    for (const auto& [p, want] : expect)
        EXPECT_TRUE(near(at(int(p.x), int(p.y)), want, 0))
            << "(" << p.x << "," << p.y << "): " << at(int(p.x), int(p.y));
}

// Inside a render texture what shows is the texture's own space, not the window's.
TEST_F(SpritePixels, ARenderTextureWiderThanTheWindowGetsItsFarPart) {
    auto rt = e2d::RenderTexture::create(1600, 100);
    rt->setAnchorPoint({0, 0});
    rt->setPosition(-1000, 300);  // texture point (1400, 50) shows at (400, 350)
    scene_->addChild(rt);
    auto far = e2d::Sprite::create(picture("far.png", 20, 20, [](int, int) { return kGreen; }));
    far->setPosition(1400, 50);
    e2d::director().runWithScene(scene_);
    rt->begin(e2d::Color4F{0, 0, 0, 0});
    rt->drawNode(*far);
    rt->end();
    frame();
    EXPECT_TRUE(near(at(400, 350), kGreen, 0)) << at(400, 350);
}

// One-pixel solid quads laid row by row from the bottom left, all in one drawQuads call.
class Dots : public e2d::Node {
public:
    static e2d::Ptr<Dots> create(int n) {
        e2d::Ptr<Dots> d(new Dots);
        d->quads_.resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const float x = float(i % 1136), y = float(i / 1136);
            const float xs[4] = {x, x + 1, x, x + 1}, ys[4] = {y, y, y + 1, y + 1};
            for (int k = 0; k < 4; ++k) d->quads_[std::size_t(i)].v[k] = {xs[k], ys[k], 0, 0, {0, 255, 0, 255}};
        }
        return d;
    }
    void draw(e2d::Renderer& r, const e2d::Affine&) override {
        r.drawQuads(nullptr, e2d::BlendFunc::premultiplied(), 0, quads_.data(), quads_.size());
    }

private:
    std::vector<e2d::Quad> quads_;
};

// A batch past what 16-bit indices reach (16,384 quads) still draws every quad, the
// index buffer growing with it.
TEST_F(SpritePixels, ABatchPastSixteenBitIndicesDrawsEveryQuad) {
    const int n = 3 * 16384 + 7;
    scene_->addChild(Dots::create(n));
    run();
    for (const int i : {0, 16383, 16384, 32768, n - 1})
        EXPECT_TRUE(near(at(i % 1136, i / 1136), kGreen, 0)) << "quad " << i << ": " << at(i % 1136, i / 1136);
    EXPECT_TRUE(near(at(n % 1136, n / 1136), kClear, 0)) << "past the last quad";
}

TEST_F(SpritePixels, FramesOffLeaveTheWindowUntilDrawnWhileRenderTexturesStillFill) {
    scene_->addChild(fill("white.png", {255, 255, 255, 255}));
    auto rt = e2d::RenderTexture::create(64, 48);
    rt->setAnchorPoint({0, 0});
    rt->setPosition(500, 300);
    scene_->addChild(rt, 1);
    run();
    ASSERT_TRUE(near(at(520, 320), {255, 255, 255, 255}, 0)) << at(520, 320);

    e2d::director().setFrameDrawing(false);
    auto red = fill("red.png", kRed);
    scene_->addChild(red);
    rt->begin(e2d::Color4F{0, 1, 0, 1});
    rt->end();
    frame();
    EXPECT_TRUE(near(at(10, 10), {255, 255, 255, 255}, 0)) << "a frame was drawn: " << at(10, 10);
    EXPECT_TRUE(near(at(520, 320), {255, 255, 255, 255}, 0)) << at(520, 320);

    e2d::director().drawFrame();
    pixels_ = renderer_->readPixels();
    EXPECT_TRUE(near(at(10, 10), kRed, 0)) << at(10, 10);
    EXPECT_TRUE(near(at(520, 320), kGreen, 0)) << "the render texture was not filled: " << at(520, 320);
}

// Frames handed over without waiting for them: each shows a picture made for it, drops
// the one before (its GL names go while frames may still be in flight) and paints a
// render texture that goes at once. The last frame shows exactly its own.
TEST_F(SpritePixels, PicturesComingAndGoingWhileFramesAreInFlight) {
    e2d::director().runWithScene(scene_);
    e2d::Ptr<e2d::Sprite> shown;
    const int frames = 12;
    for (int i = 0; i < frames; ++i) {
        const auto level = std::uint8_t(20 * i);
        std::vector<std::uint8_t> px(16 * 16 * 4);
        for (std::size_t p = 0; p < px.size(); p += 4) px[p] = level, px[p + 1] = 0, px[p + 2] = 255, px[p + 3] = 255;
        if (shown) shown->removeFromParent();
        shown = e2d::Sprite::createWithTexture(e2d::Texture::fromPixels(16, 16, std::move(px), "frame"));
        shown->setPosition(200, 200);
        scene_->addChild(shown);
        {
            auto rt = e2d::RenderTexture::create(32, 32);
            rt->begin(e2d::Color4F{0, 1, 0, 1});
            rt->end();
        }
        e2d::director().runFrame(1.0 / 60);
        renderer_->present();
    }
    pixels_ = renderer_->readPixels();
    EXPECT_TRUE(near(at(200, 200), Rgba{20 * (frames - 1), 0, 255, 255}, 0)) << at(200, 200);
}

// A one-second fade from a white screen to a red one: darkening the old scene, black
// at the midpoint, then brightening the new one.
TEST_F(SpritePixels, FadeGoesThroughBlackAtItsMidpoint) {
    scene_->addChild(fill("white.png", {255, 255, 255, 255}));
    e2d::director().runWithScene(scene_);
    frame();
    auto next = e2d::Scene::create();
    next->addChild(fill("red.png", kRed));
    e2d::director().replaceScene(next, 1.0f);
    struct Step {
        int frames;  // frames since the replacement was asked for
        Rgba want;
    };
    const Step steps[] = {{15, {128, 128, 128, 255}}, {30, {0, 0, 0, 255}}, {45, {128, 0, 0, 255}}, {60, kRed}};
    // Only the frames looked at are drawn: the rest would cost time and prove nothing.
    int done = 0;
    for (const Step& st : steps) {
        e2d::director().setFrameDrawing(false);
        for (; done < st.frames - 1; ++done) e2d::director().runFrame(1.0 / 60);
        e2d::director().setFrameDrawing(true);
        frame();
        ++done;
        EXPECT_TRUE(near(at(568, 320), st.want, 3)) << "after " << st.frames << " frames: " << at(568, 320);
    }
}

// Exact fit: the design space is stretched onto any framebuffer, unevenly if need be,
// and clips follow it.
class ExactFit : public SpritePixels, public ::testing::WithParamInterface<std::pair<int, int>> {
protected:
    void SetUp() override { open(GetParam().first, GetParam().second); }
};

TEST_P(ExactFit, StretchesTheDesignSpaceOntoTheFramebuffer) {
    const float sx = GetParam().first / 1136.0f, sy = GetParam().second / 640.0f;
    auto view = ClipBox::create();
    view->setContentSize({300, 200});
    view->setPosition(100, 100);  // clips to 100..400 x 100..300
    scene_->addChild(view);
    auto s = e2d::Sprite::create(picture("red.png", 400, 400, [](int, int) { return kRed; }));
    s->setPosition(200, 200);  // 0..400 x 0..400 before the clip
    view->addChild(s);
    auto corner = e2d::Sprite::create(picture("blue.png", 100, 100, [](int, int) { return kBlue; }));
    corner->setPosition(1086, 590);  // the top-right corner of the design space
    scene_->addChild(corner);
    run();
    auto px = [&](float x, float y) { return pixel(int(x * sx), int(y * sy)); };
    EXPECT_TRUE(near(px(110, 110), kRed, 0)) << px(110, 110);
    EXPECT_TRUE(near(px(390, 290), kRed, 0)) << px(390, 290);
    EXPECT_TRUE(near(px(90, 150), kClear, 0)) << px(90, 150);
    EXPECT_TRUE(near(px(410, 150), kClear, 0)) << px(410, 150);
    EXPECT_TRUE(near(px(150, 310), kClear, 0)) << px(150, 310);
    EXPECT_TRUE(near(pixel(fbW_ - 1, fbH_ - 1), kBlue, 0)) << pixel(fbW_ - 1, fbH_ - 1);
    EXPECT_TRUE(near(px(1030, 530), kClear, 0)) << px(1030, 530);
}

INSTANTIATE_TEST_SUITE_P(Render, ExactFit,
                         ::testing::Values(std::pair{1136, 640}, std::pair{568, 320}, std::pair{1920, 1080},
                                           std::pair{800, 800}),
                         [](const auto& info) {
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// A window much larger than the design shades the frame at the design size and stretches
// it onto the window once: a render texture filled mid-frame and what comes after it land
// on the same frame.
class LargeWindow : public SpritePixels {
protected:
    void SetUp() override { open(1920, 1080); }
};

// Text goes onto the window itself after the canvas, at the window's size: it must land
// where the design puts it, the window's scale from the design's. White text on blue, one
// label at each corner's side (a flip or a scale left out shows), the first with a sprite
// drawn over part of it (onto the window too, so the later one still wins); a sprite drawn
// after them elsewhere goes onto the canvas.
TEST_F(LargeWindow, TextDrawnOntoTheWindowLandsWhereTheDesignPutsIt) {
    std::filesystem::copy_file(std::filesystem::path(HDK_TEST_ASSETS) / "ComicNeue-Bold.otf",
                               assets_ / "ComicNeue-Bold.otf");
    scene_->addChild(fill("back.png", kBlue));
    struct Case {
        Vec2 at, anchor;
    };
    const Case cases[] = {{{60, 40}, {0, 0}}, {{1076, 600}, {1, 1}}};
    std::vector<e2d::Label*> labels;
    for (const Case& c : cases) {
        auto label = e2d::Label::create("Hot Dog", "ComicNeue-Bold.otf", 48);
        label->setTextColor({255, 255, 255, 255});
        label->setAnchorPoint(c.anchor);
        label->setPosition(c.at);
        scene_->addChild(label);
        labels.push_back(label.get());
    }
    // Over the first label's left end, drawn after it.
    auto cover = e2d::Sprite::create(picture("red.png", 20, 20, [](int, int) { return kRed; }));
    cover->setAnchorPoint({0, 0});
    cover->setPosition(60, 40);
    scene_->addChild(cover);
    run();
    const float sx = 1920 / 1136.0f, sy = 1080 / 640.0f;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const e2d::Label& l = *labels[i];
        const e2d::Size size = l.contentSize();
        const float x0 = l.position().x - l.anchorPoint().x * size.width;
        const float y0 = l.position().y - l.anchorPoint().y * size.height;
        // The white pixels within the label's box and a margin of a few design points around it.
        int ink = 0, inkX0 = 1920, inkX1 = -1, inkY0 = 1080, inkY1 = -1, outside = 0;
        const int mx0 = int((x0 - 10) * sx), mx1 = int((x0 + size.width + 10) * sx);
        const int my0 = int((y0 - 10) * sy), my1 = int((y0 + size.height + 10) * sy);
        for (int y = std::max(0, my0); y < std::min(1080, my1); ++y)
            for (int x = std::max(0, mx0); x < std::min(1920, mx1); ++x) {
                const Rgba p = pixel(x, y);
                if (p.g < 200) continue;
                ++ink;
                const bool in = x >= (x0 - 1) * sx && x <= (x0 + size.width + 1) * sx && y >= (y0 - 1) * sy &&
                                y <= (y0 + size.height + 1) * sy;
                outside += !in;
                inkX0 = std::min(inkX0, x), inkX1 = std::max(inkX1, x);
                inkY0 = std::min(inkY0, y), inkY1 = std::max(inkY1, y);
            }
        EXPECT_GT(ink, 1000) << "label " << i;
        EXPECT_EQ(outside, 0) << "label " << i << " strays out of its box";
        // The text fills its box across, and most of it up.
        EXPECT_GT(inkX1 - inkX0, 0.8 * size.width * sx) << "label " << i;
        EXPECT_GT(inkY1 - inkY0, 0.4 * size.height * sy) << "label " << i;
    }
    // The sprite drawn after the first label hides its corner.
    EXPECT_TRUE(near(pixel(int(70 * sx), int(50 * sy)), kRed, 0)) << pixel(int(70 * sx), int(50 * sy));
    // One drawn after the text away from all of it goes onto the canvas: its pixels are
    // the design's, not the window's.
    const double before = renderer_->pixelsLastFrame();
    auto away = e2d::Sprite::create(picture("green.png", 100, 100, [](int, int) { return kGreen; }));
    away->setPosition(568, 320);
    scene_->addChild(away);
    frame();
    EXPECT_NEAR(renderer_->pixelsLastFrame() - before, 100 * 100, 1);
    EXPECT_TRUE(near(pixel(int(568 * sx), int(320 * sy)), kGreen, 0)) << pixel(int(568 * sx), int(320 * sy));
}

TEST_F(LargeWindow, DrawsTheFrameAtTheDesignSizeAndStretchesItOnce) {
    scene_->addChild(fill("back.png", {0, 0, 255, 255}));
    auto rt = e2d::RenderTexture::create(100, 100);
    rt->setPosition(300, 300);
    scene_->addChild(rt);
    auto red = e2d::Sprite::create(picture("red.png", 100, 100, [](int, int) { return kRed; }));
    red->setPosition(800, 300);
    scene_->addChild(red);
    auto green = e2d::Sprite::create(picture("green.png", 100, 100, [](int, int) { return kGreen; }));
    green->setAnchorPoint({0, 0});
    e2d::director().runWithScene(scene_);
    rt->begin(e2d::Color4F{0, 0, 0, 0});
    rt->drawNode(*green);
    rt->end();
    frame();
    const float sx = 1920 / 1136.0f, sy = 1080 / 640.0f;
    auto px = [&](float x, float y) { return pixel(int(x * sx), int(y * sy)); };
    EXPECT_TRUE(near(px(300, 300), kGreen, 0)) << px(300, 300);
    EXPECT_TRUE(near(px(800, 300), kRed, 0)) << px(800, 300);
    EXPECT_TRUE(near(px(100, 500), kBlue, 0)) << px(100, 500);
    EXPECT_DOUBLE_EQ(renderer_->pixelsLastFrame(), 1136.0 * 640 + 3 * 100 * 100 + 1920.0 * 1080)
        << "the green into the texture, the backdrop, the texture and the red at the design size, then "
           "the window once";
}

// A picture read from a file keeps no CPU copy once it is on the GPU: readied ahead it
// never has a whole one, and decoded for its first draw it gives its copy to the upload.
// One made from pixels keeps them, as nothing could make them again.
TEST_F(SpritePixels, PicturesFromFilesLeaveTheCpuOnceUploaded) {
    e2d::TextureCache& cache = e2d::director().textures();
    cache.preload(picture("red.png", 20, 10, [](int, int) { return kRed; }));
    run();
    EXPECT_EQ(cache.cpuBytes(), 0u);
    EXPECT_EQ(renderer_->textureBytes(), 20u * 10 * 4);
    // Two new pictures in one frame: one is readied ahead, the other decoded as it is drawn.
    for (auto [file, x] : {std::pair{"red.png", 300}, {"blue.png", 400}, {"green.png", 450}}) {
        if (std::string(file) != "red.png") picture(file, 8, 8, [&](int, int) { return x == 400 ? kBlue : kGreen; });
        auto s = e2d::Sprite::create(file);
        s->setPosition(float(x), 300);
        scene_->addChild(s);
    }
    auto made = e2d::Sprite::createWithTexture(
        e2d::Texture::fromPixels(2, 2, std::vector<std::uint8_t>(2 * 2 * 4, 255), "made"));
    made->setPosition(500, 300);
    scene_->addChild(made);
    frame();
    EXPECT_TRUE(near(at(300, 300), kRed, 0)) << at(300, 300);
    EXPECT_TRUE(near(at(400, 300), kBlue, 0)) << at(400, 300);
    EXPECT_TRUE(near(at(450, 300), kGreen, 0)) << at(450, 300);
    EXPECT_TRUE(near(at(500, 300), Rgba{255, 255, 255, 255}, 0)) << at(500, 300);
    EXPECT_EQ(cache.cpuBytes(), 0u);
    EXPECT_EQ(made->texture()->pixels().size(), 2u * 2 * 4);
}

// Readied ahead, a picture file goes to the GPU some bands of rows a frame, decoded as it
// goes. Drawn before all of it is up, the rest goes up first and it draws whole.
TEST_F(SpritePixels, PicturesReadiedAheadGoUpBandByBand) {
    // 512 x 1024 is four frames of bands: red above, blue below.
    const auto halves = [](int, int y) { return y < 512 ? kRed : kBlue; };
    e2d::TextureCache& cache = e2d::director().textures();
    cache.preload(picture("early.png", 512, 1024, halves));
    cache.preload(picture("ahead.png", 512, 1024, halves));
    run();  // early.png's first bands go up
    const auto show = [&](const char* file, float x) {
        auto s = e2d::Sprite::create(file);
        s->setScale(0.25f);  // 128 x 256 around (x, 300)
        s->setPosition(x, 300);
        scene_->addChild(s);
        frame();
        EXPECT_TRUE(near(at(int(x), 420), kRed, 0)) << file << " above: " << at(int(x), 420);
        EXPECT_TRUE(near(at(int(x), 180), kBlue, 0)) << file << " below: " << at(int(x), 180);
    };
    show("early.png", 300);
    for (int i = 0; i < 8; ++i) frame();  // ahead.png all up meanwhile
    show("ahead.png", 700);
    EXPECT_EQ(cache.cpuBytes(), 0u);
    EXPECT_EQ(renderer_->textureBytes(), 2u * 512 * 1024 * 4);
}

// A file that turns out broken past its header while it goes up shows magenta, as it
// would decoded whole; one nobody uses any more stops going up and leaves nothing.
TEST_F(SpritePixels, PicturesGoingUpThatBreakOrGoAreHandled) {
    const auto noise = [](int x, int y) { return Rgba{(x * 37 + y * 11) % 256, (x * y) % 256, 0, 255}; };
    picture("cut.png", 64, 64, noise);
    std::filesystem::resize_file(assets_ / "cut.png", std::filesystem::file_size(assets_ / "cut.png") / 2);
    e2d::TextureCache& cache = e2d::director().textures();
    cache.preload("cut.png");
    cache.preload(picture("dropped.png", 512, 1024, noise));
    run();
    auto cut = e2d::Sprite::create("cut.png");
    cut->setPosition(300, 300);
    scene_->addChild(cut);
    frame();  // readies dropped.png
    EXPECT_TRUE(near(at(300, 300), Rgba{255, 0, 255, 255}, 0)) << at(300, 300);
    EXPECT_EQ(trace_.logsMentioning("cannot decode picture \"cut.png\""), 1);
    cache.purgeUnused();
    frame();
    frame();
    EXPECT_EQ(renderer_->textureBytes(), 64u * 64 * 4) << "dropped.png should be gone";
}

// A picture made after its page is on the GPU draws from there: the page is not decoded
// again (and its pixels not held a second time) when decoding ahead reaches the picture.
TEST_F(SpritePixels, APictureJoiningAPageOnTheGpuDecodesNothing) {
    picture("page-A.png", 8, 8, [](int x, int) { return x < 4 ? kRed : kBlue; });
    std::ofstream(assets_ / "pages.json") << R"({"pages": {"page-A.png": {"size": [8, 8], "screen": "A"}},
        "pictures": {"a.png": {"size": [4, 8], "inner": [0, 0, 4, 8], "in": [{"page": "page-A.png", "at": [0, 0]}]},
                     "b.png": {"size": [4, 8], "inner": [0, 0, 4, 8], "in": [{"page": "page-A.png", "at": [4, 0]}]}}})";
    auto a = e2d::Sprite::create("a.png");
    a->setPosition(300, 300);
    scene_->addChild(a);
    run();
    e2d::TextureCache& cache = e2d::director().textures();
    ASSERT_EQ(cache.cpuBytes(), 0u);
    auto b = e2d::Sprite::create("b.png");
    b->setPosition(500, 300);
    frame();  // decoding ahead meets b
    EXPECT_EQ(cache.cpuBytes(), 0u);
    scene_->addChild(b);
    frame();
    EXPECT_TRUE(near(at(300, 300), kRed, 0)) << at(300, 300);
    EXPECT_TRUE(near(at(500, 300), kBlue, 0)) << at(500, 300);
}

// A page that cannot be read becomes a placeholder; readied ahead on frames that are not
// drawn, its upload waits in the renderer while the screen changes and the cache lets the
// placeholder go. The upload must still have its pixels when it is played.
TEST_F(SpritePixels, AnUnreadablePageReadiedAheadSurvivesItsPlaceholderGoing) {
    std::ofstream(assets_ / "page-text.png") << "not a picture";
    std::ofstream(assets_ / "pages.json") << R"({"pages": {"page-gone.png": {"size": [8, 8], "screen": "A"},
                                                            "page-text.png": {"size": [8, 8], "screen": "B"}},
        "pictures": {"a.png": {"size": [8, 8], "inner": [0, 0, 8, 8], "in": [{"page": "page-gone.png", "at": [0, 0]}]},
                     "b.png": {"size": [8, 8], "inner": [0, 0, 8, 8], "in": [{"page": "page-text.png", "at": [0, 0]}]}}})";
    run();
    e2d::TextureCache& cache = e2d::director().textures();
    e2d::director().setFrameDrawing(false);
    cache.preload("a.png");
    cache.preload("b.png");
    e2d::director().runFrame(1.0 / 60);  // each page is loaded as a placeholder, its upload recorded
    e2d::director().runFrame(1.0 / 60);
    cache.purgeUnused();
    EXPECT_EQ(cache.size(), 0u);
    e2d::director().setFrameDrawing(true);
    auto shown = fill("white.png", {255, 255, 255, 255});
    scene_->addChild(shown);
    frame();
    EXPECT_TRUE(near(at(10, 10), {255, 255, 255, 255}, 0)) << at(10, 10);
    EXPECT_EQ(trace_.logsMentioning("cannot load picture \"page-gone.png\""), 1);
    EXPECT_EQ(trace_.logsMentioning("cannot load picture \"page-text.png\""), 1);
}

// Pictures outlive a GL context (the cache keeps them across a lost surface); the next
// context must upload them again instead of using names that meant something only to
// the old one.
TEST_F(SpritePixels, PicturesAreUploadedAgainInANewContext) {
    auto other = e2d::Sprite::create(picture("blue.png", 8, 8, [](int, int) { return kBlue; }));
    auto s = e2d::Sprite::create(picture("red.png", 20, 20, [](int, int) { return kRed; }));
    s->setPosition(300, 300);
    scene_->addChild(s);
    run();
    ASSERT_TRUE(near(at(300, 300), kRed, 0)) << at(300, 300);

    e2d::director().setRenderer(nullptr);
    renderer_.reset();
    gl_.reset();
    std::string error;
    gl_ = hdk::egl::HeadlessGl::create(kW, kH, error);
    ASSERT_TRUE(gl_) << error;
    renderer_ = makeRenderer(kW, kH);
    e2d::director().setRenderer(renderer_.get());
    // Upload another picture first, so a stale name would now point at it.
    scene_->addChild(other);
    other->setPosition(600, 300);
    frame();
    EXPECT_TRUE(near(at(300, 300), kRed, 0)) << at(300, 300);
    EXPECT_TRUE(near(at(600, 300), kBlue, 0)) << at(600, 300);
}

}  // namespace
}  // namespace render_test
