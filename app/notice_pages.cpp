/*
 * Turns a recovery notice into the relative address of its page, taking the key from kNoticeTable
 * and escaping the host.
 */
#include "app/notice_pages.h"

namespace playnook {

namespace {
// A host name as a query value: everything but RFC 3986's unreserved characters percent-encoded.
std::string query_value(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // Unsigned, so bytes from 0x80 up cannot give a negative index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out += c;
    } else {
      // High four bits first: ':' is 0x3A and becomes "%3A".
      out += '%';
      out += kHex[byte >> 4U];
      out += kHex[byte & 0xFU];
    }
  }
  return out;
}
}  // namespace

std::string notice_page(const recovery::NoticeShown& notice) {
  std::string page = "notice.html";
  // The loop runs on after a match, so each reason must have only one row.
  for (const NoticeEntry& entry : kNoticeTable)
    if (entry.notice == notice.reason) page += "?why=" + std::string(entry.why);
  // Without a matching row there is no '?', and the '&' parts below would have no query to extend.
  if (page.find('?') == std::string::npos) return page;
  if (!notice.host.empty()) page += "&host=" + query_value(notice.host);
  if (notice.waits) page += "&wait=1";
  return page;
}

}  // namespace playnook
