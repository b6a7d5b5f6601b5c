// The scene graph: Node, Layer, Scene.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "e2d/base.hpp"

namespace e2d {

class Action;
class Renderer;
class TouchListener;
class KeyListener;
struct Touch;
struct NodeDump;  // e2d/debug.hpp

inline constexpr int kNoTag = -1;

// A node's position is its anchor point in its parent's space (origin bottom left,
// y up). Rotation is in degrees, positive clockwise. Opacity is 0..255 and applies
// to the node itself (it does not cascade to children).
class Node : public Ref {
public:
    static Ptr<Node> create();
    ~Node() override;

    // ---- tree --------------------------------------------------------------------------
    // Children draw by local z-order; equal z-orders keep the order they were added in.
    // A negative z-order draws behind the parent.
    void addChild(Ptr<Node> child);  // z = child's current local z-order
    void addChild(Ptr<Node> child, int z);
    void addChild(Ptr<Node> child, int z, int tag);
    // Removing cancels the child's actions, schedules and listeners (and those of its
    // subtree) for good. Safe to call while the tree is being walked: detaching from the
    // children list is deferred to the end of the current dispatch/update/visit, but the
    // node's parent() is null and it stops receiving anything at once.
    void removeChild(Node* child);
    void removeFromParent();
    void removeAllChildren();
    Node* parent() const { return parent_; }
    const std::vector<Ptr<Node>>& children() const { return children_; }
    Node* childByTag(int tag) const;             // the first child with that tag, or null
    bool isRunning() const { return running_; }  // in the running scene

    // ---- geometry ----------------------------------------------------------------------
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition({x, y}); }
    void setPositionX(float x) { setPosition({x, position_.y}); }
    void setPositionY(float y) { setPosition({position_.x, y}); }
    Vec2 position() const { return position_; }
    void setAnchorPoint(Vec2 a);
    Vec2 anchorPoint() const { return anchor_; }
    virtual void setContentSize(Size s);
    Size contentSize() const { return contentSize_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleY(float sy) { setScale(scaleX_, sy); }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    float scale() const { return scaleX_; }
    void setRotation(float degrees);
    float rotation() const { return rotation_; }
    // Rotation about the vertical axis (a card-flip turn); drawn as a horizontal squeeze.
    void setRotationY(float degrees);
    float rotationY() const { return rotationY_; }

    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 world) const;
    Vec2 convertToWorldSpace(Vec2 local) const;
    // A touch's view location, through design space, into this node's space.
    Vec2 convertTouchToNodeSpace(const Touch& t) const;
    Rect boundingBox() const;  // content rectangle in the parent's space

    // ---- look and flags ----------------------------------------------------------------
    virtual void setOpacity(std::uint8_t o) { opacity_ = o; }
    std::uint8_t opacity() const { return opacity_; }
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    void setTag(int t) { tag_ = t; }
    int tag() const { return tag_; }
    // A local z-order change also moves the node after its equals (as if just added).
    void setLocalZOrder(int z);
    int localZOrder() const { return localZ_; }
    void setGlobalZOrder(float z) { globalZ_ = z; }
    float globalZOrder() const { return globalZ_; }

    // ---- actions -----------------------------------------------------------------------
    // The action runs on this node from the next scheduler tick; it is cancelled when the
    // node's actions are stopped or the node is removed. Returns a handle for stopAction:
    // the scheduler frees an action once it is over, and the handle then reads null.
    Weak<Action> runAction(Ptr<Action> action);
    void stopAction(const Weak<Action>& action);
    void stopAllActions();
    std::size_t numberOfRunningActions() const;

    // ---- schedules ---------------------------------------------------------------------
    // Runs fn once after `delay` seconds (engine time). Scheduling again under the same key
    // replaces the pending one. Cancelled by unschedule(key) and by removing the node.
    void scheduleOnce(std::function<void()> fn, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Calls update(dt) every frame until unscheduleUpdate() or removal.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt) { (void)dt; }

    // ---- input -------------------------------------------------------------------------
    // Listeners bound to this node get events while the node is in the running scene,
    // front-most node first (reverse drawing order). They go with the node.
    void addTouchListener(Ptr<TouchListener> l);
    void addKeyListener(Ptr<KeyListener> l);

    // ---- lifecycle hooks ---------------------------------------------------------------
    // The engine itself marks the subtree running and calls these on every node of it
    // (parents before children on enter, children before parents on exit); overrides do
    // not need to call the base.
    virtual void onEnter();  // the node joined the running scene
    virtual void onExit();   // the node left it

    // ---- drawing and inspection --------------------------------------------------------
    // Walks the subtree in drawing order (children with z < 0, self, the rest).
    virtual void visit(Renderer& r, const Affine& parentToWorld);
    // Emits this node's own drawing (nothing for a plain node).
    virtual void draw(Renderer& r, const Affine& nodeToWorld) {
        (void)r;
        (void)nodeToWorld;
    }
    // Kind name used in scene dumps ("Node", "Sprite", "Label", ...).
    virtual const char* typeName() const { return "Node"; }
    // Screen class name for dumps ("" for plain nodes); screens override it.
    virtual const char* className() const { return ""; }
    // Fills this node's dump fields (type, class, x, y, box, ...; see the headless
    // contract) and recurses into the children.
    virtual void dump(NodeDump& into) const;

protected:
    Node();
    // For subclasses that need to react to a size change of their content.
    virtual void onTransformChanged() {}

private:
    friend class Director;
    friend class Scheduler;
    friend class EventDispatcher;
    friend class Action;
    void setRunning(bool running);
    void sortChildren() const;
    // Cancels actions, schedules, the update and listeners of this node and its subtree.
    void cleanup();
    void detachChild(Node* child);

    Node* parent_ = nullptr;
    mutable std::vector<Ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    std::uint64_t orderOfArrival_ = 0;
    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0, rotationY_ = 0;
    std::uint8_t opacity_ = 255;
    bool visible_ = true;
    bool running_ = false;
    bool updateScheduled_ = false;
    int tag_ = kNoTag;
    int localZ_ = 0;
    float globalZ_ = 0;
    mutable Affine toParent_;
    mutable bool transformDirty_ = true;
    // Bumped to cancel everything registered before (entries remember the value they saw).
    std::uint32_t actionEpoch_ = 0, timerEpoch_ = 0, updateEpoch_ = 0;
    std::size_t actionCount_ = 0;
    std::vector<Ptr<TouchListener>> touchListeners_;
    std::vector<Ptr<KeyListener>> keyListeners_;

protected:
    // Layers and scenes: the position is the bottom-left corner whatever the anchor.
    bool ignoreAnchorForPosition_ = false;
};

// A full-screen node (content size = design size, anchor ignored as in a screen layer).
class Layer : public Node {
public:
    static Ptr<Layer> create();
    const char* typeName() const override { return "Layer"; }

protected:
    Layer();
};

// The root of a screen. The director runs exactly one scene at a time.
class Scene : public Node {
public:
    static Ptr<Scene> create();
    const char* typeName() const override { return "Scene"; }
    // Class name of the screen this scene holds (its first child's className()).
    const char* className() const override;

protected:
    Scene();
};

}  // namespace e2d
