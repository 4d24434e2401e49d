/*
 * Checks that components tell each other about their destruction, that an owner destroys its
 * children, and that a progress bar clamps its position. A watcher records who was removed, and
 * the tests destroy objects in either order to see that no dangling link is left.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Component.h"
#include "platform/ProgressBar.h"

namespace {
// Keeps bare addresses of components that are going away, so they may be compared but not
// dereferenced.
struct Watcher : TComponent {
    using TComponent::TComponent;
    std::vector<TComponent*> removed;
    void Notification(TComponent* c, TOperation op) override
    {
        if (op == TOperation::opRemove)
            removed.push_back(c);
    }
};
}  // namespace

TEST(Component, FreeNotificationWorksWhicheverGoesFirst)
{
    Watcher w;
    auto* bar = new TProgressBar;
    bar->FreeNotification(&w);
    delete bar;
    ASSERT_EQ(w.removed.size(), 1u);
    EXPECT_EQ(w.removed[0], bar);

    auto* w2 = new Watcher;
    TProgressBar bar2;
    bar2.FreeNotification(w2);
    delete w2;  // must unlink, or bar2's destructor would call into freed memory
}

TEST(Component, OwnerFreesWhatItOwns)
{
    auto* owner = new Watcher;
    auto* child = new Watcher(owner);
    Watcher observer;
    child->FreeNotification(&observer);
    EXPECT_EQ(owner->Components().size(), 1u);
    // Deletes the child too, so the test must not delete it again.
    delete owner;
    EXPECT_EQ(observer.removed.size(), 1u);
}

TEST(ProgressBar, PositionStaysWithinMinAndMax)
{
    TProgressBar bar;
    std::vector<int> positions;
    // Each setter call signals once with the clamped position: 250 becomes 200, -1 becomes 0, and
    // lowering the maximum to 100 pulls 150 down with it.
    QObject::connect(&bar, &TProgressBar::Changed, [&](int, int, int p) { positions.push_back(p); });
    bar.SetMax(200);
    bar.SetPosition(250);
    bar.SetPosition(-1);
    bar.SetPosition(150);
    bar.SetMax(100);
    EXPECT_EQ(positions, (std::vector<int>{0, 200, 0, 150, 100}));
}
