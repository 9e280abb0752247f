#include "web/runtime_environment.h"
#include "web/web_state.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

TEST(ConfigFile, WebAndVersionLinesWithTrimmedEnds)
{
    struct Case {
        const char* contents;
        const char* web;
        const char* version;
    };
    const Case cases[] = {
        {"web=https://zorv.test/ \r\nversion=1.2\n", "https://zorv.test", "1.2"},
        {" web=https://ignored\nversion=\n", "", ""},
        {"web=a\nweb=b//\nWEB=c\n", "b", ""},
        {"version=2.0 /\r\r\nother=1\n", "", "2.0"},
        {"", "", ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        webState.configWeb.clear();
        webState.configVersion.clear();
        writeWholeFile(dir.file("zorv.cfg"), c.contents);
        readConfigFile(dir.file("zorv.cfg").c_str());
        EXPECT_EQ(webState.configWeb, c.web) << c.contents;
        EXPECT_EQ(webState.configVersion, c.version) << c.contents;
    }
    webState.configWeb.clear();
    readConfigFile(dir.file("absent.cfg").c_str());
    EXPECT_EQ(webState.configWeb, "");
    webState.configVersion.clear();
}
