// The JSON writer of the state dumps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/json.h"

namespace Kelvaro::Tovrin::app {
namespace {

TEST(JsonTest, StringsAreEscaped) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"PlayButton", R"("PlayButton")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\data)", R"("C:\\data")"},
        {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
        {"\b\f", R"("\b\f")"},
        {std::string("nul\0byte", 8), R"("nul\u0000byte")"},
        {"\x01\x1f\x7f", R"("\u0001\u001f\u007f")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""}, // UTF-8 passes through
        {"\xe2\x82\xac \xf0\x9f\x8e\xb1", "\"\xe2\x82\xac \xf0\x9f\x8e\xb1\""},
        {"\xef\xbf\xbf\xf4\x8f\xbf\xbf", "\"\xef\xbf\xbf\xf4\x8f\xbf\xbf\""}, // the highest code points
        // Bytes that are not UTF-8 become U+FFFD, one for each bad byte.
        {"key\xff", R"("key\ufffd")"},
        {"\x80x", R"("\ufffdx")"},                             // a stray continuation byte
        {"\xc3", R"("\ufffd")"},                               // cut short at the end
        {"\xc3(", R"("\ufffd(")"},                             // cut short by an ASCII byte
        {"\xc0\xaf", R"("\ufffd\ufffd")"},                     // an overlong '/'
        {"\xe0\x80\xaf", R"("\ufffd\ufffd\ufffd")"},           // an overlong '/' in three bytes
        {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},           // a surrogate
        {"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // past U+10FFFF
        {"\xf5\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // a lead byte that never starts a sequence
        {"\xe2\x82\"", R"("\ufffd\ufffd\"")"},                 // cut short by a quote, still escaped
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonQuote(c.in), c.out);
}

TEST(JsonTest, ContainersGetTheirCommas) {
    JsonWriter j;
    j.BeginObject();
    j.Key("a").Int(1);
    j.Key("b").BeginArray().Int(2).String("x").BeginObject().EndObject().BeginArray().EndArray().EndArray();
    j.Key("c").BeginObject().Key("d").Bool(true).Key("e").Bool(false).EndObject();
    j.Key("f").Null();
    j.EndObject();
    EXPECT_EQ(j.str(), R"({"a":1,"b":[2,"x",{},[]],"c":{"d":true,"e":false},"f":null})");
    EXPECT_FALSE(j.wroteNonFinite());
}

TEST(JsonTest, NumbersAreShortestAndFinite) {
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{0.f, "0"},
                          {-0.f, "0"},
                          {1.f, "1"},
                          {-4.2511363f, "-4.2511363"},
                          {0.1f, "0.1"},
                          {1e-7f, "1e-07"},
                          {123456789.f, "123456792"}};
    for (const Case& c : cases) {
        JsonWriter j;
        j.Number(c.value);
        EXPECT_EQ(j.str(), c.text);
    }
    JsonWriter d;
    d.Number(0.1);
    EXPECT_EQ(d.str(), "0.1");

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        JsonWriter j;
        j.BeginArray().Number(1.f).Number(bad).EndArray();
        EXPECT_EQ(j.str(), "[1,null]");
        EXPECT_TRUE(j.wroteNonFinite());
    }
    JsonWriter j;
    j.Number(std::nan(""));
    EXPECT_EQ(j.str(), "null");
    EXPECT_TRUE(j.wroteNonFinite());
}

} // namespace
} // namespace Kelvaro::Tovrin::app
