// The cairo context the control composes its frame through: it draws on the
// bitmap's own pixels, paints another bitmap over them, and is refused where
// cairo cannot hold the bitmap (cairo then hands back a context in an error
// state, which a null check lets through).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/image.h>

#include "tvk/app/ui/toolkit.h"
#include "wx_test_support.h"

namespace {

wxBitmap Filled(int width, int height, const wxColour& colour)
{
    wxBitmap bitmap(width, height, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

bool AllOf(const wxImage& image, const wxColour& colour)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) != colour.Red() || image.GetGreen(x, y) != colour.Green() ||
                image.GetBlue(x, y) != colour.Blue())
                return false;
    return true;
}

TEST(BitmapCairo, DrawsOnTheBitmapsOwnPixelsAndPaintsAnotherOverThem)
{
    wxBitmap frame = Filled(40, 30, *wxBLUE);
    const wxBitmap back = Filled(40, 30, wxColour(10, 200, 30));
    {
        BitmapCairo cairo(frame);
        ASSERT_NE(cairo.Context(), nullptr);
        cairo_surface_t* target = cairo_get_target(cairo.Context());
        ASSERT_EQ(cairo_surface_get_type(target), CAIRO_SURFACE_TYPE_IMAGE);
        EXPECT_EQ(cairo_image_surface_get_width(target), 40);
        EXPECT_EQ(cairo_image_surface_get_height(target), 30);
        ASSERT_TRUE(cairo.Paint(back));
    }
    EXPECT_TRUE(AllOf(frame.ConvertToImage(), wxColour(10, 200, 30)));
    {
        BitmapCairo cairo(frame);
        cairo_set_source_rgb(cairo.Context(), 1, 0, 0);
        cairo_paint(cairo.Context());
    }
    EXPECT_TRUE(AllOf(frame.ConvertToImage(), *wxRED));
}

TEST(BitmapCairo, NoContextWhereCairoCannotHoldTheBitmap)
{
    // Cairo's image surfaces end at 32767 pixels a side. wx hands back the
    // context in its error state, and says so through its assertion, which
    // is expected here.
    wxBitmap tall(1, 40000, 24);
    ASSERT_TRUE(tall.IsOk());
    static std::vector<std::string> failed;
    failed.clear();
    const wxAssertHandler_t before = wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString& cond, const wxString&) {
            failed.push_back(cond.utf8_string());
        });
    {
        BitmapCairo cairo(tall);
        EXPECT_EQ(cairo.Context(), nullptr);
        EXPECT_FALSE(cairo.Paint(Filled(1, 1, *wxRED)));
    }
    wxSetAssertHandler(before);
    for (const std::string& cond : failed)
        EXPECT_NE(cond.find("cairo_status"), std::string::npos) << cond;
    wxBitmap none;
    EXPECT_EQ(BitmapCairo(none).Context(), nullptr);
}

}  // namespace
