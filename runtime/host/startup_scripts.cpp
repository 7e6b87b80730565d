/*
 * Assembles the ordered list of scripts injected into a web view. Values reach the scripts as JSON
 * literals in a call to a function expression, while plugin scripts are wrapped in a function and
 * the core and global API scripts go in as they are.
 */
#include "runtime/host/startup_scripts.h"

#include <nlohmann/json.hpp>

#include "web/runtime_scripts.h"

namespace playnook::host {

std::string call_script(std::string_view function_expression, const std::vector<std::string>& json_arguments) {
  std::string script(function_expression);
  // Trailing white space or a line comment must not swallow the call.
  script += "\n(";
  for (std::size_t i = 0; i < json_arguments.size(); ++i) {
    if (i) script += ", ";
    // Arguments are inserted verbatim, so they must already be JSON: "a" with its quotes and 1
    // give ("a", 1).
    script += json_arguments[i];
  }
  script += ");\n";
  return script;
}

namespace {
// dump adds the quotes and escapes, and throws on text that is not valid UTF-8.
std::string json_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

std::string scoped(std::string_view body) {
  std::string script = "(function () {\n";
  script.append(body);
  // The leading newline keeps a final line comment in the body from hiding the closing brace.
  script += "\n})();\n";
  return script;
}
}  // namespace

std::vector<std::string> startup_scripts(const StartupScriptSources& sources, std::string_view window_label,
                                         std::string_view webview_label) {
  namespace web = playnook::embedded;
  std::vector<std::string> scripts;
  std::string first;
  // Placed ahead of the first host script in the same string, so the prototype is frozen before
  // any script in this list runs.
  if (sources.freeze_prototype) first += "Object.freeze(Object.prototype);\n";
  first.append(web::host_init_js);
  scripts.push_back(std::move(first));
  scripts.push_back(call_script(web::host_transport_js, {json_string(sources.invoke_key), json_string(sources.os_name),
                                                         json_string(kChannelFetchCommand)}));
  scripts.push_back(call_script(web::host_metadata_js, {json_string(window_label), json_string(webview_label)}));
  scripts.emplace_back(web::host_core_js);
  for (std::string_view plugin_script : sources.plugin_scripts) scripts.push_back(scoped(plugin_script));
  for (std::string_view api_script : sources.global_api_scripts) scripts.emplace_back(api_script);
  return scripts;
}

}  // namespace playnook::host
