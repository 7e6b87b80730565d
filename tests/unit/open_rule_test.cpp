#include <gtest/gtest.h>

#include <string_view>

#include <nlohmann/json.hpp>

#include "app/shell/open_rule.h"

namespace playnook::shell {
namespace {

TEST(OpenRule, BuiltInPatternTestsThePrefix) {
  auto rule = OpenRule::from_setting(nullptr);
  ASSERT_TRUE(rule);
  EXPECT_EQ(rule->source(), R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  EXPECT_EQ(rule->source().size(), 42u);
  struct Case {
    std::string_view address;
    bool admitted;
  };
  const Case cases[] = {
      {"https://example.com/a path with spaces", true},
      {"http://example.com", true},
      {"HTTPS://example.com", false},
      {"Https://example.com", false},
      {"http://a", false},  // one character after the slashes
      {"http://ab", true},  // two word characters
      {"http://a/", true},  // a word character, then anything
      {"https://[::1]/", false},
      {"https://-example.com", false},
      {"https://", false},
      {"https:///example.com", false},
      {"mailto:someone@example.com", true},
      {"mailto:ab", true},
      {"mailto:a", false},
      {"mailto:", false},
      {"tel:5551234", true},
      {"tel:", false},
      {"tel:+15551234", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com", false},
      {" https://example.com", false},
      {"https://\u00e9xample.com", true},  // a Unicode letter is a word character
      {"https://\u0431\u0431", true},
      {"https://_x", true},
      {"https://a\n", false},       // "." does not take a line feed
      {"https://ex\nample", true},  // a prefix is enough
      {"https://\xff\xfe", false},  // not UTF-8
  };
  for (const Case& c : cases) EXPECT_EQ(rule->admits(c.address), c.admitted) << c.address;
}

TEST(OpenRule, SettingChoosesTheRule) {
  const nlohmann::json yes = true;
  const nlohmann::json no = false;
  const nlohmann::json null = nullptr;
  EXPECT_EQ(OpenRule::from_setting(&yes)->source(), OpenRule::kDefaultPattern);
  EXPECT_EQ(OpenRule::from_setting(&null)->source(), OpenRule::kDefaultPattern);

  auto none = OpenRule::from_setting(&no);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->source(), "kestrel^");
  EXPECT_FALSE(none->admits("https://example.com"));
  EXPECT_FALSE(none->admits("kestrel^"));

  const nlohmann::json site = R"(https://playnook\.example/.*)";
  auto own = OpenRule::from_setting(&site);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->source(), R"(^https://playnook\.example/.*$)");
  EXPECT_TRUE(own->admits("https://playnook.example/arcade"));
  EXPECT_FALSE(own->admits("https://playnook.example.evil/"));
  EXPECT_FALSE(own->admits("see https://playnook.example/"));
  // "$" is the end of the address, not the place before a final line feed.
  EXPECT_FALSE(own->admits("https://playnook.example/arcade\n"));
  const nlohmann::json exact = R"(mailto:help@playnook\.example)";
  EXPECT_TRUE(OpenRule::from_setting(&exact)->admits("mailto:help@playnook.example"));
  EXPECT_FALSE(OpenRule::from_setting(&exact)->admits("mailto:help@playnook.example\n"));

  // The braces are filled in as text, so an alternation splits the anchors: a search finds "b$".
  const nlohmann::json alternation = "a|b";
  EXPECT_TRUE(OpenRule::from_setting(&alternation)->admits("xxb"));

  const nlohmann::json broken = "(";
  auto error = OpenRule::from_setting(&broken);
  ASSERT_FALSE(error);
  EXPECT_EQ(error.error().message.rfind("invalid regex ^($: ", 0), 0u) << error.error().message;

  const nlohmann::json number = 5;
  EXPECT_FALSE(OpenRule::from_setting(&number));
}

}  // namespace
}  // namespace playnook::shell
