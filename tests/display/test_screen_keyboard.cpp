// Tests of TARVELO's screen start and close and of the key reading with extended keys folded.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "fuzzy_engine.h"
#include "graphics.h"
#include "keyboard.h"
#include "memory_backend.h"
#include "screen.h"
#include "screen_check.h"

namespace
{

// Covers key reading, closing and opening the screen, and a start that fails. Key tests queue raw
// bytes or a close request in the memory backend, call GetKey and compare its single int result,
// often checking that nothing stays queued. The screen tests look at the backend's open state,
// pixels and viewport. The failed start has to run in a child process because InitController ends
// the program; the parent first obtains the library's own message for the same reason and compares
// the child's output with it.
struct KeyCase {
    const char *name;
    std::vector<int> bytes;
    int expected;
};

// An extended key is its scan code with bit 128 set: 72 gives 200, but 134 and 224 already have
// the bit and stay as they are, where adding 128 would give 262 and 352. Plain bytes pass
// unchanged, so a plain 200 cannot be told from cursor up.
const KeyCase kKeyCases[] = {
    {"cursor up with lead byte 0", {0, 72}, 200},
    {"cursor up with lead byte 224", {224, 72}, 200},
    {"cursor left with lead byte 0", {0, 75}, 203},
    {"cursor left with lead byte 224", {224, 75}, 203},
    {"cursor right with lead byte 0", {0, 77}, 205},
    {"cursor right with lead byte 224", {224, 77}, 205},
    {"cursor down with lead byte 0", {0, 80}, 208},
    {"cursor down with lead byte 224", {224, 80}, 208},
    {"F1 with lead byte 0", {0, 59}, 59 + 128},
    {"F1 with lead byte 224", {224, 59}, 59 + 128},
    {"F10 with lead byte 0", {0, 68}, 68 + 128},
    {"F12 with lead byte 224", {224, 134}, 134},
    {"Home with lead byte 0", {0, 71}, 71 + 128},
    {"End with lead byte 224", {224, 79}, 79 + 128},
    {"Delete with lead byte 224", {224, 83}, 83 + 128},
    {"scan code 0 after lead byte 0", {0, 0}, 128},
    {"scan code 224 after lead byte 224", {224, 224}, 224},
    {"plain Q", {'Q'}, 81},
    {"plain q", {'q'}, 113},
    {"plain digit", {'7'}, 55},
    {"plain control byte", {1}, 1},
    {"plain byte 200 is cursor up", {200}, kKeyUp},
    {"plain byte 203 is cursor left", {203}, kKeyLeft},
    {"plain byte 205 is cursor right", {205}, kKeyRight},
    {"plain byte 208 is cursor down", {208}, kKeyDown},
    {"plain byte 255", {255}, 255},
};

class KeyboardTest : public ScreenTest
{
};

TEST_F(KeyboardTest, ExtendedKeysFoldIntoScanCodePlus128AndPlainBytesStay)
{
    for (const KeyCase &key : kKeyCases) {
        SCOPED_TRACE(key.name);
        MemoryQueueKey(key.bytes);
        EXPECT_EQ(GetKey(), key.expected);
        // Fails if the byte after a lead byte was left in the queue.
        EXPECT_EQ(MemoryPendingKeys(), 0);
    }
}

TEST_F(KeyboardTest, EachCallConsumesExactlyOneKey)
{
    // All keys are queued before the first read, so taking one byte too many or too few shifts
    // every later result. The pair 0, 'Q' must give 209 and not the plain Q, 81.
    const KeyCase sequence[] = {
        {"cursor up", {0, 72}, 200},
        {"a", {'a'}, 97},
        {"F1", {224, 59}, 187},
        {"cursor down", {224, 80}, 208},
        {"plain 0 lead then Q", {0, 'Q'}, 81 + 128},
        {"q", {'q'}, 113},
    };
    for (const KeyCase &key : sequence)
        MemoryQueueKey(key.bytes);
    for (const KeyCase &key : sequence) {
        SCOPED_TRACE(key.name);
        EXPECT_EQ(GetKey(), key.expected);
    }
    EXPECT_EQ(MemoryPendingKeys(), 0);
}

TEST_F(KeyboardTest, CloseRequestBecomesWindowClosed)
{
    MemoryQueueCloseRequest();
    MemoryQueueKey({'q'});
    EXPECT_EQ(GetKey(), kKeyCloseRequested);
    EXPECT_EQ(GetKey(), 'q');
}

TEST_F(KeyboardTest, CloseRequestAfterLeadByteBecomesWindowClosed)
{
    // The lead byte has no second byte, so the request arrives while GetKey is waiting for the
    // scan code and must come back as itself, not folded.
    MemoryQueueKey({224});
    MemoryQueueCloseRequest();
    EXPECT_EQ(GetKey(), kKeyCloseRequested);
}

TEST_F(KeyboardTest, CloseGraphicsClearsTheScreenAndClosesIt)
{
    setfillstyle(kSolidFill, 9);
    bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    // Set after the fill, which has to cover the whole screen. If closing cleared only the current
    // viewport, index 9 would remain outside 100..200.
    setviewport(100, 100, 200, 200, 1);
    ASSERT_TRUE(MemoryBackendIsOpen());
    CloseGraphics();
    EXPECT_TRUE(SameScreen(MemoryScreenSnapshot(), Screen(kScreenWidth * kScreenHeight, 0)));
    EXPECT_FALSE(MemoryBackendIsOpen());
}

TEST_F(KeyboardTest, InitGraphicsOpensADefaultScreen)
{
    // The fixture has already opened a screen; without closing it the open state below would prove
    // nothing about InitGraphics.
    closegraph();
    InitGraphics();
    EXPECT_TRUE(MemoryBackendIsOpen());
    ViewportSettings viewport;
    getviewsettings(&viewport);
    EXPECT_EQ(viewport.left, 0);
    EXPECT_EQ(viewport.top, 0);
    EXPECT_EQ(viewport.right, kScreenWidth - 1);
    EXPECT_EQ(viewport.bottom, kScreenHeight - 1);
    EXPECT_NE(viewport.clip, 0);
    EXPECT_EQ(getcolor(), 15);
}

// Run in the child at exit: says on standard error whether anything reached the screen,
// after whatever standard output held.
void ReportDrawingAtExit()
{
    // Exit handlers run before the C library's last flush, so without this a buffered error
    // message would come out after the "drawn" line and the expected order would break.
    std::fflush(stdout);
    Screen screen = MemoryScreenSnapshot();
    bool blank = screen == Screen(screen.size(), 0);
    std::fprintf(stderr, "drawn: %s\n",
                 blank && MemoryPresentCount() == 0 ? "nothing" : "something");
}

// The library's message for a start that fails for the given reason.
std::string FailedStartMessage(const char *reason)
{
    MemoryFailNextOpen(reason);
    int driver = VGA, mode = VGAHI;
    initgraph(&driver, &mode, "");
    int code = graphresult();
    EXPECT_NE(code, kGraphicsOk);
    return grapherrormsg(code);
}

// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(StartUpDeathTest, FailedStartPrintsTheMessageOnStandardOutputAndExitsWithStatus1)
{
    OpenBlankScreen();
    closegraph();
    const char *reason = "no display in this test";
    std::string expected = "TARVELO graphics system error: " + FailedStartMessage(reason) + "\n";
    ASSERT_NE(expected.find(reason), std::string::npos);
    MemoryResetBackend();
    // A forked child inherits unflushed output and would write it into the text compared below.
    std::fflush(stdout);
    // Only standard error is matched, so the child sends standard output there too. The exit
    // handler is registered before InitController, which should not return; if it does, status 9
    // tells that apart from the expected 1.
    EXPECT_EXIT(
        {
            MemoryFailNextOpen(reason);
            std::atexit(ReportDrawingAtExit);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            InitController();
            std::exit(9);
        },
        testing::ExitedWithCode(1), testing::Eq(expected + "drawn: nothing\n"));
    MemoryResetBackend();
}

} // namespace
