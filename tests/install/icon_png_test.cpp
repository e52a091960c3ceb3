// The desktop's icon is drawn from the same text as the compiled-in resource 1:
// its PNG holds the icon's pixels, transparent ones included.
#include "../support/temp_files.h"
#include "pm_resources.h"
#include "pm_win.h"
#include "pointer_images.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct PngPixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;   // 0xAARRGGBB as cairo keeps them, top row first
};

// Loads a PNG through cairo and appends its pixels to png row by row. Returns false and leaves png
// as it was when cairo reports an error or the format is neither RGB24 nor ARGB32.
bool ReadPng(const std::string &path, PngPixels *png)
{
    cairo_surface_t *surface = cairo_image_surface_create_from_png(path.c_str());
    // Cairo returns a surface object even when reading fails and keeps the error in its status, so
    // the surface is destroyed below on both paths.
    bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    // Cairo reads a PNG without an alpha channel as RGB24, whose top byte is unused.
    bool opaque = ok && cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    ok = ok && (opaque || cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32);
    if (ok) {
        png->width = cairo_image_surface_get_width(surface);
        png->height = cairo_image_surface_get_height(surface);
        const unsigned char *data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < png->height; ++y) {
            // The stride counts bytes and may exceed width * 4, so the row is located on the byte
            // pointer before the cast to 32-bit pixels.
            const auto *row = reinterpret_cast<const uint32_t *>(data + y * stride);
            for (int x = 0; x < png->width; ++x)
                png->pixels.push_back(opaque ? row[x] | 0xFF000000u : row[x]);
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

// The icon's pixels are opaque or fully transparent, so cairo's premultiplied
// form is the icon's own colour or 0.
uint32_t AsCairoKeepsIt(uint32_t argb) { return (argb >> 24) == 0 ? 0 : argb; }

void ExpectSamePixels(const IconImage &icon, const PngPixels &png)
{
    ASSERT_EQ(png.width, icon.width);
    ASSERT_EQ(png.height, icon.height);
    for (LONG y = 0; y < icon.height; ++y)
        for (LONG x = 0; x < icon.width; ++x) {
            size_t i = size_t(y * icon.width + x);
            ASSERT_EQ(png.pixels[i], AsCairoKeepsIt(icon.pixels[i])) << "at x=" << x << " y=" << y;
        }
}

TEST(IconPng, HoldsThePixelsOfTheCompiledInIcon)
{
    const char *text = PmFindResource(RT_POINTER, 1);
    ASSERT_NE(text, nullptr);
    IconImage icon;
    std::string error;
    ASSERT_TRUE(ParseIconText(text, &icon, &error)) << error;
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);

    PngPixels png;
    ASSERT_TRUE(ReadPng(PELMARK_ICON_PNG, &png));
    ExpectSamePixels(icon, png);
}

TEST(IconPng, KeepsTransparentPixelsTransparent)
{
    std::string textPath = pelmark_test::TempPath("transparent_icon.txt");
    std::string pngPath = pelmark_test::TempPath("transparent_icon.png");
    const char *text =
        "c 1 #FF0000\n"
        "c 2 #0000FF\n"
        "1..\n"
        ".2.\n";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the tool runs.
    std::ofstream(textPath) << text;
    // A PNG left by an earlier run would let ReadPng succeed on stale pixels.
    std::filesystem::remove(pngPath);

    std::string command = std::string("'") + PELMARK_ICON_TO_PNG + "' '" + textPath + "' '" + pngPath + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    IconImage icon;
    std::string error;
    ASSERT_TRUE(ParseIconText(text, &icon, &error)) << error;
    PngPixels png;
    ASSERT_TRUE(ReadPng(pngPath, &png));
    ExpectSamePixels(icon, png);
    // Index 1 is the first dot in the row "1..". ReadPng sets alpha to 0xFF for a PNG without an
    // alpha channel, so a zero here also shows that the file has one.
    EXPECT_EQ(png.pixels[1] >> 24, 0u);
}

TEST(IconPng, ToolFailsOnMalformedTextAndWritesNothing)
{
    std::string textPath = pelmark_test::TempPath("malformed_icon.txt");
    std::string pngPath = pelmark_test::TempPath("malformed_icon.png");
    // The two pixel rows are 2 and 1 characters long, so they do not form a rectangle.
    std::ofstream(textPath) << "c 1 #FF0000\n11\n1\n";
    // Removed first, so that the existence check below tells about this run alone.
    std::filesystem::remove(pngPath);

    std::string command = std::string("'") + PELMARK_ICON_TO_PNG + "' '" + textPath + "' '" + pngPath +
                          "' 2>/dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(pngPath));
}

}  // namespace
