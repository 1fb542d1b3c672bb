// The sector codec's tests run twice: on the processor's own instructions where it has them,
// and on the portable code, forced, so that both are held to the same definitions.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "disc/codec_path.h"

namespace talv {

// A suite whose tests take the portable code when GetParam() is true.
class CodecPathTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { force_portable_codec(GetParam()); }
    void TearDown() override { force_portable_codec(false); }
};

inline std::string codec_path_name(const testing::TestParamInfo<bool>& info) {
    return info.param ? "Portable" : "Fast";
}

}  // namespace talv

// Runs SUITE's TEST_P tests on both paths; SUITE derives from CodecPathTest.
#define TALV_ON_EACH_CODEC_PATH(SUITE) \
    INSTANTIATE_TEST_SUITE_P(Paths, SUITE, testing::Values(false, true), talv::codec_path_name)
