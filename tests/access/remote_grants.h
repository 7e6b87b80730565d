// Reads the pinned list of the grants pages of a remote origin get (remote_grants.json beside
// this file), for the checks that hold the compiled access table to it.
#pragma once

#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace playnook::testing {

struct PinnedRemoteGrant {
  std::string command;  // "plugin:shell|open"
  std::string origin;   // "scheme://host[:port]", the site's origin in place of SITE_ORIGIN
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool operator==(const PinnedRemoteGrant&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PinnedRemoteGrant& grant) {
  out << grant.command << " for " << grant.origin << " in windows";
  for (const std::string& window : grant.windows) out << " " << window;
  out << ", web views";
  for (const std::string& webview : grant.webviews) out << " " << webview;
  return out;
}

// Throws when the file cannot be read: a check without its contract must not pass.
inline std::vector<PinnedRemoteGrant> pinned_remote_grants(const std::string& path, const std::string& site_origin) {
  std::ifstream file(path);
  if (!file) throw std::runtime_error("cannot read " + path);
  const nlohmann::json pinned = nlohmann::json::parse(file);
  std::vector<PinnedRemoteGrant> grants;
  for (const nlohmann::json& grant : pinned.at("grants")) {
    std::string origin = grant.at("origin").get<std::string>();
    if (origin == "SITE_ORIGIN") origin = site_origin;
    grants.push_back(PinnedRemoteGrant{grant.at("command").get<std::string>(), std::move(origin),
                                       grant.at("windows").get<std::vector<std::string>>(),
                                       grant.at("webviews").get<std::vector<std::string>>()});
  }
  return grants;
}

}  // namespace playnook::testing
