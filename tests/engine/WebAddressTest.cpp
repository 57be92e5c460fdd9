#include "engine/net/WebAddress.h"

#include "engine/core/AsciiText.h"

#include <gtest/gtest.h>

using eng::WebScheme;

TEST(WebAddressTest, TakesHttpAddressesWithAHostAndAPortAndNothingElse) {
    struct Case {
        const char* url;
        bool web, https;
    } cases[] = {
        {"https://example.com", true, true},
        {"HTTPS://Example.COM/a?b#c", true, true},
        {"http://127.0.0.1:8484/player/", true, false},
        {"http://[::1]:8484", true, false},
        {"https://[::1]", true, true},
        // An empty port is no port, as curl, which carries the requests, reads it.
        {"https://example.com:", true, true},
        {"https://example.com:443", true, true},
        {"http://127.0.0.1:65535", true, false},
        {"http://127.0.0.1:080", true, false},
        {"https://example.com:80x", false, false},
        {"http://127.0.0.1:99999", false, false},
        {"http://127.0.0.1:65536", false, false},
        {"http://127.0.0.1:0", false, false},
        {"http://127.0.0.1:+80", false, false},
        {"http://127.0.0.1:-1", false, false},
        {"https://user@example.com", false, false},
        {"https://user:secret@example.com", false, false},
        {"https://:secret@example.com", false, false},
        {"https://ex!ample.com", false, false},
        {"https://exa%20mple.com", false, false},
        {"https://example.com\\path", false, false},
        {"https:/example.com", false, false},
        {"https:///example.com", false, false},
        {"http://:8484", false, false},
        {"http://[]:8484", false, false},
        {"http://[::1", false, false},
        {"http:///path", false, false},
        {"https://", false, false},
        {"https:example.com", false, false},
        {"ftp://example.com", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"example.com", false, false},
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

// Plain http would carry the device id and the account keys in clear, so it is taken only
// where no network lies between; a name that merely looks local is remote.
TEST(WebAddressTest, PlainHttpIsTakenOnlyToThisMachine) {
    struct Case {
        const char* url;
        bool taken;
    } cases[] = {
        {"http://127.0.0.1:8484/player", true},
        {"http://127.255.3.4", true},
        {"http://localhost:8484", true},
        {"HTTP://LocalHost", true},
        {"http://[::1]:8484", true},
        {"http://[0:0:0:0:0:0:0:1]", true},
        {"https://players.example.org", true},
        {"https://203.0.113.9:443", true},
        {"http://players.example.org", false},
        {"http://127.0.0.1.example.org", false},
        {"http://localhost.example.org", false},
        {"http://localhost.", false},
        {"http://128.0.0.1", false},
        {"http://126.255.255.255", false},
        // The short, octal and single-number forms are 127.0.0.1 to curl, which makes the
        // connection: this machine, not a name that looks like it.
        {"http://127.1", true},
        {"http://0177.0.0.1", true},
        {"http://2130706433", true},
        {"http://127.0.0.1x", false},
        {"http://0x80000001", false},
        {"http://[::2]", false},
        {"http://[::ffff:127.0.0.1]", false},
        {"http://[::1]x", false},
        {"http://user@127.0.0.1", false},
        {"http://127.0.0.1@players.example.org", false},
        {"ftp://127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(eng::IsWebAddress(c.url, WebScheme::HttpsOrLoopbackHttp), c.taken);
    }
}

TEST(WebAddressTest, CaseIsIgnoredForAsciiLettersOnly) {
    EXPECT_TRUE(eng::EqualsNoCase("FN_RunApp", "fn_runapp"));
    EXPECT_FALSE(eng::EqualsNoCase("fn_runapp", "fn_runap"));
    EXPECT_TRUE(eng::StartsWithNoCase("Reach_12", "reach_"));
    EXPECT_FALSE(eng::StartsWithNoCase("re", "reach_"));
}
