#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

// Names a parametrised case by what its PrintTo prints, with each character
// a test name cannot hold made "_": "lower case digits" gives
// "lower_case_digits", "320x240" stays. For INSTANTIATE_TEST_SUITE_P's last
// argument.
struct PrintedCaseName {
    template <class Param>
    std::string operator()(const ::testing::TestParamInfo<Param>& info) const
    {
        std::string name = ::testing::PrintToString(info.param);
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        }
        return name;
    }
};
