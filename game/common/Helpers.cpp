#include "common/Helpers.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace e2d;

namespace {

constexpr float kSlide = 900;  // how far the slide helpers move a node

// A type cast from any other number is no side: the slide does nothing.
bool isSide(Side type) { return type == Side::Right || type == Side::Left; }
float sideSign(Side type) { return type == Side::Right ? 1.0f : -1.0f; }

// Where each node whose entry slide began is to come to rest. A drag may cut the slide
// short; the place is kept until the node gets there, leaves by an exit or is gone.
struct Entry {
    Weak<Node> node;
    Vec2 end;
};
std::vector<Entry>& entries() {
    static std::vector<Entry> noted;
    std::erase_if(noted, [](const Entry& e) { return !e.node || e.node->position() == e.end; });
    return noted;
}
void forgetEntry(const Node* node) {
    std::erase_if(entries(), [node](const Entry& e) { return e.node.get() == node; });
}

}  // namespace

Sprite* createSprite(Node* parent, const std::string& picture, Vec2 position, int z, float sx, float sy) {
    Ptr<Sprite> sprite = Sprite::create(picture);
    parent->addChild(sprite, z);
    sprite->setPosition(position);
    sprite->setScale(sx, sy);
    return sprite.get();
}

Label* createLable(Node* parent, const std::string& text, Vec2 position) {
    Ptr<Label> label = Label::create(text, "MyriadPro-Bold.otf", 56);
    label->setAlignment(HAlign::Left, VAlign::Top);
    label->setDimensions(900, 59);
    label->setOverflow(Overflow::Shrink);
    label->setTextColor({255, 255, 255, 255});
    label->enableShadow({0, 0, 0, 255}, Size(2, -2));
    // Placed before it joins the screen, so its trace event names where it is made.
    label->setPosition(position);
    parent->addChild(label, 2);
    return label.get();
}

std::optional<Vec2> entryEnd(const Node* node) {
    for (const Entry& e : entries())
        if (e.node.get() == node) return e.end;
    return std::nullopt;
}

void commonEntryEffect(Node* node, Side type) {
    if (!node || !isSide(type)) return;
    // The node comes in from the side it was moved to, towards the other one.
    forgetEntry(node);
    entries().push_back({node, node->position() + Vec2(-sideSign(type) * kSlide, 0)});
    node->runAction(seq(delay(0.1f), call([] { playSound("entry_sfx.mp3"); }),
                        easeBackInOut(moveBy(1, {-sideSign(type) * kSlide, 0})), call([node] {
                            forgetEntry(node);
                            if (Node* parent = node->parent()) setParticle(parent, node->position(), false);
                        })));
}

void commonExitWithEffect(Node* node, Side type) {
    if (!node || !isSide(type)) return;
    forgetEntry(node);
    node->runAction(seq(delay(0.1f), easeBackInOut(moveBy(1, {sideSign(type) * kSlide, 0})), hide()));
}

void commonExitEffect(Node* node, Side type) {
    if (!node || !isSide(type)) return;
    forgetEntry(node);
    node->setPositionX(node->position().x + sideSign(type) * kSlide);
}

float CommonBowlEffect(Sprite* bowl, Sprite* content, Sprite* target, Vec2 pourPoint, Vec2 returnPoint) {
    // Each step runs on one of the three sprites; the others are reached through weak
    // handles, so a chain whose pieces were removed stops instead of touching them.
    Weak<Sprite> weakBowl(bowl), weakContent(content), weakTarget(target);

    auto slideAway = [bowl] { commonExitWithEffect(bowl, Side::Right); };
    auto celebrate = [weakBowl, target, returnPoint, slideAway] {
        playSound("particle 1.mp3");
        if (Node* parent = target->parent()) {
            Ptr<ParticleSystem> stars = ParticleSystem::create("starSuccess.plist");
            parent->addChild(stars, 1000);
            const Size size = parent->contentSize();
            stars->setPosition(size.width / 2, size.height / 2);
        }
        if (Sprite* b = weakBowl.get())
            b->runAction(seq(rotateTo(0.1f, 0),
                             easeInOut(jumpTo(0.5f, {returnPoint.x, returnPoint.y - 100}, 80, 1), 0.5f),
                             call(slideAway)));
    };
    auto fill = [content, weakTarget, celebrate] {
        content->setVisible(false);
        playSound("PutSound.mp3");
        if (Sprite* t = weakTarget.get()) {
            JallyEffect(t);
            t->runAction(seq(easeBounceInOut(scaleTo(0, 1.0f)), call(celebrate)));
        }
    };
    auto pour = [weakContent, fill] {
        if (Sprite* c = weakContent.get()) c->runAction(seq(moveBy(1, {0, -100}), call(fill)));
    };

    bowl->setAnchorPoint({0.5f, 0});
    bowl->runAction(seq(jumpTo(0.8f, {pourPoint.x, pourPoint.y - 100}, 100, 1), scaleTo(0.2f, 1.0f, 0.9f),
                        scaleTo(0.2f, 1.0f), call(pour)));
    return 4.2f;
}

void TapSound() { playSound("tap sound.mp3"); }

void PutSound() { playSound("common put.mp3"); }

void playSound(const std::string& file) { director().audio().playEffect(file, false, 1.0f, 0.0f, 1.0f); }

void JallyEffect(Node* node) {
    node->stopAllActions();
    node->runAction(seq(scaleTo(0.2f, 1.0f, 0.9f), scaleTo(0.2f, 1.1f, 1.0f), scaleTo(0.2f, 1.0f, 1.1f),
                        scaleTo(0.2f, 1.2f, 1.0f), scaleTo(0.2f, 1.1f, 1.2f), scaleTo(0.2f, 1.0f, 1.0f)));
}

void TapEffect(Node* node) {
    node->stopAllActions();
    node->runAction(seq(scaleTo(0.2f, 1.1f), scaleTo(0.2f, 1.0f)));
}

void setParticle(Node* parent, Vec2 position, bool flag) {
    playSound(flag ? "PARTICLE.mp3" : "particle 1.mp3");
    Ptr<ParticleSystem> particles =
        ParticleSystem::create(flag ? "PhaseCompleteParticle.plist" : "New_Event_Complete.plist");
    parent->addChild(particles, 1000);
    particles->setPosition(position);
}

std::string numbered(const char* pattern, int n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

void after(e2d::Node* node, float seconds, std::function<void()> then) {
    node->runAction(e2d::seq(e2d::delay(seconds), e2d::call(std::move(then))));
}
