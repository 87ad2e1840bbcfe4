// Fuzz target for everything the host reads from outside: the settings text, the command
// arguments and URLs from the page, and the update server's answer. Besides crashes it checks two
// properties: a record that was accepted writes back to text that reads as the same record, and the
// streaming reader agrees with the general JSON reader on every text it accepts.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/commands.h"
#include "core/config.h"
#include "core/update_check.h"
#include "core/url_rule.h"

namespace {

using tonvela::Monitor;

// Accepts every request, so argument handling and geometry run to the end.
class NullWindow final : public tonvela::WindowPort {
 public:
  tonvela::Status set_resizable(bool) override { return {}; }
  tonvela::Status set_decorated(bool) override { return {}; }
  tonvela::Status set_size_limits(int, int, int, int) override { return {}; }
  tonvela::Status clear_size_limits() override { return {}; }
  tonvela::Status set_size(int, int) override { return {}; }
  tonvela::Status set_keep_above(bool) override { return {}; }
  tonvela::Result<std::optional<Monitor>> current_monitor() override {
    return std::optional<Monitor>(Monitor{0, 0, 1920, 1080, 1.25});
  }
  tonvela::Status move(int, int) override { return {}; }
  void show() override {}
  void focus() override {}
  void start_restore(std::vector<tonvela::RestoreStep>) override {}
  void cancel_restore() override {}
};

// Takes every facility call and does nothing, so only the table's argument checks run.
class NullShell final : public tonvela::ShellPort {
 public:
  void open_url(const std::string&, std::function<void(tonvela::Status)>) override {}
  void write_clipboard(const std::string&) override {}
  tonvela::Result<std::string> save_download(const std::string&, const std::string&) override {
    return std::string();
  }
  void fetch_feed(std::function<void(tonvela::Result<std::optional<std::string>>)>) override {}
  tonvela::Status register_shortcut(const std::string&) override { return {}; }
  void unregister_shortcuts() override {}
  void check_update(std::function<void(tonvela::Result<std::string>)>) override {}
  void install_update(std::function<void(tonvela::Status)>) override {}
  tonvela::Status relaunch() override { return {}; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using nlohmann::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (auto config = tonvela::parse_config(text)) {
    for (const std::string& written :
         {tonvela::format_config(*config), tonvela::format_config_compact(*config)}) {
      auto back = tonvela::parse_config(written);
      if (!back || !(*back == *config)) std::abort();
    }
    const json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    auto same = tonvela::config_from_json(value);
    if (!same || !(*same == *config)) std::abort();
  }

  (void)tonvela::url_allowed(text);

  const auto answer = tonvela::read_update_answer(text, "linux-x86_64", "1.0.4");
  if (answer.ok() && answer->has_value()) {
    // The page's record reads back as JSON.
    if (json::parse(tonvela::update_record_json(**answer, "1.0.4"), nullptr, false)
            .is_discarded()) {
      std::abort();
    }
  }

  const json args = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!args.is_discarded()) {
    NullWindow window;
    NullShell shell;
    for (const char* command : {"set_mini_mode", "set_always_on_top", "opener.open_url"}) {
      tonvela::run_command(command, args, {window, shell}, [](tonvela::Answer) {});
    }
    (void)tonvela::check_config_json(args);
  }
  return 0;
}
