// The keyboard of the screen: bytes in order, presenting only before an idle wait,
// close requests, and the end of the key script.
#include "screen_check.h"

#include <cstdio>
#include <string>
#include <vector>

#include "key_table.h"

namespace
{

class Readkey : public ScreenTest
{
  protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Show the cleared screen of initgraph, so each test starts with nothing to present.
        MemoryQueueKey({'s'});
        ASSERT_EQ(readkey(), 's');
        presents_ = MemoryPresentCount();
    }
    int NewPresents() const
    {
        return MemoryPresentCount() - presents_;
    }
    int presents_ = 0;
};

TEST_F(Readkey, BytesComeOneAtATimeInScriptOrder)
{
    MemoryQueueKey({0, 72});
    MemoryQueueKey({'q'});
    MemoryQueueKey({224, 80});
    MemoryQueueKey({255});
    const int expected[] = {0, 72, 'q', 224, 80, 255};
    for (int byte : expected)
        EXPECT_EQ(readkey(), byte);
    EXPECT_EQ(MemoryPendingKeys(), 0);
}

TEST_F(Readkey, FirstWaitShowsTheWholeClearedScreen)
{
    closegraph();
    MemoryResetBackend();
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    MemoryQueueKey({'a'});
    EXPECT_EQ(readkey(), 'a');
    EXPECT_EQ(MemoryPresentCount(), 1);
    EXPECT_TRUE(SameRect(MemoryLastPresentRect(), kWholeScreen)) << MemoryLastPresentRect();
}

TEST_F(Readkey, WaitPresentsTheChangedRectangleOnceBeforeBlocking)
{
    static int presents_at_wait;
    presents_at_wait = -1;
    MemorySetWaitHook([](void *) { presents_at_wait = MemoryPresentCount(); }, nullptr);

    putpixel(5, 6, 1);
    setviewport(100, 200, 300, 400, 1);
    setfillstyle(kSolidFill, 2);
    bar(0, 0, 10, 10);
    MemoryQueueKey({'a'});
    EXPECT_EQ(readkey(), 'a');

    EXPECT_EQ(NewPresents(), 1);
    EXPECT_EQ(presents_at_wait, MemoryPresentCount()) << "presented only after the wait";
    EXPECT_TRUE(SameRect(MemoryLastPresentRect(), {5, 6, 110, 210})) << MemoryLastPresentRect();
}

TEST_F(Readkey, PendingBytesAreReadWithoutPresenting)
{
    MemoryQueueKey({0, 77});
    EXPECT_EQ(readkey(), 0);
    int after_wait = MemoryPresentCount();
    putpixel(1, 1, 3);
    EXPECT_EQ(readkey(), 77);
    EXPECT_EQ(MemoryPresentCount(), after_wait);

    PushText("xy");
    putpixel(2, 2, 3);
    EXPECT_EQ(readkey(), 'x');
    EXPECT_EQ(readkey(), 'y');
    EXPECT_EQ(MemoryPresentCount(), after_wait);
}

TEST_F(Readkey, WaitWithNothingChangedDoesNotPresent)
{
    MemoryQueueKey({'a'});
    MemoryQueueKey({'b'});
    EXPECT_EQ(readkey(), 'a');
    EXPECT_EQ(readkey(), 'b');
    EXPECT_EQ(NewPresents(), 0);
}

TEST_F(Readkey, EachIdleWaitAfterDrawingPresentsOnce)
{
    for (int i = 0; i < 3; i++) {
        putpixel(i, 0, 4);
        MemoryQueueKey({'a' + i});
        EXPECT_EQ(readkey(), 'a' + i);
        EXPECT_EQ(NewPresents(), i + 1);
        EXPECT_TRUE(SameRect(MemoryLastPresentRect(), {i, 0, i, 0})) << MemoryLastPresentRect();
    }
}

TEST_F(Readkey, CloseRequestIsReturnedAfterTheKeysBeforeIt)
{
    MemoryQueueKey({'a'});
    MemoryQueueCloseRequest();
    EXPECT_EQ(readkey(), 'a');
    EXPECT_EQ(readkey(), kKeyCloseRequested);

    PushText("b");
    PushCloseRequest();
    EXPECT_EQ(readkey(), 'b');
    EXPECT_EQ(readkey(), kKeyCloseRequested);
}

TEST_F(Readkey, HookRunsBeforeTheNextScriptedKeyIsTaken)
{
    MemorySetWaitHook([](void *) { MemoryQueueKey({'h'}); }, nullptr);
    EXPECT_EQ(readkey(), 'h');
}

TEST_F(Readkey, EmptyScriptEndsTheProcessWithStatus3AfterTheHook)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MemorySetWaitHook([](void *) { std::fprintf(stderr, "hook ran\n"); }, nullptr);
    EXPECT_EXIT(readkey(), testing::ExitedWithCode(3), "hook ran");
}

TEST_F(Readkey, PointerEventsComeInOrderWithTheKeys)
{
    MemoryQueueKey({'a'});
    MemoryQueuePointer({kPointerPress, 100, 50, kPointerLeft, 0});
    MemoryQueueKey({'b'});
    MemoryQueuePointer({kPointerWheel, -3, 700, 0, -2});
    EXPECT_EQ(readkey(), 'a');
    EXPECT_EQ(readkey(), kKeyPointerEvent);
    PointerEvent event;
    getpointerevent(&event);
    EXPECT_EQ(event.action, kPointerPress);
    EXPECT_EQ(event.x, 100);
    EXPECT_EQ(event.y, 50);
    EXPECT_EQ(event.buttons, kPointerLeft);
    EXPECT_EQ(readkey(), 'b');
    EXPECT_EQ(readkey(), kKeyPointerEvent);
    getpointerevent(&event);
    EXPECT_EQ(event.action, kPointerWheel);
    EXPECT_EQ(event.x, -3);
    EXPECT_EQ(event.y, 700);
    EXPECT_EQ(event.wheel, -2);
}

TEST_F(Readkey, MotionWithTheSameButtonsReplacesTheMotionBeforeIt)
{
    PushPointerEvent({kPointerMotion, 1, 1, 1, 0});
    PushPointerEvent({kPointerMotion, 2, 2, 1, 0});
    PushPointerEvent({kPointerMotion, 3, 3, 3, 0}); // other buttons held: kept apart
    PushText("k");
    PushPointerEvent({kPointerMotion, 4, 4, 3, 0}); // after a key: kept apart
    const int expected_x[] = {2, 3, -1, 4};
    for (int x : expected_x) {
        if (x < 0) {
            EXPECT_EQ(readkey(), 'k');
            continue;
        }
        EXPECT_EQ(readkey(), kKeyPointerEvent);
        PointerEvent event;
        getpointerevent(&event);
        EXPECT_EQ(event.x, x);
    }
}

// Keys typed while the program was stopped arrive at once: the 300 bytes of 50 cursor right,
// 200 x and 30 cursor up do not fit the queue's 256, and none of them may be lost.
TEST_F(Readkey, BurstLongerThanTheQueueArrivesWholeAndInOrder)
{
    std::vector<int> expected;
    MemoryStartBurst();
    for (int i = 0; i < 50; i++) {
        MemoryQueueKey({224, 77});
        expected.insert(expected.end(), {224, 77});
    }
    for (int i = 0; i < 200; i++) {
        MemoryQueueKey({'x'});
        expected.push_back('x');
    }
    for (int i = 0; i < 30; i++) {
        MemoryQueueKey({224, 72});
        expected.insert(expected.end(), {224, 72});
    }
    MemoryEndBurst();
    static int waits;
    waits = 0;
    MemorySetWaitHook([](void *) { waits++; }, nullptr);
    for (std::size_t i = 0; i < expected.size(); i++)
        ASSERT_EQ(readkey(), expected[i]) << "byte " << i;
    EXPECT_EQ(waits, 1) << "the burst came at one wait";
    EXPECT_EQ(MemoryPendingKeys(), 0);
}

// A two-byte key whose lead byte would be the queue's last entry waits whole for room, so the
// scan code stays with its lead byte and the next key is not read as one.
TEST_F(Readkey, TwoByteKeyThatDoesNotFitWaitsWhole)
{
    MemoryStartBurst();
    for (int i = 0; i < 255; i++)
        MemoryQueueKey({'x'});
    MemoryQueueKey({224, 72});
    MemoryEndBurst();
    MemoryQueueKey({'H'});
    for (int i = 0; i < 255; i++)
        ASSERT_EQ(readkey(), 'x') << "byte " << i;
    EXPECT_EQ(readkey(), 224);
    EXPECT_EQ(readkey(), 72);
    EXPECT_EQ(readkey(), 'H');
}

// What a backend pushes: whole or refused, with the refused input left to it.
TEST_F(Readkey, FullQueueRefusesWholeInputsAndTakesThemOnceThereIsRoom)
{
    const ConsoleKey *up = FindConsoleKeyByName("up");
    ASSERT_NE(up, nullptr);
    std::string text(255, 'a');
    EXPECT_EQ(PushText(text.c_str()), kPushed);
    EXPECT_EQ(PushConsoleKey(*up, false), kQueueFull);
    EXPECT_EQ(PushText("bc"), kQueueFull);
    EXPECT_EQ(PushText("b"), kPushed);
    EXPECT_EQ(PushText("c"), kQueueFull);
    EXPECT_EQ(PushPointerEvent({kPointerPress, 1, 2, kPointerLeft, 0}), kQueueFull);
    EXPECT_EQ(PushCloseRequest(), kQueueFull);
    EXPECT_EQ(readkey(), 'a');
    EXPECT_EQ(PushConsoleKey(*up, false), kQueueFull);
    EXPECT_EQ(readkey(), 'a');
    EXPECT_EQ(PushConsoleKey(*up, false), kPushed);
    for (int i = 2; i < 255; i++)
        ASSERT_EQ(readkey(), 'a');
    EXPECT_EQ(readkey(), 'b');
    EXPECT_EQ(readkey(), 224);
    EXPECT_EQ(readkey(), 72);
}

// Text keeps printable ASCII, space and tilde included; the rest of a text is dropped, and a
// text with nothing printable, motion with no button held and a keypad key with Num Lock on
// push nothing.
TEST_F(Readkey, CoreRulesOfTextMotionAndKeypadKeys)
{
    EXPECT_EQ(PushText(" ~\x1f\x7f\xc3\xa9!"), kPushed);
    for (int byte : {' ', '~', '!'})
        EXPECT_EQ(readkey(), byte);
    EXPECT_EQ(PushText("\t\xc3\xa9"), kNothingToPush);
    EXPECT_EQ(PushText(""), kNothingToPush);
    EXPECT_EQ(PushPointerEvent({kPointerMotion, 5, 5, 0, 0}), kNothingToPush);
    const ConsoleKey *kp8 = FindConsoleKeyByName("kp8");
    ASSERT_NE(kp8, nullptr);
    EXPECT_EQ(PushConsoleKey(*kp8, true), kNothingToPush);
    EXPECT_EQ(PushConsoleKey(*kp8, false), kPushed);
    const ConsoleKey *enter = FindConsoleKeyByName("enter");
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(PushConsoleKey(*enter, true), kPushed);
    for (int byte : {0, 72, 13})
        EXPECT_EQ(readkey(), byte);
}

// Closing the last window gives both a window close and a quit event: one request.
TEST_F(Readkey, CloseRequestsInARowAreOne)
{
    EXPECT_EQ(PushCloseRequest(), kPushed);
    EXPECT_EQ(PushCloseRequest(), kPushed);
    PushText("a");
    EXPECT_EQ(readkey(), kKeyCloseRequested);
    EXPECT_EQ(readkey(), 'a');
    EXPECT_EQ(MemoryPendingKeys(), 0);
}

} // namespace
