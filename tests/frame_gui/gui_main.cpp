// Starts wx once for every window test.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {

// Brings wx up before the first test and takes it down after the last: the namespace-scope
// registration hands the environment to GoogleTest, which owns it.
class WxEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        int argc = 1;
        static char name[] = "test_frame_gui";
        char* argv[] = {name, nullptr};
        // Must come before wxEntryStart, which falls back to a console application when no
        // instance is set.
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no X display";
        wxInitAllImageHandlers();
    }
    void TearDown() override { wxEntryCleanup(); }
};

const testing::Environment* const kWx = testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace
