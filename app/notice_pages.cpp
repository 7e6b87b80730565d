#include "app/notice_pages.h"

namespace playnook {

std::string notice_page(host::Notice notice) {
  switch (notice) {
    case host::Notice::NoNetwork: return "notice.html?why=no-network";
    case host::Notice::NotAnswering: return "notice.html?why=not-answering";
    case host::Notice::SecureConnection: return "notice.html?why=secure-connection";
    case host::Notice::TimedOut: return "notice.html?why=timed-out";
    case host::Notice::SiteTrouble: return "notice.html?why=site-trouble";
    case host::Notice::Crashed: return "notice.html?why=crashed";
  }
  return "notice.html";
}

}  // namespace playnook
