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

// Checks two copies of the same data against each other: regular expressions pull the constants
// and notice entries out of web/notice.html, and the test compares them with kNoticeTable and the
// recovery constants. The constants are gathered first because an entry names its action by
// constant. Equal counts plus a lookup of each row by its why show agreement in both directions. A
// second test pins the exact addresses notice_page builds.
struct PageNotice {
  std::string heading, button, action, foreign_heading;
};

std::string read_notice_page() {
  std::ifstream file(std::string(PLAYNOOK_SOURCE_DIR) + "/web/notice.html");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(NoticeTable, MatchesTheNoticePage) {
  const std::string page = read_notice_page();
  // A file that cannot be opened reads as an empty string, so a wrong source directory stops the
  // test here.
  ASSERT_FALSE(page.empty());
  std::map<std::string, std::string> constants;
  const std::regex constant(R"re(const (TRY_AGAIN|RELOAD|BACK|BACK_LABEL) = "([^"]*)";)re");
  for (std::sregex_iterator it(page.begin(), page.end(), constant), end; it != end; ++it)
    constants[(*it)[1]] = (*it)[2];
  std::map<std::string, PageNotice> notices;
  // An entry laid out differently in the page is skipped without an error; the count check below
  // is what notices it.
  const std::regex entry(
      R"re("([a-z-]+)": \["([^"]*)",\s*"(?:[^"\\]|\\.)*",\s*(?:RETRYING|""),\s*"([^"]*)",\s*(TRY_AGAIN|RELOAD),\s*"([^"]*)",\s*"(?:[^"\\]|\\.)*"\])re");
  for (std::sregex_iterator it(page.begin(), page.end(), entry), end; it != end; ++it)
    notices[(*it)[1]] = {(*it)[2], (*it)[3], constants[(*it)[4]], (*it)[5]};

  // Keys repeated in the page collapse into one map element, so this counts distinct reasons.
  ASSERT_EQ(notices.size(), kNoticeTable.size()) << "the page's reasons and the table's differ in number";
  for (const NoticeEntry& row : kNoticeTable) {
    SCOPED_TRACE(std::string(row.why));
    auto found = notices.find(std::string(row.why));
    ASSERT_NE(found, notices.end()) << "the page has no such reason";
    EXPECT_EQ(found->second.heading, row.heading);
    EXPECT_EQ(found->second.button, row.button);
    EXPECT_EQ(found->second.action, row.action);
    EXPECT_EQ(found->second.foreign_heading, row.foreign_heading);
    EXPECT_EQ(notice_page({row.notice, {}, false}), "notice.html?why=" + std::string(row.why));
    EXPECT_EQ(recovery::notice_action_for(row.action).has_value(), true)
        << "the button's address is one the client reads";
  }
  EXPECT_EQ(constants["BACK"], recovery::kBackToArcadeAddress);
  EXPECT_EQ(constants["BACK_LABEL"], kBackToArcadeButton);
  EXPECT_EQ(recovery::notice_action_for(constants["BACK"]), recovery::NoticeAction::BackToArcade);
}

// Only the host's name reaches the page, as one query value; a notice that waits says so.
TEST(NoticeTable, PageAddressNamesTheHostAndTheWait) {
  using recovery::Notice;
  // The host is percent-encoded: "a&why=crashed#x" becomes "a%26why%3Dcrashed%23x", so it can
  // neither add a second why nor start a fragment.
  const struct {
    recovery::NoticeShown notice;
    std::string page;
  } cases[] = {
      {{Notice::NotAnswering, "", false}, "notice.html?why=not-answering"},
      {{Notice::NotAnswering, "", true}, "notice.html?why=not-answering&wait=1"},
      {{Notice::NotFound, "id.example", true}, "notice.html?why=not-found&host=id.example&wait=1"},
      {{Notice::NotAnswering, "[::1]", true}, "notice.html?why=not-answering&host=%5B%3A%3A1%5D&wait=1"},
      {{Notice::SiteTrouble, "a&why=crashed#x", true},
       "notice.html?why=site-trouble&host=a%26why%3Dcrashed%23x&wait=1"},
  };
  for (const auto& c : cases) EXPECT_EQ(notice_page(c.notice), c.page);
}

}  // namespace
}  // namespace playnook
