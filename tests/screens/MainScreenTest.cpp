// The title screen's exit dialog: what its answers do, also when they come late.
#include "game_test.hpp"

#include "app/GameState.hpp"
#include "app/HostBridge.hpp"
#include "screens/MainScreen.hpp"

using namespace e2d;

namespace {

class MainScreenTest : public GameTest {
protected:
    void openTitle() { show(MainScreen::createScene()); }
};

TEST_F(MainScreenTest, AnAnswerThatComesAfterTheTitleIsGoneChangesNothing) {
    openTitle();
    backKey();              // the dialog is "alert-1"
    show(Scene::create());  // the title is gone before the answer
    alertDidDismiss("alert-1", -1);
    EXPECT_FALSE(isPopupTap);
    EXPECT_FALSE(director().hasEnded());

    // A later dialog closed neither way leaves the game running.
    openTitle();
    backKey();
    alertDidDismiss("alert-2", 0);
    EXPECT_FALSE(director().hasEnded());
    alertDidDismiss("alert-1", -1);  // answered already: nothing
    EXPECT_FALSE(director().hasEnded());
}

}  // namespace
