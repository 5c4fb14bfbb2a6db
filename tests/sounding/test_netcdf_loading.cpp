// The netCDF layer before and after the library is loaded (at the first
// file opened or made): calls on an id no file gave refuse with the
// missing values instead of calling into a library that is not there, and
// the error mode asked for before loading is the library's once loaded
// (its own default prints and ends the process at the first error).
#include <gtest/gtest.h>

#include <string>

#include "testutil.h"
#include "zemcdf.h"

namespace {

TEST(NetcdfLoading, CallsBeforeAnyFileRefuseWithMissingValues)
{
    CDF_set_fd(3);
    EXPECT_EQ(CDF_get_var("t"), -1);
    EXPECT_EQ(CDF_get_dim("level"), -1);
    EXPECT_EQ(CDF_get_dim_size(-1), 0);
    EXPECT_EQ(CDF_def_dim("level", 3), -1);
    EXPECT_EQ(CDF_def_float_var("t"), -1);
    EXPECT_EQ(CDF_put_glob_att("title", "x"), -1);
    EXPECT_EQ(CDF_get_float(0), static_cast<float>(MISSING));
    EXPECT_EQ(CDF_get_long(0), MISSING);
    char text[8] = "kept";
    EXPECT_EQ(CDF_get_str(0, 4, text), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(CDF_put_float(0, 1.0f), -1);
    EXPECT_EQ(CDF_end_def(), -1);
    EXPECT_EQ(CDF_close(), -1);
}

TEST(NetcdfLoading, ErrorModeSetBeforeLoadingHolds)
{
    const std::string dir = zemtest::enter_scratch_dir();
    CDF_print_errors(0);
    ASSERT_GE(CDF_open((dir + "/made.nc").c_str(), 1), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CDF_get_var("none"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    CDF_print_errors(1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(CDF_get_var("none"), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CDF_close(), 0);
}

} // namespace
