/*
 * Looks up a notice's key: TimedOut gives "notice.html?why=timed-out", an unlisted notice the bare
 * page.
 */
#include "app/notice_pages.h"

namespace playnook {

std::string notice_page(recovery::Notice notice) {
  for (const NoticeEntry& entry : kNoticeTable)
    if (entry.notice == notice) return "notice.html?why=" + std::string(entry.why);
  return "notice.html";
}

}  // namespace playnook
