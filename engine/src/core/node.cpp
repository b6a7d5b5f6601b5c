// The scene graph: tree, transforms, drawing order, dumps; Layer and Scene.
#include "e2d/node.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "e2d/debug.hpp"
#include "e2d/director.hpp"
#include "e2d/input.hpp"
#include "e2d/renderer.hpp"
#include "e2d/scheduler.hpp"
#include "json_number.hpp"

namespace e2d {

namespace {
// Ties among equal z-orders; only its ordering matters, so one counter serves every director.
std::uint64_t nextArrival = 0;

// Dumped coordinates: a thousandth of a point is plenty, and spares readers float noise.
double round3(float v) { return std::round(double(v) * 1000.0) / 1000.0; }
}  // namespace

// ---- tree walks --------------------------------------------------------------------------

TreeWalk::TreeWalk() : d_(Director::exists() ? &Director::get() : nullptr) {
    // The director is remembered here so that the destructor ends the walk on the one whose depth
    // was raised. While walkDepth_ is above zero, detachChild queues removals instead of erasing,
    // so loops that index children_ keep their places.
    if (d_) ++d_->walkDepth_;
}

TreeWalk::~TreeWalk() {
    if (d_) d_->endWalk();
}

// ---- Node --------------------------------------------------------------------------------

Ptr<Node> Node::create() { return Ptr<Node>(new Node); }

Node::Node() = default;

Node::~Node() {
    // A child held by another Ptr outlives this node and must not keep a dangling parent_. A child
    // that already hangs under another node keeps its link.
    for (auto& c : children_)
        if (c->parent_ == this) c->parent_ = nullptr;
    // Listeners may also be held elsewhere; clearing node_ leaves them free to be added to another
    // node.
    for (auto& l : touchListeners_) l->node_ = nullptr;
    for (auto& l : keyListeners_) l->node_ = nullptr;
}

// The shorter overloads fill in the z-order and tag the child already has, so adding it again
// under a new parent keeps both.
void Node::addChild(Ptr<Node> child) { addChild(child, child ? child->localZ_ : 0); }

void Node::addChild(Ptr<Node> child, int z) { addChild(child, z, child ? child->tag_ : kNoTag); }

void Node::addChild(Ptr<Node> child, int z, int tag) {
    if (!child) {
        log("addChild: null child ignored");
        return;
    }
    if (child == this || child->parent_) {
        log("addChild: the node already has a parent; ignored");
        return;
    }
    child->parent_ = this;
    child->localZ_ = z;
    child->tag_ = tag;
    // A fresh number on each add puts the child after its siblings of equal z-order, whatever
    // place it had under an earlier parent.
    child->orderOfArrival_ = ++nextArrival;
    children_.push_back(child);
    childrenDirty_ = true;
    // Under a parent that is not running, the child waits: setRunning(true) reaches it when the
    // parent enters.
    if (running_) {
        TreeWalk walk;
        child->setRunning(true);
    }
}

void Node::removeChild(Node* child) {
    if (!child || child->parent_ != this) return;
    TreeWalk walk;
    // The exit comes first, while parent_ is still set, so onExit can still reach the parent. Once
    // parent_ is null, the walks below skip the child even if children_ still holds it.
    if (child->running_) child->setRunning(false);
    child->cleanup();
    child->parent_ = nullptr;
    // The walk opened above is still active, so with a director this queues the child and does not
    // erase it at once.
    detachChild(child);
}

void Node::detachChild(Node* child) {
    if (Director::exists()) {
        Director& d = Director::get();
        if (d.walkDepth_ > 0) {
            // Both ends are queued as Ptr, so neither the parent nor the child can be destroyed
            // before the entry is dealt with.
            d.detachQueue_.emplace_back(Ptr<Node>(this), Ptr<Node>(child));
            return;
        }
    }
    auto it =
        std::find_if(children_.begin(), children_.end(), [child](const Ptr<Node>& c) { return c.get() == child; });
    if (it != children_.end()) children_.erase(it);
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeAllChildren() {
    // Holding one walk across the loop keeps the depth above zero between removals, so with a
    // director children_ does not shrink under the index. The size is read again each time round,
    // which also takes in children added by an onExit.
    TreeWalk walk;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Ptr<Node> c = children_[i];
        if (c->parent_ == this) removeChild(c.get());
    }
}

Node* Node::childByTag(int tag) const {
    // A removed child can linger in children_ until its queued detach, hence the parent_ test.
    // With duplicate tags the first in the current order wins, and that order can change when the
    // children are sorted.
    for (const auto& c : children_)
        if (c->tag_ == tag && c->parent_ == this) return c.get();
    return nullptr;
}

// Entering goes from parent to children and leaving from children to parent, so a node's onEnter
// and onExit both run while its parent counts as running. A call that asks for the present state
// returns without calling the hooks.
void Node::setRunning(bool running) {
    TreeWalk walk;
    if (running) {
        if (running_) return;
        // Set before onEnter so that a child added inside it is started by addChild at once; the
        // loop below then finds it running and does nothing more.
        running_ = true;
        onEnter();
        for (std::size_t i = 0; i < children_.size(); ++i) {
            // The copy keeps the child alive and reachable if a hook adds nodes and children_
            // moves its storage. running_ is tested again for each child because a hook may have
            // stopped this node meanwhile.
            Ptr<Node> c = children_[i];
            if (c->parent_ == this && running_) c->setRunning(true);
        }
    } else {
        if (!running_) return;
        for (std::size_t i = 0; i < children_.size(); ++i) {
            Ptr<Node> c = children_[i];
            if (c->parent_ == this) c->setRunning(false);
        }
        running_ = false;
        onExit();
    }
}

void Node::cleanup() {
    // Raising an epoch cancels everything stamped with the old value without searching the
    // scheduler: an action started at epoch 4 is dead once this reads 5. The scheduler drops such
    // entries when it next compacts.
    ++actionEpoch_;
    actionCount_ = 0;
    ++timerEpoch_;
    ++updateEpoch_;
    updateScheduled_ = false;
    for (auto& l : touchListeners_) l->node_ = nullptr;
    for (auto& l : keyListeners_) l->node_ = nullptr;
    touchListeners_.clear();
    keyListeners_.clear();
    // The whole subtree is cleaned, so no descendant of a removed node keeps actions, timers,
    // updates or listeners.
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->parent_ == this) children_[i]->cleanup();
}

void Node::sortChildren() const {
    if (!childrenDirty_) return;
    // Arrival numbers are unique, so the order is total and an unstable sort is enough. Children
    // with (z, arrival) of (0, 7), (-1, 9) and (0, 3) end up as (-1, 9), (0, 3), (0, 7).
    std::sort(children_.begin(), children_.end(), [](const Ptr<Node>& a, const Ptr<Node>& b) {
        if (a->localZ_ != b->localZ_) return a->localZ_ < b->localZ_;
        return a->orderOfArrival_ < b->orderOfArrival_;
    });
    childrenDirty_ = false;
}

void Node::setLocalZOrder(int z) {
    localZ_ = z;
    // Even an unchanged z counts as a new arrival: the node moves behind all siblings of the same
    // z-order and is drawn after them.
    orderOfArrival_ = ++nextArrival;
    if (parent_) parent_->childrenDirty_ = true;
}

void Node::onEnter() {}
void Node::onExit() {}

// ---- geometry ----------------------------------------------------------------------------

void Node::setPosition(Vec2 p) {
    position_ = p;
    transformDirty_ = true;
}

void Node::setAnchorPoint(Vec2 a) {
    anchor_ = a;
    transformDirty_ = true;
    // Changes of anchor and size are announced through this hook; the position, scale and rotation
    // setters only mark the matrix stale.
    onTransformChanged();
}

void Node::setContentSize(Size s) {
    contentSize_ = s;
    transformDirty_ = true;
    onTransformChanged();
}

void Node::setScale(float sx, float sy) {
    scaleX_ = sx;
    scaleY_ = sy;
    transformDirty_ = true;
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
    transformDirty_ = true;
}

void Node::setRotationY(float degrees) {
    rotationY_ = degrees;
    transformDirty_ = true;
}

Affine Node::nodeToParentTransform() const {
    // The matrix is rebuilt only after a setter has marked it stale, so new code that changes any
    // input used below must set transformDirty_ too.
    if (!transformDirty_) return toParent_;
    constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
    // Turning about the vertical axis is flattened to a change of width: 60 degrees halves it, and
    // 180 gives -1, a mirror image.
    const float sx = scaleX_ * (rotationY_ != 0 ? std::cos(rotationY_ * kRad) : 1.0f);
    const float sy = scaleY_;
    float cs = 1, sn = 0;
    if (rotation_ != 0) {
        cs = std::cos(rotation_ * kRad);
        sn = std::sin(rotation_ * kRad);
    }
    // Clockwise rotation in a y-up space, applied after the scale.
    Affine m;
    // At 90 degrees cs is 0 and sn is 1, so with unit scale the local point (1, 0) goes to (0,
    // -1), a clockwise quarter turn.
    m.a = cs * sx;
    m.b = -sn * sx;
    m.c = sn * sy;
    m.d = cs * sy;
    const Vec2 anchorPx(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height);
    const Vec2 at = ignoreAnchorForPosition_ ? position_ + anchorPx : position_;
    // The offset makes the anchor land exactly on `at`. For a 100 by 50 node anchored at (0.5,
    // 0.5) and placed at (200, 100), tx and ty are 150 and 75; at scale 2 they are 100 and 50.
    // With ignoreAnchorForPosition_ and scale 1 they are 200 and 100, so the position names the
    // corner instead.
    m.tx = at.x - (m.a * anchorPx.x + m.c * anchorPx.y);
    m.ty = at.y - (m.b * anchorPx.x + m.d * anchorPx.y);
    toParent_ = m;
    transformDirty_ = false;
    return m;
}

Affine Node::nodeToWorldTransform() const {
    Affine m = nodeToParentTransform();
    // Each ancestor goes on the left, so a point passes through the node's own matrix first and
    // the root's last. Only the single matrices are cached; the product is worked out on each
    // call.
    for (const Node* p = parent_; p; p = p->parent_) m = p->nodeToParentTransform() * m;
    return m;
}

Affine Node::worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }

Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

Vec2 Node::convertTouchToNodeSpace(const Touch& t) const { return convertToNodeSpace(t.location); }

Rect Node::boundingBox() const {
    return nodeToParentTransform().apply(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// ---- actions and schedules ---------------------------------------------------------------

Weak<Action> Node::runAction(Ptr<Action> action) {
    if (!action) return {};
    // target_, epoch_ and stopped_ describe a single run, so an action already in use is cloned.
    // The returned handle then refers to the clone, not to the object passed in.
    if (action->scheduled_ || action->parent_) action = action->clone();
    // Taken before the move below empties `action`.
    Action* raw = action.get();
    raw->target_ = this;
    raw->epoch_ = actionEpoch_;
    raw->stopped_ = false;
    raw->scheduled_ = true;
    ++actionCount_;
    Director::get().scheduler().addAction(this, std::move(action));
    return Weak<Action>(raw);
}

void Node::stopAction(const Weak<Action>& handle) {
    Action* action = handle.get();
    // An epoch mismatch means stopAllActions or cleanup has already reset the count; lowering it
    // again would take away from actions started since.
    if (!action || !action->scheduled_ || action->stopped_ || action->target_ != this || action->epoch_ != actionEpoch_)
        return;
    action->stopped_ = true;
    if (actionCount_ > 0) --actionCount_;
}

void Node::stopAllActions() {
    ++actionEpoch_;
    actionCount_ = 0;
}

std::size_t Node::numberOfRunningActions() const { return actionCount_; }

void Node::scheduleOnce(std::function<void()> fn, float delay, const std::string& key) {
    // The countdown is kept in double, so a delay of 0.1f starts from 0.1 rather than from the
    // float's slightly larger value.
    Director::get().scheduler().addTimer(this, std::move(fn), detail::tidy(delay), key);
}

void Node::unschedule(const std::string& key) {
    if (Director::exists()) Director::get().scheduler().removeTimer(this, key);
}

bool Node::isScheduled(const std::string& key) const {
    return Director::exists() && Director::get().scheduler().hasTimer(this, key);
}

void Node::scheduleUpdate() {
    if (updateScheduled_) return;
    updateScheduled_ = true;
    Director::get().scheduler().addUpdate(this);
}

void Node::unscheduleUpdate() {
    if (!updateScheduled_) return;
    updateScheduled_ = false;
    // Without a new epoch, unscheduling and scheduling again before the scheduler compacts would
    // revive the old entry beside the new one, and update would run twice a frame.
    ++updateEpoch_;
}

// ---- input -------------------------------------------------------------------------------

void Node::addTouchListener(Ptr<TouchListener> l) {
    if (!l) return;
    // A listener serves one node at a time. It is free again once its node has been cleaned up or
    // destroyed, as both clear node_.
    if (l->node_ && l->node_ != this) {
        log("addTouchListener: the listener belongs to another node; ignored");
        return;
    }
    l->node_ = this;
    touchListeners_.push_back(std::move(l));
}

void Node::addKeyListener(Ptr<KeyListener> l) {
    if (!l) return;
    if (l->node_ && l->node_ != this) {
        log("addKeyListener: the listener belongs to another node; ignored");
        return;
    }
    l->node_ = this;
    keyListeners_.push_back(std::move(l));
}

// ---- drawing and inspection --------------------------------------------------------------

void Node::visit(Renderer& r, const Affine& parentToWorld) {
    // Hiding a node hides its whole subtree, as the children are reached only from here.
    if (!visible_) return;
    const Affine world = parentToWorld * nodeToParentTransform();
    sortChildren();
    std::size_t i = 0;
    const std::size_t n = children_.size();
    // Children with negative z-order go behind the node itself: with z-orders -1, 0 and 2, the
    // first is drawn, then this node, then the other two.
    for (; i < n && children_[i]->localZ_ < 0; ++i)
        if (children_[i]->parent_ == this) children_[i]->visit(r, world);
    draw(r, world);
    for (; i < n; ++i)
        if (children_[i]->parent_ == this) children_[i]->visit(r, world);
}

void Node::dump(NodeDump& into) const {
    nlohmann::json& out = into.fields;
    out = nlohmann::json::object();
    out["type"] = typeName();
    if (const char* cls = className(); cls && *cls) out["class"] = cls;
    const Affine world = nodeToWorldTransform();
    // The dumped x and y are where the anchor point lies in world space, not position_, which is
    // relative to the parent.
    const Vec2 anchorWorld = world.apply(Vec2(anchor_.x * contentSize_.width, anchor_.y * contentSize_.height));
    out["x"] = round3(anchorWorld.x);
    out["y"] = round3(anchorWorld.y);
    const Rect box = world.apply(Rect(0, 0, contentSize_.width, contentSize_.height));
    out["box"] = {round3(box.origin.x), round3(box.origin.y), round3(box.size.width), round3(box.size.height)};
    out["scale"] = {detail::tidy(scaleX_), detail::tidy(scaleY_)};
    out["rotation"] = detail::tidy(rotation_);
    out["opacity"] = int(opacity_);
    out["visible"] = visible_;
    out["z"] = localZ_;
    out["tag"] = tag_;
    // Sorted first, so children are listed in drawing order even when no frame has been drawn
    // since the last change.
    sortChildren();
    nlohmann::json kids = nlohmann::json::array();
    for (const auto& c : children_) {
        if (c->parent_ != this) continue;
        NodeDump k;
        c->dump(k);
        kids.push_back(std::move(k.fields));
    }
    out["children"] = std::move(kids);
}

nlohmann::json dumpOf(const Node& node) {
    NodeDump d;
    node.dump(d);
    // The move is needed: a member of a local object is not moved implicitly on return, and the
    // whole tree would be copied.
    return std::move(d.fields);
}

// ---- Layer and Scene ---------------------------------------------------------------------

namespace {
Size designSize() { return Director::exists() ? Director::get().designSize() : Size(); }
}  // namespace

Ptr<Layer> Layer::create() { return Ptr<Layer>(new Layer); }

Layer::Layer() {
    ignoreAnchorForPosition_ = true;
    // The size is taken once, at construction, and is that of an empty Size when no director
    // exists.
    setContentSize(designSize());
}

Ptr<Scene> Scene::create() { return Ptr<Scene>(new Scene); }

Scene::Scene() {
    ignoreAnchorForPosition_ = true;
    setContentSize(designSize());
}

// A scene answers with the class name of its first attached child, or "" when it has none.
const char* Scene::className() const {
    for (const auto& c : children())
        if (c->parent() == this) return c->className();
    return "";
}

}  // namespace e2d
