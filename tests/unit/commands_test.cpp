// Host commands against a recording window: the order of the window requests is the behaviour.
#include "core/commands.h"

#include <map>
#include <nlohmann/json.hpp>

#include "core/config.h"
#include "print_config.h"
#include "temp_home.h"

namespace tonvela {
namespace {
using nlohmann::json;
using Calls = std::vector<std::string>;

class FakeWindow final : public WindowPort {
 public:
  Calls calls;
  std::map<std::string, std::string> failures;  // call name -> error text
  std::variant<std::optional<Monitor>, std::string> monitor =
      std::optional<Monitor>(Monitor{0, 0, 1920, 1080, 1.25});
  std::vector<RestoreStep> restore;

  std::optional<std::string> set_resizable(bool v) override {
    return record("set_resizable", b(v));
  }
  std::optional<std::string> set_decorated(bool v) override {
    return record("set_decorated", b(v));
  }
  std::optional<std::string> set_size_limits(int a, int b2, int c, int d) override {
    return record("set_size_limits", nums({a, b2, c, d}));
  }
  std::optional<std::string> clear_size_limits() override {
    return record("clear_size_limits", "");
  }
  std::optional<std::string> set_size(int w, int h) override {
    return record("set_size", nums({w, h}));
  }
  std::optional<std::string> set_keep_above(bool v) override {
    return record("set_keep_above", b(v));
  }
  std::variant<std::optional<Monitor>, std::string> current_monitor() override {
    calls.push_back("current_monitor()");
    return monitor;
  }
  std::optional<std::string> move(int x, int y) override { return record("move", nums({x, y})); }
  void show() override { calls.push_back("show()"); }
  void focus() override { calls.push_back("focus()"); }
  void start_restore(std::vector<RestoreStep> steps) override {
    calls.push_back("start_restore()");
    restore = std::move(steps);
  }
  void cancel_restore() override { calls.push_back("cancel_restore()"); }

 private:
  static std::string b(bool v) { return v ? "true" : "false"; }
  static std::string nums(std::initializer_list<int> v) {
    std::string s;
    for (int n : v) s += (s.empty() ? "" : ",") + std::to_string(n);
    return s;
  }
  std::optional<std::string> record(const std::string& name, const std::string& args) {
    calls.push_back(name + "(" + args + ")");
    if (auto it = failures.find(name); it != failures.end()) return it->second;
    return std::nullopt;
  }
};

const Calls kEnterPrefix = {"cancel_restore()", "set_resizable(false)", "set_decorated(false)"};

Calls enter(int h, std::optional<std::string> move) {
  Calls c = kEnterPrefix;
  const std::string hs = std::to_string(h);
  c.push_back("set_size_limits(280," + hs + ",280," + hs + ")");
  c.push_back("set_size(280," + hs + ")");
  c.push_back("current_monitor()");
  if (move) c.push_back("move(" + *move + ")");
  return c;
}

class Commands : public testing::TempHome {
 protected:
  CommandResult run(std::string_view name, const std::string& args) {
    return dispatch_command(name, json::parse(args), window);
  }
  FakeWindow window;
};

TEST_F(Commands, RefusalsNameTheCommandOrKeyAndChangeNothing) {
  const std::string stored = R"({"threshold":50,"selected_mic":"d","mini_mode_default":true})";
  write_settings(stored);
  const struct {
    const char* name;
    const char* args;
    std::vector<const char*> named;  // texts the refusal must contain
  } cases[] = {
      {"drop_database", "{}", {"\"drop_database\"", "not allowed"}},
      {"window.start_dragging", "{}", {"\"window.start_dragging\""}},
      {"Get_Config", "{}", {"\"Get_Config\""}},
      {"get_config", "[]", {"get_config", "object"}},
      {"set_mini_mode", "null", {"set_mini_mode", "object"}},
      {"set_mini_mode", "{}", {"set_mini_mode", "\"active\""}},
      {"set_mini_mode", R"({"active":"true"})", {"set_mini_mode", "\"active\"", "boolean"}},
      {"set_mini_mode", R"({"active":true,"height":"84"})", {"set_mini_mode", "\"height\""}},
      {"set_mini_mode", R"({"active":true,"height":-5})", {"set_mini_mode", "\"height\""}},
      {"set_mini_mode", R"({"active":true,"height":1e300})", {"set_mini_mode", "\"height\""}},
      {"set_mini_mode", R"({"active":false,"position":7})", {"set_mini_mode", "\"position\""}},
      {"set_always_on_top", "{}", {"set_always_on_top", "\"value\""}},
      {"set_always_on_top", R"({"value":1})", {"set_always_on_top", "\"value\""}},
      {"save_config", "{}", {"save_config", "\"config\""}},
      {"save_config", R"({"config":"x"})", {"save_config", "\"config\""}},
      {"save_config",
       R"({"config":{"threshold":60,"mini_mode_default":false}})",
       {"save_config", "\"selected_mic\""}},
      {"save_config",
       R"({"config":{"threshold":"60","selected_mic":"x","mini_mode_default":false}})",
       {"save_config", "\"threshold\""}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.name) + " " + tc.args);
    const CommandResult r = run(tc.name, tc.args);
    EXPECT_FALSE(r.ok);
    for (const char* text : tc.named) EXPECT_NE(r.value.find(text), std::string::npos) << r.value;
    EXPECT_TRUE(window.calls.empty());
    EXPECT_EQ(read_file(settings_file()), stored);
  }
}

TEST_F(Commands, RefusalTextOfAHostileNameStaysShortAndQuoted) {
  // The name is quoted as a JSON string, so it cannot end the quote or break the line, and cut
  // after 100 bytes.
  const std::string hundred(100, 'x');
  const struct {
    std::string name;
    std::string quoted;
  } cases[] = {
      {"a\"b", R"("a\"b")"},
      {"back\\slash", R"("back\\slash")"},
      {"line\nbreak\r\ttab", R"("line\nbreak\r\ttab")"},
      {std::string("nul\0\x01", 5), R"("nul\u0000\u0001")"},
      {"bad \xFF byte", "\"bad \xEF\xBF\xBD byte\""},
      {hundred, '"' + hundred + '"'},
      {hundred + "\"\n", '"' + hundred + "\"..."},
      {std::string(99, 'x') + "\"\n", '"' + std::string(99, 'x') + R"(\"")" + "..."},
      {std::string(5000, 'x') + "\"\n", '"' + hundred + "\"..."},
      // A cut through a character leaves a replacement character, never a broken sequence.
      {std::string(99, 'x') + "\xC3\xA9", '"' + std::string(99, 'x') + "\xEF\xBF\xBD\"..."},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name.substr(0, 20));
    EXPECT_EQ(refused_text(tc.name), "command " + tc.quoted + " is not allowed");
  }
}

TEST_F(Commands, GetConfigAnswersTheStoredRecordCompactly) {
  EXPECT_EQ(run("get_config", "{}"),
            (CommandResult{
                true, R"({"threshold":70.0,"selected_mic":"default","mini_mode_default":false,)"
                      R"("sound_alerts":false,"mini_position":"top-right","window_x":null,)"
                      R"("window_y":null})"}));
  write_settings(R"({"threshold":65,"selected_mic":"usb","mini_mode_default":true,
                     "window_x":-10,"window_y":2.5})");
  EXPECT_EQ(run("get_config", R"({"ignored":1})").value,
            R"({"threshold":65.0,"selected_mic":"usb","mini_mode_default":true,)"
            R"("sound_alerts":false,"mini_position":"top-right","window_x":-10.0,"window_y":2.5})");
  EXPECT_TRUE(window.calls.empty());
}

TEST_F(Commands, SaveConfigReplacesTheRecordButKeepsTheWindowPosition) {
  write_settings(R"({"threshold":50,"selected_mic":"d","mini_mode_default":true,
                     "sound_alerts":true,"mini_position":"top-left","window_x":100,"window_y":200})");
  EXPECT_EQ(run("save_config", R"({"config":{"threshold":60,"selected_mic":"usb",
                                              "mini_mode_default":false}})"),
            (CommandResult{true, "null"}));
  UserConfig expected;
  expected.threshold = 60;
  expected.selected_mic = "usb";
  expected.window_x = 100;  // recorded by the host, not the page's to drop
  expected.window_y = 200;
  EXPECT_EQ(load_config(), expected);  // the other fields took their defaults, nothing merged

  // A record that does carry a position is taken as it is.
  ASSERT_TRUE(run("save_config", R"({"config":{"threshold":60,"selected_mic":"usb",
                 "mini_mode_default":false,"window_x":5}})")
                  .ok);
  expected.window_x = 5;
  expected.window_y.reset();
  EXPECT_EQ(load_config(), expected);
}

TEST_F(Commands, SaveConfigOverADamagedFileKeepsNoWindowPosition) {
  // The position is carried over only from a stored record that reads. A damaged file reads as
  // the default record, which has none, even when its own window_x and window_y are intact.
  const std::string position = R"("window_x":100,"window_y":200)";
  const std::string damaged[] = {
      R"({"threshold":50,"selected_mic":"d",)" + position + "}",
      R"({"threshold":50,"selected_mic":"d","mini_mode_default":true,"sound_alerts":1,)" +
          position + "}",
      R"({"threshold":50,"selected_mic":"d","mini_mode_default":true,)" + position +
          R"(,"window_x":100})",
      R"({"threshold":50,"selected_mic":"d","mini_mode_default":true,)" + position + "} x",
  };
  UserConfig page;
  page.threshold = 60;
  page.selected_mic = "usb";
  for (const auto& text : damaged) {
    SCOPED_TRACE(text);
    write_settings(text);
    EXPECT_EQ(run("save_config", R"({"config":{"threshold":60,"selected_mic":"usb",
                                                "mini_mode_default":false}})"),
              (CommandResult{true, "null"}));
    EXPECT_EQ(read_file(settings_file()), format_config(page));  // "window_x": null, ...
  }
}

TEST_F(Commands, SaveConfigAnswersTheSystemTextWhenTheWriteFails) {
  std::filesystem::create_directories(settings_file());
  EXPECT_EQ(run("save_config", R"({"config":{"threshold":60,"selected_mic":"u",
                                              "mini_mode_default":false}})"),
            (CommandResult{false, "Is a directory"}));
}

TEST_F(Commands, SetAlwaysOnTopPassesTheFlagAndItsFailure) {
  EXPECT_EQ(run("set_always_on_top", R"({"value":false})"), (CommandResult{true, "null"}));
  EXPECT_EQ(run("set_always_on_top", R"({"value":true})"), (CommandResult{true, "null"}));
  window.failures["set_keep_above"] = "no window";
  EXPECT_EQ(run("set_always_on_top", R"({"value":true})"), (CommandResult{false, "no window"}));
  EXPECT_EQ(window.calls,
            (Calls{"set_keep_above(false)", "set_keep_above(true)", "set_keep_above(true)"}));
}

TEST_F(Commands, EnteringMiniModeRunsTheStepsInOrder) {
  const Monitor scaled{0, 0, 1920, 1080, 1.25};
  const Monitor second{1920, 0, 1920, 1080, 1.0};
  const struct {
    const char* args;
    Monitor monitor;
    Calls expected;
  } cases[] = {
      {R"({"active":true})", scaled, enter(44, "1240,16")},
      {R"({"active":true,"position":"top-left","height":84})", scaled, enter(84, "16,16")},
      {R"({"active":true,"position":"Top-Left"})", scaled, enter(44, "1240,16")},
      {R"({"active":true,"position":"top-left "})", scaled, enter(44, "1240,16")},
      {R"({"active":true,"position":null,"height":null})", second, enter(44, "3544,16")},
      {R"({"active":true,"height":84.4})", second, enter(84, "3544,16")},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.args);
    window.calls.clear();
    window.monitor = std::optional<Monitor>(tc.monitor);
    EXPECT_EQ(run("set_mini_mode", tc.args), (CommandResult{true, "null"}));
    EXPECT_EQ(window.calls, tc.expected);
  }
}

TEST_F(Commands, MiniBarHeightIsRoundedHalvesUpToWholePixelsFrom1To10000) {
  const struct {
    const char* height;
    std::optional<int> bar;  // nullopt = refused before any window request
  } cases[] = {
      {"0", std::nullopt},
      {"0.4", std::nullopt},
      {"0.5", 1},
      {"1", 1},
      {"84.4", 84},
      {"84.5", 85},
      {"9999.5", 10000},
      {"10000", 10000},
      {"10000.4", 10000},
      {"10000.5", std::nullopt},
      {"-0.4", std::nullopt},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.height);
    window.calls.clear();
    const CommandResult r =
        run("set_mini_mode", std::string(R"({"active":true,"height":)") + tc.height + "}");
    if (tc.bar) {
      EXPECT_EQ(r, (CommandResult{true, "null"}));
      EXPECT_EQ(window.calls, enter(*tc.bar, "1240,16"));
    } else {
      EXPECT_FALSE(r.ok);
      EXPECT_NE(r.value.find("set_mini_mode"), std::string::npos) << r.value;
      EXPECT_NE(r.value.find("\"height\""), std::string::npos) << r.value;
      EXPECT_TRUE(window.calls.empty());
    }
  }
}

TEST_F(Commands, EnteringMiniModeStopsAtTheFirstFailingStep) {
  const struct {
    const char* failing;
    Calls expected;
  } cases[] = {
      {"set_resizable", {"cancel_restore()", "set_resizable(false)"}},
      {"set_decorated", kEnterPrefix},
      {"set_size_limits",
       {kEnterPrefix[0], kEnterPrefix[1], kEnterPrefix[2], "set_size_limits(280,44,280,44)"}},
      {"set_size",
       {kEnterPrefix[0], kEnterPrefix[1], kEnterPrefix[2], "set_size_limits(280,44,280,44)",
        "set_size(280,44)"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.failing);
    FakeWindow w;
    w.failures[tc.failing] = std::string(tc.failing) + " broke";
    EXPECT_EQ(dispatch_command("set_mini_mode", json::parse(R"({"active":true})"), w),
              (CommandResult{false, std::string(tc.failing) + " broke"}));
    EXPECT_EQ(w.calls, tc.expected);
  }
}

TEST_F(Commands, EnteringMiniModeWithoutAUsableMonitor) {
  window.monitor = std::string("monitor query failed");
  EXPECT_EQ(run("set_mini_mode", R"({"active":true})"),
            (CommandResult{false, "monitor query failed"}));
  EXPECT_EQ(window.calls, enter(44, std::nullopt));

  window.calls.clear();
  window.monitor = std::optional<Monitor>();
  EXPECT_EQ(run("set_mini_mode", R"({"active":true})"), (CommandResult{true, "null"}));
  EXPECT_EQ(window.calls, enter(44, std::nullopt));

  window.calls.clear();
  window.monitor = std::optional<Monitor>(Monitor{0, 0, 1920, 1080, 1.0});
  window.failures["move"] = "cannot move";
  EXPECT_EQ(run("set_mini_mode", R"({"active":true})"), (CommandResult{true, "null"}));
  EXPECT_EQ(window.calls, enter(44, "1624,16"));
}

TEST_F(Commands, LeavingMiniModeStartsTheRestoreAndShowsTheWindow) {
  window.failures["set_resizable"] = "ignored";  // the leave path makes no such request itself
  EXPECT_EQ(run("set_mini_mode", R"({"active":false,"position":"top-left","height":84})"),
            (CommandResult{true, "null"}));
  EXPECT_EQ(window.calls, (Calls{"cancel_restore()", "start_restore()", "show()", "focus()"}));
  EXPECT_EQ(window.restore, restore_steps());
}

TEST(RestoreSteps, OrderAndPausesAsData) {
  using K = RestoreStep::Kind;
  const RestoreStep pause{K::pause, std::chrono::milliseconds(50)};
  EXPECT_EQ(restore_steps(), (std::vector<RestoreStep>{{K::set_resizable},
                                                       pause,
                                                       {K::clear_size_limits},
                                                       pause,
                                                       {K::set_decorated},
                                                       pause,
                                                       {K::set_size, {}, 420, 620},
                                                       pause,
                                                       {K::centre_on_monitor, {}, 420, 620}}));
}

TEST(RestoreSteps, AppliedStepsMakeTheRequestsAndIgnoreFailures) {
  FakeWindow w;
  w.failures = {{"set_resizable", "x"},
                {"clear_size_limits", "x"},
                {"set_decorated", "x"},
                {"set_size", "x"},
                {"move", "x"}};
  for (const auto& step : restore_steps()) apply_restore_step(step, w);
  EXPECT_EQ(w.calls, (Calls{"set_resizable(true)", "clear_size_limits()", "set_decorated(true)",
                            "set_size(420,620)", "current_monitor()", "move(558,122)"}));

  const RestoreStep centre{RestoreStep::Kind::centre_on_monitor, {}, 420, 620};
  for (auto monitor : {std::variant<std::optional<Monitor>, std::string>(std::string("failed")),
                       std::variant<std::optional<Monitor>, std::string>(std::nullopt)}) {
    FakeWindow none;
    none.monitor = monitor;
    apply_restore_step(centre, none);
    EXPECT_EQ(none.calls, (Calls{"current_monitor()"}));
  }
}

TEST(Routing, AllowListDecidesBeforeAnyHandler) {
  EXPECT_EQ(route_command("get_config"), Route::host);
  EXPECT_EQ(route_command("set_mini_mode"), Route::host);
  EXPECT_EQ(route_command("opener.open_url"), Route::facility);
  EXPECT_EQ(route_command("process.relaunch"), Route::facility);
  EXPECT_EQ(route_command("window.set_position"), Route::refused);
  EXPECT_EQ(route_command(""), Route::refused);
  FakeWindow w;
  // A facility name is not a host command: dispatching it runs nothing.
  const CommandResult r = dispatch_command("process.relaunch", json::object(), w);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.value.find("\"process.relaunch\""), std::string::npos);
  EXPECT_TRUE(w.calls.empty());
}

TEST(OpenUrl, ArgumentsAndTheUrlRule) {
  EXPECT_EQ(check_open_url(json::parse(R"({"url":"https://example.com/a"})")),
            (CommandResult{true, "https://example.com/a"}));
  const struct {
    const char* args;
    const char* named;
  } refusals[] = {
      {"{}", "\"url\""},
      {R"({"url":5})", "\"url\""},
      {"[]", "opener.open_url"},
      {R"j({"url":"javascript:alert(1)"})j", "javascript:alert(1)"},
      {R"({"url":"file:///etc/passwd"})", "file:///etc/passwd"},
  };
  for (const auto& tc : refusals) {
    SCOPED_TRACE(tc.args);
    const CommandResult r = check_open_url(json::parse(tc.args));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.value.find(tc.named), std::string::npos) << r.value;
  }
}

TEST(ClipboardText, ArgumentsAndSize) {
  EXPECT_EQ(check_clipboard_text(json::parse(R"({"text":"a\nb"})")), (CommandResult{true, "a\nb"}));
  EXPECT_EQ(route_command("clipboard.write_text"), Route::facility);
  const std::string longest(64 * 1024, 'x');
  EXPECT_TRUE(check_clipboard_text(json{{"text", longest}}).ok);
  for (const json& args : {json::parse("{}"), json::parse(R"({"text":5})"), json::array(),
                           json{{"text", longest + "x"}}}) {
    SCOPED_TRACE(args.dump().substr(0, 40));
    const CommandResult r = check_clipboard_text(args);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.value.find("clipboard.write_text"), std::string::npos) << r.value;
  }
}

TEST(ShellFacilities, ShortcutTextAndNoArguments) {
  EXPECT_EQ(check_shortcut_args(json::parse(R"({"shortcut":"CommandOrControl+Shift+M"})")),
            (CommandResult{true, "CommandOrControl+Shift+M"}));
  for (const json& args : {json::parse("{}"), json::parse(R"({"shortcut":["Ctrl+M"]})"),
                           json::parse(R"({"accelerator":"Ctrl+M"})"), json::array()}) {
    SCOPED_TRACE(args.dump());
    const CommandResult r = check_shortcut_args(args);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.value.find("shortcut.register"), std::string::npos) << r.value;
  }
  EXPECT_EQ(check_no_args("updater.check", json::object()), (CommandResult{true, "null"}));
  for (const json& args :
       {json::parse(R"({"url":"https://evil.example/t"})"), json::array(), json(nullptr)}) {
    SCOPED_TRACE(args.dump());
    const CommandResult r = check_no_args("updater.check", args);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.value.find("updater.check"), std::string::npos) << r.value;
  }
}

TEST(SaveText, ArgumentsNameAndSize) {
  EXPECT_EQ(route_command("downloads.save_text"), Route::facility);
  const auto ok = check_save_text(json::parse(R"({"name":"a b.csv","text":"x,y\n1,2"})"));
  ASSERT_TRUE(std::holds_alternative<TextFile>(ok));
  EXPECT_EQ(std::get<TextFile>(ok).name, "a b.csv");
  EXPECT_EQ(std::get<TextFile>(ok).text, "x,y\n1,2");
  const std::string largest(1024 * 1024, 'x');
  EXPECT_TRUE(std::holds_alternative<TextFile>(
      check_save_text(json{{"name", "f.txt"}, {"text", largest}})));
  for (const json& args :
       {json::array(), json::parse(R"({"text":""})"), json::parse(R"({"name":"f"})"),
        json::parse(R"({"name":1,"text":""})"), json::parse(R"({"name":"f","text":[]})"),
        json::parse(R"({"name":"../f.csv","text":""})"), json::parse(R"({"name":"..","text":""})"),
        json::parse(R"({"name":"","text":""})"),
        json{{"name", "f.txt"}, {"text", largest + "x"}}}) {
    SCOPED_TRACE(args.dump().substr(0, 60));
    const auto r = check_save_text(args);
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_NE(std::get<std::string>(r).find("downloads.save_text"), std::string::npos);
  }
}

}  // namespace
}  // namespace tonvela
