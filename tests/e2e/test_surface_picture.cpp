// Tests of surface_render: the band colour of every cell agrees with the engine's fan speed at
// that point, the 750 rpm contour lies between speeds below and from 750, and the picture in
// docs/ is the one the program draws today.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include "float_compare.h"
#include "fuzzy_engine.h"
#include "palette.h"
#include "surface_picture.h"

// The engine's inputs and output, driven here through the contract.
static float g_temperature, g_humidity, g_fan_speed;
void InitController(void) {}
void GetInputs(float *Uo, float *Vo)
{
    *Uo = g_temperature;
    *Vo = g_humidity;
}
void SetOutput(float Yo)
{
    g_fan_speed = Yo;
}

namespace
{

float EngineFanSpeed(int temperature, int humidity)
{
    g_temperature = float(temperature);
    g_humidity = float(humidity);
    RunControlCycle();
    return g_fan_speed;
}

// The picture's legend: 400..499 rpm blue, 500..599 light blue, 600..699 cyan, 700..799
// light green, 800..899 yellow, 900..999 light red, 1000..1099 red (VGA palette indices).
int ExpectedBandColour(float rpm)
{
    const int colours[] = {1, 9, 3, 10, 14, 12, 4};
    int band = int(std::floor(double(rpm) / 100.0)) - 4;
    EXPECT_GE(band, 0) << rpm;
    EXPECT_LT(band, 7) << rpm;
    return colours[band < 0 ? 0 : band > 6 ? 6 : band];
}

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t At(int x, int y) const
    {
        const std::uint8_t *p = &rgb[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3];
        return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
    }
};

bool ReadPng(const std::string &path, Picture *picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    picture->width = int(image.width);
    picture->height = int(image.height);
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
}

// Rendered into a file of this process's own, since CTest runs each test in a process of its own.
std::string RenderSurface(void)
{
    std::string path =
        testing::TempDir() + "surface_picture_test_" + std::to_string(getpid()) + ".png";
    std::string command = std::string(SURFACE_RENDER_PATH) + " '" + path + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

class SurfacePicture : public testing::Test
{
  protected:
    // Drawn once per process; a failure here fails the test rather than skipping it.
    void SetUp() override
    {
        if (picture_.width != 0)
            return;
        std::string path = RenderSurface();
        ASSERT_TRUE(ReadPng(path, &picture_)) << path;
        std::remove(path.c_str());
        ASSERT_EQ(picture_.width, 640);
        ASSERT_EQ(picture_.height, 480);
    }

    // Colour at the pixel (dx, dy) of the cell of (temperature, humidity).
    static std::uint32_t CellPixel(int temperature, int humidity, int dx, int dy)
    {
        return picture_.At(SurfaceCellLeft(temperature - 40) + dx,
                           SurfaceCellTop(humidity - 20) + dy);
    }

    static Picture picture_;
};

Picture SurfacePicture::picture_;

struct SurfacePoint {
    int temperature, humidity;
    float fan_speed; // the controller's documented output there, to a few units in the last place
};

// Points with known speeds, among them both sides of band edges: 76 F, 20 % gives 499.99997,
// in the 400 band, where float-only arithmetic would give 500.
const SurfacePoint kKnownPoints[] = {
    {72, 45, 613.888916f},  {80, 20, 458.333344f}, {80, 60, 750.0f},      {40, 20, 750.0f},
    {70, 70, 968.75f},      {70, 75, 1012.5f},     {76, 20, 499.999969f}, {120, 100, 1041.66675f},
    {40, 100, 1041.66675f}, {120, 20, 750.0f},
};

TEST_F(SurfacePicture, KnownPointsShowTheBandOfTheEnginesSpeed)
{
    for (const SurfacePoint &point : kKnownPoints) {
        float rpm = EngineFanSpeed(point.temperature, point.humidity);
        EXPECT_TRUE(FloatWithinUlps(rpm, point.fan_speed, 4))
            << point.temperature << " F, " << point.humidity << " %";
        EXPECT_EQ(CellPixel(point.temperature, point.humidity, 2, 2),
                  kVgaPalette[ExpectedBandColour(rpm)])
            << point.temperature << " F, " << point.humidity << " %: " << rpm << " rpm";
    }
}

TEST_F(SurfacePicture, EveryCellCentreShowsTheBandOfTheEnginesSpeed)
{
    for (int t = 40; t <= 120; t++) {
        for (int h = 20; h <= 100; h++) {
            float rpm = EngineFanSpeed(t, h);
            ASSERT_EQ(CellPixel(t, h, 2, 2), kVgaPalette[ExpectedBandColour(rpm)])
                << t << " F, " << h << " %: " << rpm << " rpm";
        }
    }
}

// Between two neighbouring points, the edge of the one at or above 750 rpm is the contour
// exactly when the other is below 750.
TEST_F(SurfacePicture, ContourRunsBetweenSpeedsBelowAndFrom750)
{
    const std::uint32_t contour = kVgaPalette[kSurfaceContourColour];
    int crossings = 0;
    for (int t = 40; t <= 120; t++) {
        for (int h = 20; h <= 100; h++) {
            bool here_below = EngineFanSpeed(t, h) < 750.0f;
            if (t < 120) {
                bool right_below = EngineFanSpeed(t + 1, h) < 750.0f;
                bool crossing = here_below != right_below;
                crossings += crossing;
                std::uint32_t edge = here_below ? CellPixel(t + 1, h, 0, 2) : CellPixel(t, h, 4, 2);
                EXPECT_EQ(edge == contour, crossing) << t << ".." << t + 1 << " F, " << h << " %";
            }
            if (h < 100) {
                bool above_below = EngineFanSpeed(t, h + 1) < 750.0f;
                bool crossing = here_below != above_below;
                crossings += crossing;
                std::uint32_t edge = here_below ? CellPixel(t, h + 1, 2, 4) : CellPixel(t, h, 2, 0);
                EXPECT_EQ(edge == contour, crossing) << t << " F, " << h << ".." << h + 1 << " %";
            }
        }
    }
    EXPECT_GT(crossings, 0);
}

TEST_F(SurfacePicture, CommittedPictureIsTheOneDrawnToday)
{
    Picture committed;
    ASSERT_TRUE(ReadPng(DOCS_SURFACE_PATH, &committed)) << DOCS_SURFACE_PATH;
    ASSERT_EQ(committed.width, picture_.width);
    ASSERT_EQ(committed.height, picture_.height);
    EXPECT_TRUE(committed.rgb == picture_.rgb)
        << "regenerate it with: surface_render " << DOCS_SURFACE_PATH;
}

TEST(SurfaceRender, UnwritableFileEndsWithStatusOne)
{
    std::string command = std::string(SURFACE_RENDER_PATH) + " " + testing::TempDir() +
                          "no/such/dir/x.png 2>/dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
