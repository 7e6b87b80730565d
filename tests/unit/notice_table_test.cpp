// The notice table and the embedded notice page agree: every reason the client can give has the
// page's key, heading and button, and the page knows no reason the client cannot give.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "app/notice_pages.h"

namespace playnook {
namespace {

// The action is the address behind the button, stored after the page's constant name has been
// replaced by its value.
struct PageNotice {
  std::string heading, button, action;
};

// A file that cannot be opened yields an empty string, which the test rejects before it parses
// anything.
std::string read_notice_page() {
  std::ifstream file(std::string(PLAYNOOK_SOURCE_DIR) + "/web/notice.html");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(NoticeTable, MatchesTheNoticePage) {
  const std::string page = read_notice_page();
  ASSERT_FALSE(page.empty());
  std::map<std::string, std::string> constants;
  // The page's entries refer to these two constants by name, so their values must be collected
  // before the entries are read.
  const std::regex constant(R"re(const (TRY_AGAIN|RELOAD) = "([^"]*)";)re");
  for (std::sregex_iterator it(page.begin(), page.end(), constant), end; it != end; ++it)
    constants[(*it)[1]] = (*it)[2];
  std::map<std::string, PageNotice> notices;
  // Captures reason, heading, button and constant name. The body text between heading and button
  // is matched but not captured, and may contain escaped quotes.
  const std::regex entry(
      R"re("([a-z-]+)": \["([^"]*)",\s*"(?:[^"\\]|\\.)*",\s*(?:RETRYING|""),\s*"([^"]*)",\s*(TRY_AGAIN|RELOAD)\])re");
  for (std::sregex_iterator it(page.begin(), page.end(), entry), end; it != end; ++it)
    notices[(*it)[1]] = {(*it)[2], (*it)[3], constants[(*it)[4]]};

  // Rows are looked up in one direction only. The equal count is what reveals a reason that exists
  // on the page but not in the table.
  ASSERT_EQ(notices.size(), kNoticeTable.size()) << "the page's reasons and the table's differ in number";
  for (const NoticeEntry& row : kNoticeTable) {
    SCOPED_TRACE(std::string(row.why));
    auto found = notices.find(std::string(row.why));
    ASSERT_NE(found, notices.end()) << "the page has no such reason";
    EXPECT_EQ(found->second.heading, row.heading);
    EXPECT_EQ(found->second.button, row.button);
    EXPECT_EQ(found->second.action, row.action);
    EXPECT_EQ(notice_page(row.notice), "notice.html?why=" + std::string(row.why));
    EXPECT_EQ(recovery::notice_action_for(row.action).has_value(), true)
        << "the button's address is one the client reads";
  }
}

}  // namespace
}  // namespace playnook
