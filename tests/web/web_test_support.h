#pragma once

#include "test_website.h"

#include <gtest/gtest.h>

// A running test website for one test; requests to it never pass a proxy.
class WebsiteTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override { website.stop(); }

    void answer(const std::string& method, const std::string& path, const std::string& body, int status = 200);

    TestWebsite website;
};
