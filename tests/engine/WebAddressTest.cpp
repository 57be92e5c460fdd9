#include "engine/net/WebAddress.h"

#include "engine/core/AsciiText.h"

#include <gtest/gtest.h>

using eng::WebScheme;

TEST(WebAddressTest, TakesHttpAddressesWithAHostAndNothingElse) {
    struct Case {
        const char* url;
        bool web, https;
    } cases[] = {
        {"https://example.com", true, true},
        {"HTTPS://Example.COM/a?b#c", true, true},
        {"http://127.0.0.1:8484/player/", true, false},
        {"http://[::1]:8484", true, false},
        {"https://[::1]", true, true},
        {"https://example.com:", false, false},
        {"https://example.com:80x", false, false},
        {"https://user@example.com", false, false},
        {"http://:8484", false, false},
        {"http://[]:8484", false, false},
        {"http://[::1", false, false},
        {"http:///path", false, false},
        {"https://", false, false},
        {"https:example.com", false, false},
        {"ftp://example.com", false, false},
        {"https://exa mple.com", false, false},
        {"https://ex\xc3\xa4mple.com", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(eng::IsWebAddress(c.url), c.web);
        EXPECT_EQ(eng::IsWebAddress(c.url, WebScheme::HttpsOnly), c.https);
    }
}

TEST(WebAddressTest, CaseIsIgnoredForAsciiLettersOnly) {
    EXPECT_TRUE(eng::EqualsNoCase("FN_RunApp", "fn_runapp"));
    EXPECT_FALSE(eng::EqualsNoCase("fn_runapp", "fn_runap"));
    EXPECT_TRUE(eng::StartsWithNoCase("Reach_12", "reach_"));
    EXPECT_FALSE(eng::StartsWithNoCase("re", "reach_"));
}
