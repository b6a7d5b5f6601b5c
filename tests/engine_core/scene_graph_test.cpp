// The scene graph: drawing order, transforms, bounding boxes, removal while walking, dumps.
#include <e2d/renderer.hpp>

#include "engine_test.hpp"

using namespace e2d;
using hdk_test::EngineTest;

namespace {

// Records the order in which nodes draw (by tag) and the quads sprites emit.
class RecordingRenderer final : public Renderer {
public:
    void beginFrame(Color4F) override { ++frames; }
    void endFrame() override {}
    // Copies each quad by value, because q is only an array lent for this call, and stores them in
    // arrival order without sorting by z. The texture is kept as a bare pointer, so it may be
    // compared while its owner lives but is not held alive here.
    void drawQuads(Texture* t, BlendFunc, float z, const Quad* q, std::size_t n) override {
        for (std::size_t i = 0; i < n; ++i) quads.push_back({t, z, q[i]});
    }
    // Clips are ignored, so quads are recorded whole even where a real renderer would cut them.
    void pushClip(float, const Rect&) override {}
    void popClip(float) override {}
    // The callback is never run, so whatever would be drawn into a texture does not show up in
    // quads.
    void renderToTexture(Texture&, std::optional<Color4F>, const std::function<void(Renderer&)>&) override {}
    std::size_t drawCallsLastFrame() const override { return 0; }
    struct Item {
        Texture* texture;
        float z;
        Quad quad;
    };
    std::vector<Item> quads;
    int frames = 0;
};

// A node whose draw() appends its tag to a vector shared by the whole test, so the vector ends up
// holding the order of the draw calls.
class Tagged : public Node {
public:
    static Ptr<Tagged> create(int tag, std::vector<int>& order) {
        Ptr<Tagged> n(new Tagged);
        n->setTag(tag);
        n->order_ = &order;
        return n;
    }
    void draw(Renderer&, const Affine&) override { order_->push_back(tag()); }

private:
    // Borrowed from the caller of create(), which sets it before handing the node out. draw() uses
    // it unchecked, so the vector must outlive every frame in which the node is drawn.
    std::vector<int>* order_ = nullptr;
};

// Transforms go through sines, cosines and products of floats, so results are compared within
// 0.001 and not for equality.
void expectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3);
    EXPECT_NEAR(a.y, b.y, 1e-3);
}

void expectNear(const Rect& a, const Rect& b) {
    EXPECT_NEAR(a.origin.x, b.origin.x, 1e-3);
    EXPECT_NEAR(a.origin.y, b.origin.y, 1e-3);
    EXPECT_NEAR(a.size.width, b.size.width, 1e-3);
    EXPECT_NEAR(a.size.height, b.size.height, 1e-3);
}

TEST(Geometry, RectEdgesCount) {
    const Rect box(10, 10, 20, 20);
    EXPECT_TRUE(box.contains({10, 10}));
    EXPECT_TRUE(box.contains({30, 30}));
    EXPECT_FALSE(box.contains({30.01f, 30}));
    EXPECT_TRUE(box.intersects(Rect(30, 30, 0, 0)));  // a point on the corner
    EXPECT_FALSE(box.intersects(Rect(31, 30, 0, 0)));
}

// Checks the inverse both ways it is used: applied after the transform, and multiplied into one
// matrix that should then leave the point where it was.
TEST(Geometry, AffineInverseUndoesTheTransform) {
    const Affine m{0.5f, -0.8f, 1.2f, 0.3f, 40, -7};
    const Vec2 p(13, -21);
    expectNear(m.inverse().apply(m.apply(p)), p);
    expectNear((m * m.inverse()).apply(p), p);
}

TEST(Geometry, RefCountingAndWeakHandles) {
    Weak<Node> weak;
    {
        Ptr<Node> n = Node::create();
        weak = n;
        EXPECT_EQ(n->referenceCount(), 1);
        Ptr<Node> again = n;
        EXPECT_EQ(n->referenceCount(), 2);
        EXPECT_EQ(weak.get(), n.get());
    }
    // Both strong handles went out of scope with the block, so the node is gone and the weak
    // handle reads as null instead of dangling.
    EXPECT_FALSE(weak);
    EXPECT_EQ(weak.get(), nullptr);
}

TEST_F(EngineTest, DrawingOrderIsZThenArrivalAndNegativeZBehindTheParent) {
    std::vector<int> order;
    Ptr<Tagged> parent = Tagged::create(0, order);
    scene->addChild(parent);
    parent->addChild(Tagged::create(1, order), 2);
    parent->addChild(Tagged::create(2, order), -1);
    parent->addChild(Tagged::create(3, order), 0);
    parent->addChild(Tagged::create(4, order), 2);
    parent->addChild(Tagged::create(5, order), 0);
    Ptr<Tagged> hidden = Tagged::create(6, order);
    hidden->addChild(Tagged::create(7, order));
    hidden->setVisible(false);
    parent->addChild(hidden, 1);
    RecordingRenderer r;
    // The director is given a pointer to a local, so it has to be reset to null before the test
    // returns and r is destroyed.
    director().setRenderer(&r);
    frames(1);
    // Tag 2 has z -1 and comes before the parent, 0. Then come 3 and 5 at z 0 and 1 and 4 at z 2,
    // each pair in the order added. Tag 6 is invisible, which also keeps its child 7 from drawing.
    EXPECT_EQ(order, (std::vector<int>{2, 0, 3, 5, 1, 4}));
    // A z change puts the node after its new equals.
    order.clear();
    parent->childByTag(3)->setLocalZOrder(2);
    frames(1);
    EXPECT_EQ(order, (std::vector<int>{2, 0, 5, 1, 4, 3}));
    director().setRenderer(nullptr);
}

TEST_F(EngineTest, TransformsFollowAnchorScaleAndClockwiseRotation) {
    Ptr<Node> parent = Node::create();
    parent->setContentSize({100, 50});
    parent->setAnchorPoint({0.5f, 0.5f});
    parent->setPosition(200, 200);
    scene->addChild(parent);
    // Position is the anchor point in the parent: the box is centred on it.
    expectNear(parent->boundingBox(), Rect(150, 175, 100, 50));
    parent->setRotation(90);  // clockwise: the wide box stands up
    // The 100 x 50 box becomes 50 x 100 about the unmoved anchor at (200, 200), so its corner is
    // (200 - 25, 200 - 50).
    expectNear(parent->boundingBox(), Rect(175, 150, 50, 100));
    // The local point right of the anchor ends up below it.
    expectNear(parent->convertToWorldSpace({100, 25}), Vec2(200, 150));
    expectNear(parent->convertToNodeSpace({200, 150}), Vec2(100, 25));
    parent->setRotation(0);
    parent->setScale(2, 0.5f);
    // 100 x 50 scaled by (2, 0.5) is 200 x 25, and half of that off the anchor gives the corner
    // (100, 187.5).
    expectNear(parent->boundingBox(), Rect(100, 187.5f, 200, 25));
    parent->setScale(1);
    parent->setRotationY(60);  // a card turn: half as wide
    expectNear(parent->boundingBox(), Rect(175, 175, 50, 50));
    parent->setRotationY(0);

    Ptr<Node> child = Node::create();
    child->setContentSize({10, 10});
    child->setPosition(10, 20);  // anchor (0, 0) for plain nodes
    parent->addChild(child);
    expectNear(child->boundingBox(), Rect(10, 20, 10, 10));
    // The parent's lower left corner is at (150, 175) in the world, and the child sits (10, 20)
    // from it.
    expectNear(child->convertToWorldSpace({0, 0}), Vec2(160, 195));
    expectNear(child->convertToNodeSpace({165, 200}), Vec2(5, 5));
}

TEST_F(EngineTest, LayersFillTheDesignSpaceAndIgnoreTheirAnchor) {
    Ptr<Layer> layer = Layer::create();
    EXPECT_EQ(layer->contentSize(), Size(1136, 640));
    layer->setAnchorPoint({0.5f, 0.5f});
    layer->setPosition(10, 0);
    scene->addChild(layer);
    // With the anchor honoured, the corner would be at (10 - 568, 0 - 320).
    expectNear(layer->boundingBox(), Rect(10, 0, 1136, 640));
    EXPECT_EQ(Scene::create()->contentSize(), Size(1136, 640));
    EXPECT_EQ(Sprite::create("missing.png")->anchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(EngineTest, RemovalWhileWalkingIsDeferredButImmediateForEverythingElse) {
    Ptr<Node> a = Node::create(), b = Node::create(), c = Node::create();
    scene->addChild(a);
    scene->addChild(b);
    scene->addChild(c);
    Weak<Node> weakB(b);
    bool bRan = false;
    std::size_t childrenDuringWalk = 0;
    // The action captures by reference and b is set to null before it runs, so it needs its own
    // pointer. The scene's reference keeps the node alive until then.
    Node* braw = b.get();
    a->runAction(call([&] {
        braw->removeFromParent();
        childrenDuringWalk = scene->children().size();
        EXPECT_EQ(braw->parent(), nullptr);
        EXPECT_FALSE(braw->isRunning());
        EXPECT_EQ(scene->childByTag(kNoTag), a.get());
        // Re-parenting inside the walk works.
        c->removeFromParent();
        a->addChild(c);
    }));
    b->runAction(call([&] { bRan = true; }));
    b = nullptr;
    frames(1);
    EXPECT_EQ(childrenDuringWalk, 3u);  // detaching waits for the end of the walk
    // b comes after a among the children, and its action is skipped because it was removed before
    // the walk reached it.
    EXPECT_FALSE(bRan);
    // The test gave up its own handle earlier, so the scene's was the last one, and the end of the
    // walk let it go.
    EXPECT_FALSE(weakB);
    ASSERT_EQ(scene->children().size(), 1u);
    EXPECT_EQ(c->parent(), a.get());
    // c was moved under a, which is still in the running scene, so it runs again after its
    // removal.
    EXPECT_TRUE(c->isRunning());
    // Outside a walk, removal is immediate.
    a->removeAllChildren();
    EXPECT_TRUE(a->children().empty());
    EXPECT_EQ(c->parent(), nullptr);
}

TEST_F(EngineTest, SpriteDrawsOneQuadWithWorldCornersAndPremultipliedColour) {
    Ptr<Sprite> s = Sprite::create("missing.png");  // the 64 x 64 placeholder
    s->setPosition(100, 100);
    s->setOpacity(128);
    s->setColor({255, 0, 0, 255});
    s->setGlobalZOrder(3);
    scene->addChild(s);
    RecordingRenderer r;
    director().setRenderer(&r);
    frames(1);
    director().setRenderer(nullptr);
    ASSERT_EQ(r.quads.size(), 1u);
    const auto& item = r.quads[0];
    EXPECT_EQ(item.texture, s->texture());
    EXPECT_EQ(item.z, 3);
    const Vertex& bl = item.quad.v[0];
    const Vertex& tr = item.quad.v[3];
    // The sprite is anchored at its centre, so 64 x 64 at (100, 100) spans 100 - 32 to 100 + 32 on
    // both axes. Corner 0 is the bottom left and corner 3 the top right.
    EXPECT_EQ(Vec2(bl.x, bl.y), Vec2(68, 68));
    EXPECT_EQ(Vec2(tr.x, tr.y), Vec2(132, 132));
    // v runs downwards in the texture, so the bottom corner has v = 1 and the top one v = 0.
    EXPECT_EQ(Vec2(bl.u, bl.v), Vec2(0, 1));
    EXPECT_EQ(Vec2(tr.u, tr.v), Vec2(1, 0));
    // Red is multiplied by the opacity, 255 * 128 / 255 = 128, and the alpha is the opacity
    // itself.
    EXPECT_EQ(bl.color, (Color4B{128, 0, 0, 128}));
}

TEST_F(EngineTest, FadeTransitionDrawsABlackOverlayOverEverything) {
    RecordingRenderer r;
    director().setRenderer(&r);
    director().replaceScene(hdk_test::NamedScene::create("Next"), 1.0f);
    frames(15);  // a quarter through: half dark
    director().setRenderer(nullptr);
    ASSERT_FALSE(r.quads.empty());
    // The recorder keeps arrival order, so the last quad is the one drawn last. The very high z
    // checks that sorting by z would leave it on top too.
    const auto& overlay = r.quads.back();
    EXPECT_EQ(overlay.texture, nullptr);
    EXPECT_GT(overlay.z, 1e6f);
    EXPECT_EQ(Vec2(overlay.quad.v[3].x, overlay.quad.v[3].y), Vec2(1136, 640));
    // Half of 255 is 127.5, rounded up to 128. The colour channels stay 0 since the overlay is
    // black.
    EXPECT_EQ(overlay.quad.v[0].color, (Color4B{0, 0, 0, 128}));
}

TEST_F(EngineTest, DumpHasTheHeadlessFields) {
    Ptr<Sprite> s = Sprite::create("missing.png");
    s->setPosition(100, 200);
    s->setScale(0.5f);
    s->setTag(7);
    s->setLocalZOrder(3);
    scene->addChild(s);
    Ptr<Node> behind = Node::create();
    scene->addChild(behind, -2);
    const nlohmann::json d = dumpOf(*scene);
    EXPECT_EQ(d["type"], "Scene");
    EXPECT_EQ(d["class"], "TestScreen");
    ASSERT_EQ(d["children"].size(), 2u);
    EXPECT_EQ(d["children"][0]["type"], "Node");  // drawing order: z -2 first
    const auto& j = d["children"][1];
    EXPECT_EQ(j["type"], "Sprite");
    EXPECT_EQ(j["image"], "missing.png");
    EXPECT_EQ(j["x"], 100);
    EXPECT_EQ(j["y"], 200);
    // The box is x, y, width, height after scaling: 64 * 0.5 = 32 wide, with its corner at 100 -
    // 16 and 200 - 16. The x and y fields above give the anchor's position instead.
    EXPECT_EQ(j["box"], nlohmann::json({84, 184, 32, 32}));
    EXPECT_EQ(j["scale"], nlohmann::json({0.5, 0.5}));
    EXPECT_EQ(j["rotation"], 0);
    EXPECT_EQ(j["opacity"], 255);
    EXPECT_EQ(j["visible"], true);
    EXPECT_EQ(j["z"], 3);
    EXPECT_EQ(j["tag"], 7);
    // A node without children still has the field, as an empty array, so readers of a dump need no
    // test for it.
    EXPECT_TRUE(j["children"].is_array());
}

}  // namespace
