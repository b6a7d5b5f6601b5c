// Presentation helpers every screen shares: sprites, labels, slides, wobbles, sounds and
// particle celebrations. Each call creates engine objects owned by the scene graph.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <e2d/e2d.hpp>

e2d::Sprite* createSprite(e2d::Node* parent, const std::string& picture, e2d::Vec2 position, int z, float sx, float sy);
e2d::Label* createLable(e2d::Node* parent, const std::string& text, e2d::Vec2 position);
// The side of the screen a slide leaves by and comes back from.
enum class Side { Right = 1, Left = 2 };
void commonEntryEffect(e2d::Node* node, Side type);
// Where the node's entry slide brings it to rest, while it is not there yet (a drag may
// have cut the slide short); nothing once it got there or left by an exit.
std::optional<e2d::Vec2> entryEnd(const e2d::Node* node);
void commonExitWithEffect(e2d::Node* node, Side type);
void commonExitEffect(e2d::Node* node, Side type);
float CommonBowlEffect(e2d::Sprite* bowl, e2d::Sprite* content, e2d::Sprite* target, e2d::Vec2 pourPoint,
                       e2d::Vec2 returnPoint);
void TapSound();
void PutSound();
void playSound(const std::string& file);
void JallyEffect(e2d::Node* node);
void TapEffect(e2d::Node* node);
void setParticle(e2d::Node* parent, e2d::Vec2 position, bool flag);

// A sprite that answers the player stands at full opacity. One that is taken, done or
// switched off keeps its look a shade lighter, which no one sees but its rules read.
constexpr std::uint8_t kLive = 255;
inline bool isLive(const e2d::Node* n) { return n->opacity() == kLive; }

// Runs `then` after `seconds`, as an action of `node`: it goes with the node, and stopping
// the node's actions cancels it.
void after(e2d::Node* node, float seconds, std::function<void()> then);

// A picture name of a numbered series: numbered("LV_%d.png", 2) is "LV_2.png".
std::string numbered(const char* pattern, int n);
