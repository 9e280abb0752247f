#pragma once

#include "web_test_support.h"

// The website's session values and the application's beside them (the
// session state and the language), in English.
void resetClientValues();

// The web tests' sandboxed session, with the application's values reset
// around each test too.
class ClientSessionTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        resetSession();
    }
    void TearDown() override
    {
        resetSession();
        SessionTest::TearDown();
    }

    static void resetSession() { resetClientValues(); }
};
