#include <gtest/gtest.h>

#include <QTimer>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/Application.h"
#include "engine/Exceptions.h"

// The work can only finish once a message of the window has been handled
// meanwhile: a timer posted before it started.
TEST(ProcessMessagesWhile, HandlesPendingMessagesUntilTheWorkIsDone)
{
    std::atomic<bool> timerRan{false};
    QTimer::singleShot(0, [&] { timerRan = true; });
    bool workSawTimer = false;
    Application().ProcessMessagesWhile([&] {
        const auto giveUp =
            std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a failure's bound only
        while (!timerRan && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        workSawTimer = timerRan;
    });
    EXPECT_TRUE(workSawTimer);
}

TEST(ProcessMessagesWhile, RaisesTheWorksErrorHere)
{
    EXPECT_THROW(Application().ProcessMessagesWhile([] { throw EOutOfMemory(); }), EOutOfMemory);
    EXPECT_THROW(Application().ProcessMessagesWhile([] { throw std::runtime_error("x"); }),
                 std::runtime_error);
    // Work without an error just returns.
    int ran = 0;
    Application().ProcessMessagesWhile([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}
