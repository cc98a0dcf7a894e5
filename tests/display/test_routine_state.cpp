// Tests that every chart and gauge routine leaves the caller's viewport and write mode as
// they were, and draws at its screen position whatever viewport the caller had.
#include <gtest/gtest.h>

#include "charts.h"
#include "fuzzy_engine.h"
#include "gauges.h"
#include "graphics.h"
#include "memory_backend.h"
#include "screen_check.h"

namespace
{

// Runs the chart and gauge routines under several caller viewports and checks what they leave
// behind. A table pairs each routine with fixed arguments, so the same loops cover them all for
// the viewport and the write mode. The write mode is not read back but deduced from a pixel drawn
// twice. The last test takes the value cursor alone and checks its screen column under each
// viewport.
class RoutineStateTest : public ScreenTest
{
};

struct RoutineCase {
    const char *name;
    void (*draw)(void);
};

const RoutineCase kRoutines[] = {
    {"DrawSetPanel", [] { DrawSetPanel(319, 0, "Temperature (F)", "COOL", "WARM", "HOT"); }},
    {"PlotFuzzySet", [] { PlotFuzzySet(319, 0, T, WARM, 11); }},
    {"DrawValueCursor", [] { DrawValueCursor(319, 0, 72, T); }},
    {"DrawGaugeFrame", [] { DrawGaugeFrame(10, 170, "T"); }},
    {"DrawGaugeValue", [] { DrawGaugeValue(10, 170, 72, T, 10); }},
};

const ViewportSettings kCallerViewports[] = {
    {0, 0, kScreenWidth - 1, kScreenHeight - 1, 1},
    {100, 120, 300, 400, 1},
    {5, 7, 600, 470, 0},
    {450, 20, 460, 30, 1},
};

TEST_F(RoutineStateTest, CallersViewportIsRestored)
{
    for (const RoutineCase &routine : kRoutines) {
        for (const ViewportSettings &caller : kCallerViewports) {
            SCOPED_TRACE(routine.name);
            setviewport(caller.left, caller.top, caller.right, caller.bottom, caller.clip);
            routine.draw();
            ViewportSettings after;
            getviewsettings(&after);
            EXPECT_EQ(after.left, caller.left);
            EXPECT_EQ(after.top, caller.top);
            EXPECT_EQ(after.right, caller.right);
            EXPECT_EQ(after.bottom, caller.bottom);
            EXPECT_EQ(after.clip, caller.clip);
        }
    }
}

TEST_F(RoutineStateTest, WriteModeIsCopyAfterwards)
{
    for (const RoutineCase &routine : kRoutines) {
        SCOPED_TRACE(routine.name);
        // The probe pixel must start at 0. In exclusive-or mode two draws of 5 then give 0 ^ 5 ^ 5
        // = 0 and the check fails, while a 5 left by the previous routine would give 5 ^ 5 ^ 5 = 5
        // and hide the fault.
        OpenBlankScreen();
        routine.draw();
        // Makes (600, 470) a screen position, with no offset or clipping from a viewport.
        setviewport(0, 0, kScreenWidth - 1, kScreenHeight - 1, 1);
        setcolor(5);
        line(600, 470, 600, 470);
        line(600, 470, 600, 470);
        EXPECT_EQ(MemoryScreenPixel(600, 470), 5);
    }
}

TEST_F(RoutineStateTest, DrawingLandsAtTheScreenPositionWhateverTheCallersViewport)
{
    for (const ViewportSettings &caller : kCallerViewports) {
        OpenBlankScreen();
        setviewport(caller.left, caller.top, caller.right, caller.bottom, caller.clip);
        DrawValueCursor(319, 0, 72, T);
        // The cursor for 72 stands in column 319 + 134 = 453. The smallest viewport, 450..460 by
        // 20..30, holds only row 30 of it, so clipping to the caller's viewport would lose rows 31
        // to 130.
        for (int y = 30; y <= 130; y++)
            EXPECT_EQ(MemoryScreenPixel(319 + 134, y), 15) << "row " << y;
    }
}

} // namespace
